#pragma once
// "The shop": the tables and rooms, the booking reminders, the branch's policy switches (written through the
// manager API by a signed-in manager, then read back from the device profile, so a refused write leaves them as the
// profile says), the key of the fridge and freezer sensors (sent to the office, never kept or shown on the till),
// and the two ways of changing the till's screen (hiding keys and tabs, moving menu tiles).

#include "roles/terminal/settings/settings_section.h"

#include <QVariantList>
#include <qcoro/qcorotask.h>

namespace tavrin {

class SettingsShop : public SettingsSection {
  Q_OBJECT
  Q_PROPERTY(bool reminders READ reminders NOTIFY changed)
  Q_PROPERTY(bool tableService READ tableService NOTIFY changed)
  Q_PROPERTY(bool askFeedback READ askFeedback NOTIFY changed)
  Q_PROPERTY(bool kioskAlways READ kioskAlways NOTIFY changed)
  Q_PROPERTY(QString kioskLine READ kioskLine NOTIFY changed)
  Q_PROPERTY(int kioskHour READ kioskHour NOTIFY changed)
  Q_PROPERTY(QString kioskHourLabel READ kioskHourLabel NOTIFY changed)
  Q_PROPERTY(QString hourLine READ hourLine NOTIFY changed)
  Q_PROPERTY(bool sensorKeySet READ sensorKeySet NOTIFY changed)
  Q_PROPERTY(QString sensorLine READ sensorLine NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(QString customiseLine READ customiseLine NOTIFY changed)
  Q_PROPERTY(bool menuUnlocked READ menuUnlocked NOTIFY changed)
  Q_PROPERTY(QString menuLockLine READ menuLockLine NOTIFY changed)
  Q_PROPERTY(bool savingArrangement READ savingArrangement NOTIFY changed)

 public:
  static constexpr int kArrangedNoticeMs = 4000;

  explicit SettingsShop(SettingsContext& context, QObject* parent = nullptr);

  bool reminders() const;
  bool tableService() const;
  bool askFeedback() const;
  bool kioskAlways() const;
  QString kioskLine() const;
  int kioskHour() const;
  QString kioskHourLabel() const;
  QString hourLine() const;
  bool sensorKeySet() const { return sensorKeySet_; }
  QString sensorLine() const;
  bool saving() const { return saving_; }
  QString customiseLine() const;
  bool menuUnlocked() const;
  QString menuLockLine() const;
  bool savingArrangement() const { return savingArrangement_; }

  Q_INVOKABLE void setTableService(bool on);
  Q_INVOKABLE void setAskFeedback(bool on);
  Q_INVOKABLE void setKioskAlways(bool on);
  Q_INVOKABLE void askKioskHour();
  Q_INVOKABLE void askSensorKey();
  Q_INVOKABLE void customise();
  Q_INVOKABLE void unlockMenu();
  Q_INVOKABLE void cancelArrangement();
  Q_INVOKABLE void saveArrangement();

  // Writes one branch setting; without a manager the sign-in opens first, and nothing goes when it is backed out.
  QCoro::Task<> setShop(Json settings);
  QCoro::Task<> askKioskHourNow();
  QCoro::Task<> askSensorKeyNow();
  QCoro::Task<> customiseNow();
  QCoro::Task<> unlockMenuNow();
  QCoro::Task<> saveArrangementNow();

 Q_SIGNALS:
  // Back to the navigator's first page (the till), where the customising happens.
  void homeRequested();
  // The settings screen closes (one page back).
  void closeRequested();

 private:
  void setSaving(bool on);

  bool saving_ = false;
  bool savingArrangement_ = false;
  bool sensorKeySet_ = false;
};

}  // namespace tavrin
