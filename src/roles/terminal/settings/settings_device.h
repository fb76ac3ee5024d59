#pragma once
// "This till": who the device is (name, job, branch, station, whether it runs the room, its address on the
// network), the way into the manager console, a copy of the device's book for support (made on a worker, one at a
// time, the outcome told in a notice), handing the device back, and a menu refresh on demand.

#include "roles/terminal/settings/settings_section.h"

#include <qcoro/qcorotask.h>

namespace tavrin {

class SettingsDevice : public SettingsSection {
  Q_OBJECT
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString job READ job NOTIFY changed)
  Q_PROPERTY(QString branch READ branch NOTIFY changed)
  Q_PROPERTY(QString station READ station NOTIFY changed)
  Q_PROPERTY(QString runsTheRoom READ runsTheRoom NOTIFY changed)
  Q_PROPERTY(QString address READ address NOTIFY changed)
  Q_PROPERTY(bool managerSignedIn READ managerSignedIn NOTIFY changed)
  Q_PROPERTY(bool menuOffline READ menuOffline NOTIFY changed)
  Q_PROPERTY(bool menuBusy READ menuBusy NOTIFY changed)
  Q_PROPERTY(bool bookBusy READ bookBusy NOTIFY changed)

 public:
  static constexpr int kBookNoticeMs = 12000;
  static constexpr int kMenuNoticeMs = 1300;

  explicit SettingsDevice(SettingsContext& context, QObject* parent = nullptr);

  QString name() const;
  QString job() const;
  QString branch() const;
  // "" hides the row.
  QString station() const;
  QString runsTheRoom() const;
  // "" hides the row.
  QString address() const;
  bool managerSignedIn() const { return ctx_.managerSignedIn(); }
  bool menuOffline() const;
  // The menu is loading, or a refresh started here runs: the row does not react.
  bool menuBusy() const;
  // A copy of the book is being written: the row does not react.
  bool bookBusy() const { return copying_; }

  Q_INVOKABLE void copyAddress();
  Q_INVOKABLE void openManagerMode();
  Q_INVOKABLE void copyBook();
  // With a manager signed in: the unpair question; otherwise the manager sign-in (the row does not unpair after it).
  Q_INVOKABLE void handBack();
  Q_INVOKABLE void updateMenu();

  QCoro::Task<> copyBookNow();
  QCoro::Task<> handBackNow();
  QCoro::Task<> updateMenuNow();

 private:
  bool refreshing_ = false;
  bool copying_ = false;
};

}  // namespace tavrin
