#pragma once
// The people screen (QML `StaffSettingsScreen` over `StaffSettingsState`): the shop's staff as the till's menu
// holds them, "Add somebody" through the manager API (a signed-in manager; the new account's password is made from
// the system's secure random source for that one request, never shown, logged or kept), and a PIN put back to the
// starting one with another manager's approval on the PIN sheet.

#include "roles/terminal/settings/settings_page.h"

#include <QVariantList>
#include <qcoro/qcorotask.h>

namespace tavrin {

class StaffSettingsState : public SettingsPageState {
  Q_OBJECT
  QML_ELEMENT
  // {id, name, badge, line, canReset}, in roster order.
  Q_PROPERTY(QVariantList roster READ roster NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  static constexpr int kNoticeMs = 4000;

  explicit StaffSettingsState(QObject* parent = nullptr);
  ~StaffSettingsState() override;

  QVariantList roster() const;
  bool busy() const { return busy_; }

  Q_INVOKABLE void refresh();
  Q_INVOKABLE void add();
  Q_INVOKABLE void resetPin(const QString& staffId);

  QCoro::Task<> addNow();
  QCoro::Task<> resetPinNow(QString staffId);

 Q_SIGNALS:
  void changed();

 protected:
  void onAttached() override;

 private:
  void run(QCoro::Task<> task, const QString& what);
  void setBusy(bool on);
  // The starting PIN of the member's class as the screens name it.
  QString startingPinOf(const StaffMember& member) const;

  bool busy_ = false;
};

}  // namespace tavrin
