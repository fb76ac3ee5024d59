#pragma once
// The PIN sheet's state while it is open: one named member types their PIN on a keypad, or changes it (current PIN,
// new PIN, the new PIN again). There is no confirm key: an entry is checked the moment it has all its digits.
//
// The typed digits stay here; screens see only how many there are. Closing the sheet discards everything typed.

#include "core/domain/menu.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class StaffPin;

class PinSheetState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The PIN sheet is opened with Staff.askStaffPin.")
  Q_PROPERTY(QString memberName READ memberName CONSTANT)
  Q_PROPERTY(int digits READ digits CONSTANT)
  Q_PROPERTY(int filled READ filled NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool startingNotice READ startingNotice NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool offersChange READ offersChange NOTIFY changed)

 public:
  struct Params {
    StaffMember member;
    QString deviceToken;  // "" when the device has none
    int digits = 4;       // outside 1..12 the member's own length is used
    bool change = false;  // open ready to change the PIN
    // Receives the new PIN hash after a change; it is called even when the sheet has gone meanwhile, so that the
    // staff list learns a PIN that the server has already taken.
    std::function<void(const QString&)> onNewHash;
    // Receives the PIN when it was verified.
    std::function<void(const QString&)> onVerified;
  };

  PinSheetState(StaffPin& pins, Params params, QObject* parent = nullptr);

  QString memberName() const { return params_.member.name; }
  int digits() const { return digits_; }
  int filled() const { return int(entry_.size()); }
  QString title() const;
  bool startingNotice() const;
  QString error() const { return error_.value_or(QString()); }
  bool busy() const { return busy_; }
  bool changing() const { return current_.has_value(); }
  bool offersChange() const { return !changing() && !wantChange_; }

  // One key of the keypad: a single digit "0".."9"; anything else is ignored.
  Q_INVOKABLE void push(const QString& key);
  // "⌫": the last digit goes; nothing when the entry is empty.
  Q_INVOKABLE void backspace();
  // "Change my PIN".
  Q_INVOKABLE void startChange();

 Q_SIGNALS:
  void changed();
  // The member verified (or changed) their PIN: the sheet closes with true.
  void done();

 private:
  void submit();
  void sendChange(QString current, QString next);

  StaffPin& pins_;
  Params params_;
  int digits_;
  QString entry_;
  std::optional<QString> error_;
  std::optional<QString> current_;
  std::optional<QString> firstNew_;
  bool busy_ = false;
  bool wantChange_;
};

}  // namespace tavrin
