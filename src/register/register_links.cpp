/*
 * Connects the ticket to the checkout: the opener forwards to the host and waits for its result,
 * and two converters copy ticket lines and card slips into the types the other side takes.
 */
#include "register/register_links.h"

#include "checkout/checkout_host.h"

namespace tavrin {

QCoro::Task<std::optional<checkout::CheckoutResult>> CheckoutHostOpener::open(checkout::CheckoutInputs inputs) {
  std::optional<checkout::CheckoutResult> result = co_await host_.open(std::move(inputs));
  co_return result;
}

QList<checkout::BillLine> billLinesOf(const QList<PosLine>& lines, const QString& currency) {
  QList<checkout::BillLine> out;
  out.reserve(lines.size());
  for (const PosLine& l : lines) {
    checkout::BillLine b;
    b.eatIn = l.eatIn;
    b.name = l.item.name;
    for (const QString& extra : l.extras) b.notes.append(QStringLiteral("+ ") + extra);
    // A note of spaces only adds nothing to the bill.
    const QString note = l.note.trimmed();
    if (!note.isEmpty()) b.notes.append(QStringLiteral("✎ ") + note);
    b.options = l.billOptions(currency);
    b.qty = l.qty;
    b.seat = l.seat;
    // Price of the whole line: 3 at 2.50 give 7.50.
    b.subtotal = l.unitPrice() * l.qty;
    out.append(std::move(b));
  }
  return out;
}

// `SlipCard` is filled by position, so the order must match its fields.
QList<SlipCard> slipCardsOf(const QList<checkout::CardSlip>& cards) {
  QList<SlipCard> out;
  for (const checkout::CardSlip& c : cards)
    out.append(SlipCard{c.aid, c.amount, c.authCode, c.brand, c.entry, c.last4, c.reference, c.tvr});
  return out;
}

}  // namespace tavrin
