// The bookings day list as a ticket.
#include "roles/terminal/bookings/reservations_slip.h"

#include "roles/terminal/bookings/booking_words.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace tavrin::bookings {

namespace {

// Builds a printable day list from a set of bookings. Small helpers fill in single lines, and the
// main function puts them together in print order: heading, one block per booking between rules,
// totals, then the time of printing. Only bookings that hold their place get through the filter,
// so the blocks, the guest total and the booking count all come from the same sorted copy and
// agree with each other. The caller's list is left as it was.
ReceiptLine centred(const QString& text, bool bold = false, int scale = 1) {
  ReceiptLine l;
  l.text = text;
  l.align = LineAlign::center;
  l.bold = bold;
  l.scale = scale;
  return l;
}

ReceiptLine left(const QString& text, bool bold = false) {
  ReceiptLine l;
  l.text = text;
  l.bold = bold;
  return l;
}

ReceiptLine row(const QString& text, const QString& right) {
  ReceiptLine l;
  l.text = text;
  l.right = right;
  l.bold = true;
  return l;
}

}  // namespace

Receipt reservationsSlip(const QList<Reservation>& bookings, const QDate& day, const QString& shopName,
                         const QDateTime& now) {
  QList<Reservation> active;
  for (const Reservation& r : bookings)
    if (r.holds()) active.push_back(r);
  // Bookings at the same time keep the order the book holds them in.
  std::stable_sort(active.begin(), active.end(), [](const Reservation& a, const Reservation& b) { return a.at < b.at; });
  // Summed in 64 bits so that adding many guest counts cannot overflow an int; the sum is narrowed
  // only when the totals are worded.
  std::int64_t total = 0;
  for (const Reservation& r : active) total += r.guestCount;

  std::vector<ReceiptLine> lines;
  if (!shopName.isEmpty()) lines.push_back(centred(shopName, true));
  lines.push_back(centred(QStringLiteral("RESERVATIONS"), true, 2));
  lines.push_back(centred(dayWords(day), true));
  lines.push_back(ReceiptLine::rule());
  if (active.isEmpty()) lines.push_back(centred(QStringLiteral("No bookings.")));
  for (const Reservation& r : active) {
    lines.push_back(row(hhmm(r.at) + QStringLiteral("  ") + r.name, guestWords(r.guestCount)));
    // The tables always come first, and the other parts join only when they have text, so no
    // separator is left dangling: with no phone or source, a confirmed booking prints its tables
    // alone.
    QStringList parts{tablesWords(r.tables)};
    if (!r.phone.isEmpty()) parts << r.phone;
    if (const QString source = sourceLabel(r.source); !source.isEmpty()) parts << source;
    if (r.status != QLatin1String("confirmed")) parts << statusWords(r.status);
    lines.push_back(left(parts.join(QStringLiteral(" - "))));
    if (!r.allergies.isEmpty()) lines.push_back(left(QStringLiteral("ALLERGY: ") + r.allergies, true));
    if (!r.occasion.isEmpty()) lines.push_back(left(r.occasion));
    if (!r.comment.isEmpty()) lines.push_back(left(QStringLiteral("Guest: ") + r.comment));
    if (!r.staffNote.isEmpty()) lines.push_back(left(QStringLiteral("Note: ") + r.staffNote));
    lines.push_back(ReceiptLine::rule());
  }
  if (!active.isEmpty()) {
    // Caps the sum before the cast: a total of 3000000000 prints as 2147483647 instead of wrapping
    // to a negative number.
    const int guests = int(std::min<std::int64_t>(total, std::numeric_limits<int>::max()));
    lines.push_back(row(bookingWords(int(active.size())), guestWords(guests)));
  }
  lines.push_back(centred(QStringLiteral("Printed ") + dayWords(now.toLocalTime().date()) + QStringLiteral(", ") + hhmm(now)));
  lines.push_back(ReceiptLine::spacer(3));
  return Receipt(lines);
}

}  // namespace tavrin::bookings
