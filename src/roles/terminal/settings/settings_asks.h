#pragma once
// The questions the till settings ask: the list dialogs, the PIN change, the sensor key, a line of text, a table's
// edit, a run of tables, a new member, a confirmation, the unpair question, the manager's sign-in and approval, a
// manager's PIN, the manager console, the card-machine picker and the stand-alone card-machine set-up. The screens answer them with their dialogs and
// sheets (`QmlSettingsAsks`); tests answer them from a script. Each completes when its dialog or sheet has closed;
// none (or false) when it was dismissed or its screen went.

#include "core/domain/menu.h"
#include "payments/terminal_picker.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tavrin {

// "Change it" of the PIN dialog: the three fields as typed.
struct PinChangeAnswer {
  QString current;
  QString next;
  QString repeat;
};

// A table's edit dialog: "Remove", or "Save" with its fields as typed and the room chosen ("" for none).
struct TableEditAnswer {
  bool remove = false;
  QString number;
  QString seats;
  QString room;
};

// "Add" of the run dialog, its fields as typed.
struct TableRunAnswer {
  QString from;
  QString to;
  QString seats;
  QString room;
};

// "Add" of "Add somebody".
struct NewPersonAnswer {
  QString firstName;
  QString lastName;
  bool manager = false;
};

class SettingsAsks {
 public:
  virtual ~SettingsAsks() = default;
  // A list dialog titled `title`, one entry per {label, current}; the index chosen.
  virtual QCoro::Task<std::optional<int>> choose(QString title, QVariantList entries) = 0;
  // The PIN change of the member named `name`, `digits` digits each.
  virtual QCoro::Task<std::optional<PinChangeAnswer>> changePin(QString name, int digits) = 0;
  // The sensor key: the text to save ("" for "Remove key").
  virtual QCoro::Task<std::optional<QString>> sensorKey() = 0;
  // One line of text.
  virtual QCoro::Task<std::optional<QString>> text(QString title, QString hint, QString initial) = 0;
  // A table's edit: `table` is {number, seats, room}; `rooms` those on the plan.
  virtual QCoro::Task<std::optional<TableEditAnswer>> editTable(QVariantMap table, QStringList rooms) = 0;
  virtual QCoro::Task<std::optional<TableRunAnswer>> addTables(QStringList rooms) = 0;
  // "Add somebody", naming the two starting PINs.
  virtual QCoro::Task<std::optional<NewPersonAnswer>> addPerson(QString bossPin, QString staffPin) = 0;
  // A question with "Cancel" and `confirm`; true for `confirm`.
  virtual QCoro::Task<bool> confirm(QString title, QString text, QString confirm) = 0;
  // "Unpair this device?"; true when the device was unpaired.
  virtual QCoro::Task<bool> confirmUnpair() = 0;
  // The manager sign-in screen ("Manager sign in", "Sign in to manage this branch"); completes when it closes.
  virtual QCoro::Task<> managerSignIn() = 0;
  // A manager's approval for `reason`.
  virtual QCoro::Task<bool> askManager(QString reason) = 0;
  // The PIN sheet for `manager`; the PIN that it accepted. `onNewHash` takes a new PIN hash set on the sheet.
  virtual QCoro::Task<std::optional<QString>> managerPin(StaffMember manager,
                                                         std::function<void(const QString&)> onNewHash) = 0;
  // "Manager mode": a manager's approval, then the console until it closes.
  virtual QCoro::Task<> managerMode() = 0;
  // The card-machine picker over `picker`; its answer.
  virtual QCoro::Task<TerminalPick> pickTerminal(TerminalPicker* picker) = 0;
  // The stand-alone shop's card-machine set-up, until it closes.
  virtual QCoro::Task<> cardMachine() = 0;
};

}  // namespace tavrin
