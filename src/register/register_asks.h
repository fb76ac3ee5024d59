#pragma once
// The questions the register asks its user: the option picker, the on-screen keyboard, the custom item, the
// left-over lines, the "Which table?" sheet, the allergy sheet, the parked tickets, and the manager's sign-in and
// till layout for editing the shortcuts. The screen answers them with its dialogs and sheets (`QmlRegisterAsks`);
// tests answer them from a script. Each completes when its dialog or sheet has closed.

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

namespace tavrin {

class AllergySheetState;
class OptionPickerState;
class WhichTableState;

// The "Unfinished round" question.
struct LeftOverQuestion {
  QString sentence;
  QStringList lines;  // the first six, "<qty>× <name>"
  QString more;       // "…and <n> more", or empty
  QString total;      // money text
};

// The custom item dialog's answer after "Add".
struct CustomItemAnswer {
  QString name;
  QString price;  // as typed
  QString note;
  QString station;  // "kitchen" or "bar"
};

class RegisterAsks {
 public:
  virtual ~RegisterAsks() = default;
  // True when DONE (or UPDATE) closed the picker; its line is then the picker's.
  virtual QCoro::Task<bool> optionPicker(OptionPickerState* picker, bool asSheet) = 0;
  // The typed text, or none when the keyboard was dismissed.
  virtual QCoro::Task<std::optional<QString>> keyboard(QString title, QString initial, bool number,
                                                       QString prefix) = 0;
  // True for "Put it back", false for "Discard", none when the dialog was closed another way (a tap outside, the
  // back key).
  virtual QCoro::Task<std::optional<bool>> leftOverLines(LeftOverQuestion question) = 0;
  virtual QCoro::Task<std::optional<CustomItemAnswer>> customItem() = 0;
  // Completes when the sheet closed; the tab chosen, if any, is the sheet state's.
  virtual QCoro::Task<> whichTable(WhichTableState* sheet) = 0;
  virtual QCoro::Task<> allergies(AllergySheetState* sheet) = 0;
  // The parked tickets; they are put back or discarded through the register while it is open.
  virtual QCoro::Task<> savedTickets() = 0;
  // The savedTickets sheet is closed (a ticket was put back).
  virtual void closeSavedTickets() = 0;
  virtual bool managerSignedIn() const = 0;
  virtual QCoro::Task<> managerSignIn(QString title, QString line) = 0;
  virtual QCoro::Task<> tillLayout() = 0;
};

}  // namespace tavrin
