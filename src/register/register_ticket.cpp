/*
 * Holds the order being rung: it loads the kept draft, turns taps into lines, asks the questions
 * about options, allergies, tables and left-over lines, and mirrors the ticket to the customer
 * display. The state sits in the `RegisterCore` shared with the register's other parts. After
 * `start`, edits run as a step inside `change`, which counts a revision, keeps the draft when the
 * cart's signature moved, and tells the panels and the display. `editCart` keeps the draft
 * whatever the signature says. Questions are coroutines awaited through `scope_`; the ticket can
 * change while one is open, so the answer is applied in a fresh step afterwards.
 */
#include "register/register_ticket.h"

#include "core/domain/allergens.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "register/option_picker_state.h"
#include "register/register_asks.h"
#include "register/register_sheets.h"
#include "register/register_state.h"
#include "register/rules/ticket_rules.h"
#include "register/register_tables.h"
#include "core/platform/tasks.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "shell/customer_display.h"
#include "ui/till_customise.h"

#include <QTimer>

#include <memory>

namespace tavrin {

namespace {

// Written by `setFastMode` and read by `start`; under another name a choice already stored is no
// longer found and fast mode starts off.
const char* kFastModeKey = "till.fastMode";
const QString kTill = QStringLiteral("till");

QString tooMany() { return QStringLiteral("A line holds at most ") + QString::number(reg::kMaxQty); }

// The picker's call for the whole order's allergies, safe against a register that went meanwhile.
QCoro::Task<QStringList> orderAllergiesFor(RegisterTicket* ticket, std::weak_ptr<bool> alive) {
  if (!alive.lock()) co_return QStringList{};
  QStringList out = co_await ticket->popupAllergens();
  co_return out;
}

// Hands `current` back untouched when the register has gone, so the picker keeps the allergies the
// line already had.
QCoro::Task<QStringList> lineAllergiesFor(RegisterTicket* ticket, std::weak_ptr<bool> alive, QStringList current) {
  if (!alive.lock()) co_return current;
  QStringList out = co_await ticket->popupLineAllergens(current);
  co_return out;
}

}  // namespace

// Only a reference is kept, so the core must outlive the ticket; `RegisterState` ensures it by
// declaring `c_` before `ticket_`.
RegisterTicket::RegisterTicket(RegisterCore& core) : c_(core) {}

void RegisterTicket::start() {
  // Lines added to a takeaway order are never eat in, and that test comes first; a table's round
  // is eat in; only a plain counter ticket asks the session.
  c_.eatIn = c_.adding() ? false : c_.tableMode() ? true : c_.s.session.eatInOnly();
  c_.fastMode = c_.s.prefs.getBool(kFastModeKey).value_or(false);
  // Lines added to an existing order have no draft and no left-over question, so nothing below
  // applies to them.
  if (c_.adding()) return;
  if (const auto draft = c_.s.tables.draftFor(c_.key())) {
    QList<PosLine> lines = c_.lines;
    lines.append(reg::bounded(*draft));
    c_.setLines(std::move(lines));
  }
  // Taken after the draft is loaded, so that the first change compares against what is already
  // stored and a change that leaves the cart alone, such as a new seat, does not write it again.
  c_.parkedSig = cartSig();
  if (c_.s.tables.hasRecovered(c_.key())) recoveredLater();
}

void RegisterTicket::dispose() {
  if (c_.disposed) return;
  // Set before the last save: from here `change` ignores its step, while `parkDraft` does not look
  // at the flag and still stores the lines.
  c_.disposed = true;
  *alive_ = false;
  parkDraft();
}

// --- changes -------------------------------------------------------------------------------------------------------

void RegisterTicket::change(const std::function<void()>& step) {
  // A step is dropped whole once the register is disposed, so an answer that arrives late from a
  // sheet cannot alter the draft kept by `dispose`.
  if (c_.disposed) return;
  step();
  ++c_.revision;
  // Runs after the step, so the draft holds the new lines before the panels are told.
  if (cartSig() != c_.parkedSig) parkDraft();
  if (c_.owner) c_.owner->notifyChanged();
  tellCustomerSoon();
}

// For edits the signature may not show, such as another option on the same line; `change` alone
// would then leave the old draft in place.
void RegisterTicket::editCart(const std::function<void()>& step) {
  if (c_.disposed) return;
  change(step);
  parkDraft();
}

void RegisterTicket::parkDraft() {
  // Remembered even when adding to an order, where no draft is written, so that the same cart is
  // not taken for a changed one at the next step.
  c_.parkedSig = cartSig();
  if (c_.adding()) return;
  c_.s.tables.saveDraft(c_.key(), c_.lines);
}

QString RegisterTicket::cartSig() const { return reg::cartSig(c_.lines); }
double RegisterTicket::cartTotal() const { return reg::cartTotal(c_.lines); }

// True means the caller must stop; the message has already been shown. It holds the lines still
// between a payment taken and its sale being recorded.
bool RegisterTicket::refuseWhilePaid() const {
  if (!c_.paidUnrecorded()) return false;
  c_.toast(QStringLiteral("This ticket is paid — record the sale first"), true);
  return true;
}

// --- taps ------------------------------------------------------------------------------------------------------------

bool RegisterTicket::fastInForce() const {
  // The stored choice alone is not enough: a table's round, a register that does not offer fast
  // mode or a customisation not in use each turn it off, without changing what the user chose.
  return c_.fastMode && !c_.tableMode() && c_.fastOffered() && c_.s.customise.inUse();
}

void RegisterTicket::setFastMode(bool on) {
  change([&] { c_.fastMode = on; });
  c_.s.prefs.setBool(kFastModeKey, on);
}

// Decides between three ways to add the item: `direct` appends a line with the options already
// worked out, `plain` raises a matching line or starts one, and `ask` opens the picker first. The
// paid and takeaway-only checks come before all three.
QCoro::Task<> RegisterTicket::add(MenuItem item) {
  if (c_.disposed || refuseWhilePaid()) co_return;
  if (item.takeawayOnly && c_.eatIn) {
    c_.toast(item.name + (c_.tableMode() ? QStringLiteral(" is takeaway only — not for table service")
                                         : QStringLiteral(" is takeaway only — switch the ticket to Take away")),
             true);
    co_return;
  }
  const QStringList active = activeAllergens();
  // Hits are the item's ingredients set against the allergies in force for the current seat; they
  // weigh in the decision below and are flagged in the picker.
  const QStringList hits = allergenHits(active, item.ingredients);
  const bool asks = reg::asksAlways(item, c_.s.menu.categories());
  const auto decision = reg::fastTapDecision(!hits.isEmpty(), asks, c_.eatIn, fastInForce(), item);
  const std::optional<QList<ChosenOption>>& selections = decision.first;
  switch (decision.second) {
    case reg::FastTap::direct: {
      PosLine line{.item = item, .qty = 1, .selections = selections.value_or(QList<ChosenOption>{})};
      line.seat = c_.seat;
      line.eatIn = c_.eatIn;
      editCart([&] { c_.appendLine(line); });
      co_return;
    }
    case reg::FastTap::plain: {
      bool refused = false;
      change([&] {
        for (PosLine& l : c_.lines) {
          // Only a line of the same item and seat with nothing chosen or removed may be raised:
          // one plain portion and one with an ingredient removed stay two lines.
          if (l.item.id != item.id || l.seat != c_.seat || !l.selections.isEmpty() || !l.removed.isEmpty()) continue;
          // The search ends at the first match even when it is full, so the tap is refused rather
          // than starting a second line of the same item. The message waits until the change is
          // over.
          if (l.qty >= reg::kMaxQty) refused = true;
          else ++l.qty;
          return;
        }
        PosLine line{.item = item};
        line.seat = c_.seat;
        line.eatIn = c_.eatIn;
        c_.appendLine(line);
      });
      if (refused) c_.toast(tooMany(), true);
      co_return;
    }
    case reg::FastTap::ask: {
      reg::PickerInputs inputs{.item = item, .seat = c_.seat, .eatIn = c_.eatIn, .flagged = hits,
                               .orderAllergies = activeAllergens()};
      // Nothing is on the ticket while the picker is open; an empty answer means it was closed
      // without a line, and the ticket stays as it was.
      const std::optional<PosLine> line = co_await scope_(showPicker(std::move(inputs)));
      if (!line) co_return;
      editCart([&] { c_.appendLine(*line); });
      co_return;
    }
  }
}

// Gives no line both when the picker is dismissed and when there is nobody to ask. The picker's
// state lives in this coroutine until the answer has been read from it.
QCoro::Task<std::optional<PosLine>> RegisterTicket::showPicker(reg::PickerInputs inputs) {
  if (!c_.asks) co_return std::nullopt;
  std::weak_ptr<bool> alive = alive_;
  RegisterAsks* asks = c_.asks;
  SheetState<OptionPickerState> picker(new OptionPickerState(std::move(inputs), c_.currency()));
  picker->setAllergyCalls([this, alive] { return orderAllergiesFor(this, alive); },
                          [this, alive](QStringList current) { return lineAllergiesFor(this, alive, current); },
                          &c_.s.log);
  // A width of 599 gets a sheet, 600 does not.
  const bool asSheet = c_.screenWidth < 600;
  const bool done = co_await scope_(asks->optionPicker(picker.get(), asSheet));
  picker->close();
  if (!done) co_return std::nullopt;
  co_return picker->line();
}

QCoro::Task<> RegisterTicket::editLine(int index) {
  if (c_.disposed || index < 0 || index >= int(c_.lines.size()) || refuseWhilePaid()) co_return;
  // The index can point at another line by the time the picker closes, so the line is found again
  // by its id.
  const quint64 id = c_.lineIds[index];
  const PosLine old = c_.lines[index];
  reg::PickerInputs inputs{.item = old.item, .seat = old.seat, .eatIn = old.eatIn, .flagged = {},
                           .orderAllergies = activeAllergens(), .line = old};
  const std::optional<PosLine> line = co_await scope_(showPicker(std::move(inputs)));
  if (!line) co_return;
  // Kept as the draft even when only its options or note changed, so that no edit is lost.
  editCart([&] {
    // If the line was removed while the picker was open, the edit is dropped instead of landing on
    // a neighbour.
    const int at = c_.indexOfLine(id);
    if (at < 0) return;
    PosLine next = *line;
    // The quantity comes from the ticket, not the picker: a line opened at 2 and stepped to 3
    // meanwhile stays at 3.
    next.qty = c_.lines[at].qty;
    c_.lines[at] = std::move(next);
  });
}

// Only the sign of `delta` counts: 5 adds one and -5 takes one away.
void RegisterTicket::step(int index, int delta) {
  if (index < 0 || index >= int(c_.lines.size()) || delta == 0 || refuseWhilePaid()) return;
  bool refused = false;
  change([&] {
    PosLine& l = c_.lines[index];
    if (delta < 0) {
      // Going down from 1 removes the line, so a line with quantity 0 does not stay on the ticket.
      if (l.qty < 2) c_.removeLine(index);
      else --l.qty;
    } else if (l.qty >= reg::kMaxQty) {
      refused = true;
    } else {
      ++l.qty;
    }
  });
  if (refused) c_.toast(tooMany(), true);
}

void RegisterTicket::clear() {
  if (refuseWhilePaid()) return;
  // Goes through `change`, so the emptied cart is saved as well, and saving no lines removes the
  // draft.
  change([&] { c_.setLines({}); });
}

// --- serve mode, table, person ---------------------------------------------------------------------------------------

void RegisterTicket::setServeMode(bool eatIn) {
  if (!c_.tableMode() && refuseWhilePaid()) return;
  change([&] {
    c_.eatIn = eatIn;
    // At a table the mode applies to lines added from now on and those already rung keep theirs;
    // at the counter the whole ticket follows, which is why only the counter refuses while paid.
    if (c_.tableMode()) return;
    for (PosLine& l : c_.lines) l.eatIn = eatIn;
  });
}

QCoro::Task<> RegisterTicket::pickEatInTable() {
  if (!c_.asks || c_.disposed) co_return;
  RegisterAsks* asks = c_.asks;
  SheetState<WhichTableState> sheet(new WhichTableState(c_.s.tables, c_.s.clock, c_.s.log));
  // The sheet's refusals are shown as the register's messages; the guarded pointer covers an owner
  // that is already gone.
  QObject::connect(sheet.get(), &WhichTableState::refused, c_.owner,
                   [owner = QPointer<RegisterState>(c_.owner)](const QString& text) {
                     if (owner) owner->core().toast(text, true);
                   });
  co_await scope_(asks->whichTable(sheet.get()));
  // Closing the sheet without a choice keeps the table picked earlier.
  if (!sheet->chosen()) co_return;
  const TableTab chosen = *sheet->chosen();
  change([&] { c_.eatInTable = chosen; });
}

void RegisterTicket::setSeat(int seat) {
  // Seat 0 stands for everyone at the table, so it is a valid value and not an error.
  const int bounded = std::clamp(seat, 0, reg::kMaxSeat);
  change([&] { c_.seat = bounded; });
}

int RegisterTicket::guests() const {
  if (!c_.tableMode()) return 1;
  // The store may hold no count yet; the lower bound keeps at least one person at the table.
  return std::clamp(c_.s.tables.guestsOf(c_.in.tab->id), 1, reg::kMaxSeat);
}

// Adds a person rather than moving along the seats: with 3 guests and seat 1 selected, the table
// gets 4 guests and seat 4 is selected.
void RegisterTicket::nextPerson() {
  if (!c_.tableMode()) return;
  const int next = guests() + 1;
  if (next > reg::kMaxSeat) {
    c_.toast(QStringLiteral("A table holds at most ") + QString::number(reg::kMaxSeat) + QStringLiteral(" people"),
             true);
    return;
  }
  // The count is stored before the seat changes, because `setSeat` notifies the panels and they
  // should find the new guest already there.
  c_.s.tables.setGuests(c_.in.tab->id, next);
  setSeat(next);
}

void RegisterTicket::setPickupTime(std::optional<QTime> time) { change([&] { c_.pickupTime = time; }); }

void RegisterTicket::setWithService(bool on) { change([&] { c_.withService = on; }); }

// --- allergies ---------------------------------------------------------------------------------------------------------

QStringList RegisterTicket::seatAllergens(int seat) const {
  if (!c_.tableMode()) return {};
  return c_.s.tables.allergensOf(c_.in.tab->id, seat);
}

QStringList RegisterTicket::activeAllergens() const {
  return reg::activeAllergens(c_.tableMode(), c_.counterAllergens, c_.seat, guests(),
                              [this](int seat) { return seatAllergens(seat); });
}

QCoro::Task<> RegisterTicket::allergySheet(QString title, std::function<bool(const QString&)> selected,
                                           std::function<void(const QString&)> toggle) {
  if (!c_.asks || c_.disposed) co_return;
  RegisterAsks* asks = c_.asks;
  SheetState<AllergySheetState> sheet(new AllergySheetState(std::move(title), std::move(selected), std::move(toggle)));
  co_await scope_(asks->allergies(sheet.get()));
  // An empty step, run for its effects: a table's allergies are toggled in the store and not
  // through `change`, so without it the revision would not move and the panels would not be told.
  change([] {});
}

QCoro::Task<> RegisterTicket::pickCounterAllergens() {
  std::weak_ptr<bool> alive = alive_;
  // Named values (docs/layout.md, "Coroutines", rule 2).
  const QString title = QStringLiteral("Allergies for this order");
  std::function<bool(const QString&)> selected = [this, alive](const QString& name) {
    return alive.lock() && c_.counterAllergens.contains(name);
  };
  std::function<void(const QString&)> toggle = [this, alive](const QString& name) {
    if (!alive.lock()) return;
    // Each toggle takes effect at once, while the sheet is still open; closing it confirms nothing
    // further.
    change([&] { c_.counterAllergens = reg::toggled(c_.counterAllergens, name); });
  };
  co_await allergySheet(title, selected, toggle);
}

QCoro::Task<> RegisterTicket::pickAllergens() {
  if (!c_.tableMode()) co_return;
  // Tab and seat are fixed when the sheet opens, so that toggles keep going to the person named in
  // its title even if another seat is selected meanwhile.
  const QString tab = c_.in.tab->id;
  const int seat = c_.seat;
  QPointer<RegisterTables> store(&c_.s.tables);
  const QString title = seat > 0 ? QStringLiteral("Person ") + QString::number(seat) + QStringLiteral(" — allergies")
                                 : QStringLiteral("Everyone at the table — allergies");
  std::function<bool(const QString&)> selected = [store, tab, seat](const QString& name) {
    return store && store->allergensOf(tab, seat).contains(name);
  };
  std::function<void(const QString&)> toggle = [store, tab, seat](const QString& name) {
    if (store) store->toggleAllergen(tab, seat, name);
  };
  co_await allergySheet(title, selected, toggle);
}

QCoro::Task<QStringList> RegisterTicket::popupAllergens() {
  if (c_.tableMode()) co_await scope_(pickAllergens());
  else co_await scope_(pickCounterAllergens());
  // Worked out again after the sheet, so the picker gets the allergies in force for the seat, not
  // just the ones toggled.
  co_return activeAllergens();
}

QCoro::Task<QStringList> RegisterTicket::popupLineAllergens(QStringList current) {
  // Shared by both callbacks and this coroutine, so toggles made in the sheet are seen here once
  // it closes. The order's own allergies are not touched.
  auto copy = std::make_shared<QStringList>(current);
  const QString title = QStringLiteral("Allergy — this item only");
  std::function<bool(const QString&)> selected = [copy](const QString& name) { return copy->contains(name); };
  std::function<void(const QString&)> toggle = [copy](const QString& name) { *copy = reg::toggled(*copy, name); };
  co_await allergySheet(title, selected, toggle);
  co_return *copy;
}

void RegisterTicket::clearCounterAllergens() {
  change([&] { c_.counterAllergens.clear(); });
}

// --- left-over lines -------------------------------------------------------------------------------------------------

void RegisterTicket::recoveredLater() {
  if (c_.adding() || c_.askingRecovered || c_.disposed) return;
  if (!c_.s.tables.hasRecovered(c_.key())) return;
  std::weak_ptr<bool> alive = alive_;
  // A zero timer puts the question off until control is back in the event loop, which leaves time
  // for `setAsks` to be called after construction. With the owner as context, Qt drops the call if
  // the owner is destroyed first.
  QTimer::singleShot(0, c_.owner, [this, alive] {
    if (!alive.lock()) return;
    runDetached(offerRecovered(), &c_.s.log, kTill, QStringLiteral("the question about unsent lines"));
  });
}

QCoro::Task<> RegisterTicket::offerRecovered() {
  if (c_.disposed || c_.askingRecovered) co_return;
  // Keeps this register from asking twice; the claim in `askRecovered` does the same across
  // screens.
  c_.askingRecovered = true;
  std::exception_ptr failure;
  try {
    co_await scope_(askRecovered());
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    // Held until the flag is down again, so that a failed question can be asked later. `OwnerGone`
    // skips this, as there is no register left whose flag could be reset.
    failure = std::current_exception();
  }
  c_.askingRecovered = false;
  if (failure) std::rethrow_exception(failure);
}

namespace {

// Asks about the left-over lines and lets the store's question go when the asking ends, however it ends (also when
// the register has gone meanwhile).
QCoro::Task<std::optional<bool>> askLeftOver(RegisterAsks* asks, LeftOverQuestion question,
                                             QPointer<RegisterTables> store, QString key) {
  std::optional<bool> answer;
  try {
    answer = co_await asks->leftOverLines(std::move(question));
  } catch (...) {
    if (store) store->releaseRecoveryQuestion(key);
    throw;
  }
  if (store) store->releaseRecoveryQuestion(key);
  co_return answer;
}

}  // namespace

QCoro::Task<> RegisterTicket::askRecovered() {
  if (c_.disposed || !c_.asks) co_return;
  const QString key = c_.key();
  RegisterTables* tables = &c_.s.tables;
  QPointer<RegisterTables> store(tables);
  if (!tables->hasRecovered(key)) co_return;
  // The waiting lines: looked at without taking them.
  const QList<PosLine> lines = tables->recoveredFor(key).value_or(QList<PosLine>{});
  if (lines.isEmpty()) co_return;
  // Claimed only after the checks that can return early, because from here the release is left to
  // `askLeftOver`.
  if (!tables->claimRecoveryQuestion(key)) co_return;
  LeftOverQuestion question{reg::leftOverSentence(int(lines.size())), reg::leftOverShown(lines),
                            reg::leftOverMore(int(lines.size())), c_.money(reg::cartTotal(lines))};
  const std::optional<bool> answer = co_await scope_(askLeftOver(c_.asks, std::move(question), store, key));
  if (!store) co_return;  // the table store went with its question
  // Only "Discard" lets them go: a dialog closed any other way keeps them, on the ticket.
  if (answer == false) {
    store->discardRecovered(key);
    co_return;
  }
  // Taking the lines is a separate step from looking at them, and may give none; the ticket is
  // then left alone. Lines that do come back go after those rung while the question was open.
  const std::optional<QList<PosLine>> back = store->acceptRecovered(key);
  if (!back || back->isEmpty()) co_return;
  editCart([&] {
    for (const PosLine& l : reg::bounded(*back)) c_.appendLine(l);
  });
}

// --- the customer display ----------------------------------------------------------------------------------------

void RegisterTicket::tellCustomerSoon() {
  // Changes made in the same turn of the event loop share one update: three quick steps send the
  // final cart once.
  if (tellPending_ || !c_.s.display || !c_.s.display->split()) return;
  tellPending_ = true;
  std::weak_ptr<bool> alive = alive_;
  QTimer::singleShot(0, c_.owner, [this, alive] {
    if (!alive.lock()) return;
    // Lowered before the cart is sent, so that a later change can schedule its own update.
    tellPending_ = false;
    tellCustomer();
  });
}

void RegisterTicket::tellCustomer() {
  // Checked again, since the register or the display's split view may have gone between the
  // scheduling and this call.
  if (c_.disposed || !c_.s.display || !c_.s.display->split()) return;
  QList<CustomerLine> lines;
  for (const PosLine& l : c_.lines)
    lines.append(CustomerLine{l.qty, l.item.name, l.billOptions(c_.currency()), l.unitPrice() * l.qty});
  c_.s.display->showCart(lines, c_.currency(), cartTotal());
}

}  // namespace tavrin
