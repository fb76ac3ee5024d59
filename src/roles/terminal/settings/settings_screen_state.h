#pragma once
// The till's settings screen (QML `SettingsScreen` over `SettingsScreenState`): a rail of six sections ("Staff",
// "This till", "The room", "The shop", "Printing", "Payments"), each a small state object of its own, the build
// number in the title bar, and this machine's address on the shop's network, asked once when the screen opens (on a
// worker: the answer comes when it comes, and is dropped when the screen has gone). The screen opens on "Staff"
// every time; nothing of it is kept.

#include "roles/terminal/settings/settings_page.h"

#include <QStringList>

namespace tavrin {

class SettingsDevice;
class SettingsPayments;
class SettingsPrinting;
class SettingsRoom;
class SettingsShop;
class SettingsStaff;

class SettingsScreenState : public SettingsPageState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int section READ section WRITE setSection NOTIFY sectionChanged)
  Q_PROPERTY(QStringList sections READ sections CONSTANT)
  Q_PROPERTY(QString buildLabel READ buildLabel NOTIFY attached)
  Q_PROPERTY(QObject* staff READ staffObject NOTIFY attached)
  Q_PROPERTY(QObject* device READ deviceObject NOTIFY attached)
  Q_PROPERTY(QObject* room READ roomObject NOTIFY attached)
  Q_PROPERTY(QObject* shop READ shopObject NOTIFY attached)
  Q_PROPERTY(QObject* printing READ printingObject NOTIFY attached)
  Q_PROPERTY(QObject* payments READ paymentsObject NOTIFY attached)

 public:
  explicit SettingsScreenState(QObject* parent = nullptr);
  ~SettingsScreenState() override;

  int section() const { return section_; }
  void setSection(int section);
  static QStringList sections();
  QString buildLabel() const;

  SettingsStaff* staff() const { return staff_; }
  SettingsDevice* device() const { return device_; }
  SettingsRoom* room() const { return room_; }
  SettingsShop* shop() const { return shop_; }
  SettingsPrinting* printing() const { return printing_; }
  SettingsPayments* payments() const { return payments_; }
  QObject* staffObject() const;
  QObject* deviceObject() const;
  QObject* roomObject() const;
  QObject* shopObject() const;
  QObject* printingObject() const;
  QObject* paymentsObject() const;

 Q_SIGNALS:
  void sectionChanged();

 protected:
  void onAttached() override;

 private:
  QCoro::Task<> askLanAddress();

  int section_ = 0;
  SettingsStaff* staff_ = nullptr;
  SettingsDevice* device_ = nullptr;
  SettingsRoom* room_ = nullptr;
  SettingsShop* shop_ = nullptr;
  SettingsPrinting* printing_ = nullptr;
  SettingsPayments* payments_ = nullptr;
};

}  // namespace tavrin
