/*
 * Computes what the register shows and sends from a ticket's lines: sums, service and VAT, the
 * panel's keys, the grouping by person, and the words for parked and left-over tickets. The
 * functions keep no state and hand back new values, so the caller decides when to store a result.
 * Line amounts come from `unitPrice() * qty` throughout, which keeps group sums, signature and
 * totals in step.
 */
#include "register/rules/ticket_rules.h"

#include "core/domain/format.h"

#include <algorithm>
#include <cmath>

namespace tavrin::reg {

double round2(double x) {
  // NaN passes through `std::round` unchanged and would spread to each sum it joins, so it becomes
  // 0 here.
  if (std::isnan(x)) return 0;
  return std::round(x * 100) / 100;
}

QString cartSig(const QList<PosLine>& lines) {
  QString sig;
  for (const PosLine& l : lines) {
    if (!sig.isEmpty()) sig += QLatin1Char('|');
    sig += l.item.id;
    sig += QLatin1Char('x');
    sig += QString::number(l.qty);
    sig += QLatin1Char('@');
    sig += format::decimals2(l.unitPrice() * l.qty);
  }
  return sig;
}

double cartTotal(const QList<PosLine>& lines) {
  double sum = 0;
  for (const PosLine& l : lines) sum += l.unitPrice() * l.qty;
  return sum;
}

int itemCount(const QList<PosLine>& lines) {
  int n = 0;
  for (const PosLine& l : lines) n += l.qty;
  return n;
}

std::optional<QDateTime> pickupAt(const std::optional<QTime>& time, const QDateTime& now) {
  if (!time || !time->isValid()) return std::nullopt;
  const QDateTime local = now.toLocalTime();
  QDateTime at(local.date(), QTime(time->hour(), time->minute()));
  // A time up to 300 seconds past still means today, a later one tomorrow. At 18:10:00, 18:06 is
  // 240 seconds ago and stays, while 18:04 is 360 seconds ago and moves. Building the next day
  // from its date keeps the same clock time when the clocks change overnight.
  if (at.secsTo(local) > 300) at = QDateTime(local.date().addDays(1), QTime(time->hour(), time->minute()));
  return at;
}

QList<PosLine> reprice(const QList<PosLine>& lines, bool eatIn) {
  QList<PosLine> out = lines;
  // No amount is stored on the line here; the flag is set on a copy and `unitPrice` answers for it
  // when next asked.
  for (PosLine& l : out) l.eatIn = eatIn;
  return out;
}

QList<PosLine> bounded(QList<PosLine> lines) {
  for (PosLine& l : lines) {
    // A quantity of 0 or less becomes 1, so the line is kept rather than dropped.
    l.qty = std::clamp(l.qty, 1, kMaxQty);
    l.seat = std::clamp(l.seat, 0, kMaxSeat);
  }
  return lines;
}

// --- amounts ---------------------------------------------------------------------------------------------------

TicketTotals ticketTotals(const QList<PosLine>& lines, const TicketTerms& t) {
  TicketTotals out;
  out.total = cartTotal(lines);
  // Depends on the rate alone, so the row stays while service is switched off or does not apply to
  // this door.
  out.serviceRow = !t.tableMode && t.serviceRate > 0;
  const QString door = t.eatIn ? QStringLiteral("dine-in") : QStringLiteral("collection");
  if (!t.tableMode && t.serviceOn && t.serviceRate > 0 && t.serviceDoors.contains(door)) {
    // Service is charged on the eat-in lines, so a takeaway line on an eat-in ticket adds nothing
    // to it.
    double eatInSum = 0;
    for (const PosLine& l : lines)
      if (l.eatIn) eatInSum += l.unitPrice() * l.qty;
    out.service = round2(eatInSum * t.serviceRate / 100);
  }
  // Only an eat-in ticket shows VAT, as its bill at the checkout does.
  if (!t.tableMode && t.vatRegistered && t.eatIn) {
    // Prices already contain VAT, and so does the service charge. At a rate of 10, a sum of 110
    // gives 110 - 110 / 1.1 = 10.
    const double all = out.total + out.service;
    out.vat = round2(all - all / (1 + t.vatRate / 100));
  }
  out.vatRow = out.vat > 0;
  // VAT is left out because it is already inside both amounts; adding it would count it twice.
  out.ticketTotal = out.total + out.service;
  return out;
}

// --- keys ------------------------------------------------------------------------------------------------------

bool goesUnpaid(bool eatIn, bool tableService, bool payBeforeKitchen) {
  return eatIn && tableService && !payBeforeKitchen;
}

// The first matching form returns early, so keys set further down keep their `PanelKeys` defaults
// in the earlier forms. A busy panel disables its main key and changes the text, but the action
// stays filled in.
PanelKeys panelKeys(const PanelInputs& in) {
  PanelKeys k;
  const bool ready = in.hasLines && !in.busy;
  k.saveEnabled = ready;
  k.mainEnabled = ready;
  // A table's round is sent to its tab, on the waiter's order page too.
  if (in.orderOnly && !in.tableMode) {
    k.form = PanelForm::orderOnly;
    k.mainText = in.busy ? QStringLiteral("Sending…")
                 : in.addingToRef ? QStringLiteral("ADD TO #") + *in.addingToRef + QStringLiteral("  ") + in.sum
                                  : QStringLiteral("SEND ORDER  ") + in.sum;
    k.mainAction = in.eatIn ? MainAction::sendEatIn : MainAction::sendTakeaway;
    k.saveShown = !in.addingToRef.has_value();
    return k;
  }
  if (in.tableMode) {
    k.form = PanelForm::table;
    k.mainText = in.busy ? QStringLiteral("Sending…") : QStringLiteral("SEND ORDER");
    k.mainAction = MainAction::sendToTable;
    return k;
  }
  k.form = PanelForm::counter;
  const bool unpaid = goesUnpaid(in.eatIn, in.tableService, in.payBeforeKitchen);
  k.mainText = in.busy ? QStringLiteral("…") : (unpaid ? QStringLiteral("ORDER  ") : QStringLiteral("PAY NOW  ")) + in.sum;
  // The same `unpaid` picks the words and the action, so a key reading "ORDER" never opens the
  // checkout.
  k.mainAction = unpaid ? MainAction::sendEatIn : MainAction::charge;
  k.sendKitchenEnabled = ready && !in.payBeforeKitchen;
  k.sendKitchenAction = in.eatIn ? MainAction::sendEatIn : MainAction::sendTakeaway;
  k.invoiceShown = in.invoiceOffered;
  k.invoiceEnabled = ready;
  // Unlike the other keys it needs no lines, so it works on an empty ticket.
  k.quickEnabled = !in.busy;
  return k;
}

QString eatInLabel(bool tableMode, bool eatIn, const std::optional<QString>& eatInTableNumber) {
  if (tableMode || !eatIn) return QStringLiteral("Eat in");
  if (!eatInTableNumber) return QStringLiteral("Eat in · pick table");
  return QStringLiteral("Eat in · ") + *eatInTableNumber;
}

// --- groups ----------------------------------------------------------------------------------------------------

QString LineGroup::title() const {
  switch (kind) {
    case Kind::flat: return {};
    case Kind::togo: return QStringLiteral("TAKEAWAY");
    case Kind::seat: return seat == 0 ? QStringLiteral("TABLE") : QStringLiteral("PERSON ") + QString::number(seat);
  }
  return {};
}

// Groups hold indexes into `lines`, not copies, so they are stale once a line is added, removed or
// moved. In table mode takeaway lines leave their person for a group of their own; at the counter
// they stay with their seat.
QList<LineGroup> groupLines(const QList<PosLine>& lines, bool tableMode) {
  QList<int> seats;
  bool anyTogo = false;
  for (const PosLine& l : lines) {
    if (tableMode && !l.eatIn) {
      anyTogo = true;
      continue;
    }
    if (!seats.contains(l.seat)) seats.append(l.seat);
  }
  // Puts seat 0 first, so "TABLE" stands above the persons whatever order the lines were rung in.
  std::sort(seats.begin(), seats.end());
  auto add = [&](LineGroup& g, int i) {
    g.lines.append(i);
    g.qty += lines[i].qty;
    g.sum += lines[i].unitPrice() * lines[i].qty;
  };
  QList<LineGroup> out;
  // One seat needs no headings, even if it is person 3. An empty ticket also ends here, with one
  // flat group holding no lines.
  if (seats.size() <= 1 && !anyTogo) {
    LineGroup flat;
    for (int i = 0; i < int(lines.size()); ++i) add(flat, i);
    out.append(flat);
    return out;
  }
  for (int seat : seats) {
    LineGroup g{.kind = LineGroup::Kind::seat, .seat = seat};
    for (int i = 0; i < int(lines.size()); ++i)
      if ((!tableMode || lines[i].eatIn) && lines[i].seat == seat) add(g, i);
    out.append(g);
  }
  if (anyTogo) {
    LineGroup g{.kind = LineGroup::Kind::togo};
    for (int i = 0; i < int(lines.size()); ++i)
      if (!lines[i].eatIn) add(g, i);
    out.append(g);
  }
  return out;
}

// --- what leaves the ticket ----------------------------------------------------------------------------------

QString heldTitle(const HeldTicket& ticket, const QString& currency) {
  // Counts pieces, not lines: a single line of three reads "3 items".
  const int n = itemCount(ticket.lines);
  return QString::number(n) + (n == 1 ? QStringLiteral(" item · ") : QStringLiteral(" items · ")) +
         format::currencySymbol(currency) + format::decimals2(cartTotal(ticket.lines));
}

QString heldSubtitle(const HeldTicket& ticket) {
  QStringList parts;
  parts.append(!ticket.label.isEmpty() ? ticket.label
                                       : (ticket.eatIn ? QStringLiteral("Eat in") : QStringLiteral("Take away")));
  parts.append(QStringLiteral("held ") + format::hhmm(ticket.heldAt));
  if (!ticket.allergens.isEmpty()) parts.append(QStringLiteral("⚠ ") + ticket.allergens.join(QStringLiteral(", ")));
  return parts.join(QStringLiteral(" · "));
}

QString leftOverSentence(int lines) {
  return QStringLiteral("The app closed with ") + QString::number(lines) +
         (lines == 1 ? QStringLiteral(" line") : QStringLiteral(" lines")) + QStringLiteral(" that were never sent.");
}

QStringList leftOverShown(const QList<PosLine>& lines) {
  QStringList out;
  // Six lines are shown and `leftOverMore` counts the rest, so both limits must change together.
  // With 8 lines the list holds 6 and the other says "…and 2 more".
  for (int i = 0; i < int(lines.size()) && i < 6; ++i)
    out.append(QString::number(lines[i].qty) + QStringLiteral("× ") + lines[i].item.name);
  return out;
}

QString leftOverMore(int lines) {
  return lines > 6 ? QStringLiteral("…and ") + QString::number(lines - 6) + QStringLiteral(" more") : QString();
}

// --- allergies -------------------------------------------------------------------------------------------------

QStringList activeAllergens(bool tableMode, const QStringList& counter, int seat, int guests,
                            const std::function<QStringList(int)>& allergensOfSeat) {
  if (!tableMode) return counter;
  // Calling an empty `std::function` throws, so a table without a lookup has no allergies to show.
  if (!allergensOfSeat) return {};
  // A person's seat answers with that person's names alone, without the ones kept for the whole
  // table.
  if (seat > 0) return allergensOfSeat(seat);
  QStringList out;
  auto join = [&out](const QStringList& names) {
    for (const QString& n : names)
      if (!out.contains(n)) out.append(n);
  };
  // The shared seat gathers everyone. The clamp looks at person 1 even when the guest count is 0,
  // and `join` keeps a name two people share once, at its first place.
  for (int person = 1; person <= std::clamp(guests, 1, kMaxSeat); ++person) join(allergensOfSeat(person));
  join(allergensOfSeat(0));
  return out;
}

QStringList toggled(QStringList names, const QString& name) {
  // `removeAll` also clears repeats, so one tap is enough to switch a name off.
  if (names.contains(name)) names.removeAll(name);
  else names.append(name);
  return names;
}

}  // namespace tavrin::reg
