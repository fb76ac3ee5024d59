#pragma once
// Scripted answers to the register's questions and a scripted checkout, each recording what it was asked.

#include "register/option_picker_state.h"
#include "register/register_asks.h"
#include "register/register_links.h"
#include "register/register_sheets.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

namespace tavrin::test {

class ScriptedAsks : public RegisterAsks {
 public:
  // The option picker: taps made by the script, then DONE (true) or a dismissal (false). By default DONE at once.
  std::function<bool(OptionPickerState&)> onPicker;
  int pickers = 0;
  bool lastPickerWasSheet = false;
  // The keyboard's answers, first in first out; none when the list is empty.
  std::deque<std::optional<QString>> typed;
  QStringList keyboardTitles;
  QStringList keyboardPrefixes;
  // "Put it back" (true), "Discard" (false) or a tap outside (none).
  std::optional<bool> leftOver = true;
  QList<LeftOverQuestion> leftOverAsked;
  std::optional<CustomItemAnswer> custom;
  // The "Which table?" sheet: what the script does while it is open (a tap on a table, typing a number); the sheet
  // closes when it answers or, without an answer, after the script.
  std::function<QCoro::Task<>(WhichTableState&)> onWhichTable;
  int whichTables = 0;
  // The allergy sheet: the chips the script taps.
  std::function<void(AllergySheetState&)> onAllergies;
  QStringList allergyTitles;
  // The parked tickets' sheet: what the script does while it is open.
  std::function<void()> onSaved;
  int savedOpened = 0;
  int savedClosed = 0;
  bool signedIn = false;
  bool signInSucceeds = true;
  int signIns = 0;
  int layouts = 0;

  QCoro::Task<bool> optionPicker(OptionPickerState* picker, bool asSheet) override;
  QCoro::Task<std::optional<QString>> keyboard(QString title, QString initial, bool number, QString prefix) override;
  QCoro::Task<std::optional<bool>> leftOverLines(LeftOverQuestion question) override;
  QCoro::Task<std::optional<CustomItemAnswer>> customItem() override;
  QCoro::Task<> whichTable(WhichTableState* sheet) override;
  QCoro::Task<> allergies(AllergySheetState* sheet) override;
  QCoro::Task<> savedTickets() override;
  void closeSavedTickets() override { ++savedClosed; }
  bool managerSignedIn() const override { return signedIn; }
  QCoro::Task<> managerSignIn(QString title, QString line) override;
  QCoro::Task<> tillLayout() override;
};

class ScriptedCheckout : public CheckoutOpener {
 public:
  // Answers in order; none (or an empty list) is a checkout left without paying.
  std::deque<std::optional<checkout::CheckoutResult>> results;
  QList<checkout::CheckoutInputs> requests;
  // Runs while the checkout is open (the screen may go meanwhile).
  std::function<void()> whileOpen;
  QCoro::Task<std::optional<checkout::CheckoutResult>> open(checkout::CheckoutInputs request) override;
};

// A card sale of the checkout.
checkout::CheckoutResult cardSale(const QString& saleRef = QStringLiteral("sale-till-1"));

}  // namespace tavrin::test
