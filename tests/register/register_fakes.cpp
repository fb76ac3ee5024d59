/*
 * Answers the register's questions and its checkout from fields a test fills in, without a screen.
 * Calls that record their question do so before a hook runs or an answer is taken. Queued answers
 * leave front first, and an empty queue counts as a dismissal.
 */
#include "register_fakes.h"

namespace tavrin::test {

QCoro::Task<bool> ScriptedAsks::optionPicker(OptionPickerState* picker, bool asSheet) {
  ++pickers;
  lastPickerWasSheet = asSheet;
  // DONE does nothing while the picker is not valid, as on the screen.
  const bool done = onPicker ? onPicker(*picker) : true;
  // Validity is read after the hook, so picks made by the script count.
  co_return done && picker->valid();
}

QCoro::Task<std::optional<QString>> ScriptedAsks::keyboard(QString title, QString, bool, QString prefix) {
  keyboardTitles.append(title);
  keyboardPrefixes.append(prefix);
  // front() on an empty deque is undefined. A queued nullopt dismisses one keyboard in the middle
  // of a sequence.
  if (typed.empty()) co_return std::nullopt;
  std::optional<QString> answer = typed.front();
  typed.pop_front();
  co_return answer;
}

QCoro::Task<std::optional<bool>> ScriptedAsks::leftOverLines(LeftOverQuestion question) {
  leftOverAsked.append(question);
  co_return leftOver;
}

QCoro::Task<std::optional<CustomItemAnswer>> ScriptedAsks::customItem() { co_return custom; }

QCoro::Task<> ScriptedAsks::whichTable(WhichTableState* sheet) {
  ++whichTables;
  if (onWhichTable) co_await onWhichTable(*sheet);
}

QCoro::Task<> ScriptedAsks::allergies(AllergySheetState* sheet) {
  allergyTitles.append(sheet->title());
  if (onAllergies) onAllergies(*sheet);
  co_return;
}

QCoro::Task<> ScriptedAsks::savedTickets() {
  ++savedOpened;
  if (onSaved) onSaved();
  co_return;
}

QCoro::Task<> ScriptedAsks::managerSignIn(QString, QString) {
  ++signIns;
  // A failing sign-in leaves signedIn as it was; it does not sign anyone out.
  if (signInSucceeds) signedIn = true;
  co_return;
}

QCoro::Task<> ScriptedAsks::tillLayout() {
  ++layouts;
  co_return;
}

QCoro::Task<std::optional<checkout::CheckoutResult>> ScriptedCheckout::open(checkout::CheckoutInputs request) {
  requests.append(request);
  // The hook runs before the queue is read, so it can still add the result of this very checkout.
  if (whileOpen) whileOpen();
  if (results.empty()) co_return std::nullopt;
  std::optional<checkout::CheckoutResult> r = results.front();
  results.pop_front();
  co_return r;
}

// Sales made here differ in saleRef alone; the provider reference is the same for each.
checkout::CheckoutResult cardSale(const QString& saleRef) {
  checkout::CheckoutResult r;
  r.method = QStringLiteral("card");
  r.orderType = QStringLiteral("takeaway");
  r.providerRef = QStringLiteral("pi_test_1");
  r.saleRef = saleRef;
  return r;
}

}  // namespace tavrin::test
