#pragma once
// The kitchen display's rules over the live order feed's orders: each station's status of an order, which orders
// show and in what order, what a card derives from its order, the undo bar's words, the menu's lane steps and the
// staff gate's rules. None reads a clock: the time is always handed in. The only state is what the screen
// remembers of cancelled tickets (`CancelledTickets`), which forgets what can no longer show.
//
// Colours are 0xAARRGGBB.

#include "core/domain/menu.h"
#include "core/domain/order.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace tavrin::kds {

using Argb = std::uint32_t;

inline constexpr Argb kAmber = 0xFFFBBF24;
inline constexpr Argb kGreen = 0xFF22C55E;
inline constexpr Argb kRed = 0xFFEF4444;
inline constexpr Argb kGrey = 0xFF9CA3AF;

// --- station status ---------------------------------------------------------------------------------------------

// The order's status as the station sees it: the order's own status on a display without a station; else the
// order's entry for the station (lower case); else "received" when the order's lines belong to two or more
// stations, else the order's own status.
QString stationStatusOf(const Order& order, const QString& station);
// Sort rank of a station status: "preparing" 0, "ready" and "delivered" 2, anything else 1.
int rank(const QString& status);

// --- cancelled tickets ------------------------------------------------------------------------------------------

// A cancelled order shows on the live view for this long after the screen first met it…
inline constexpr qint64 kCancelShowSecs = 10 * 60;
// …and only while it was created less than this long ago; an entry first met longer ago than this can no longer
// show and is forgotten.
inline constexpr qint64 kCancelKeepSecs = 6 * 60 * 60;

// When the screen first met each cancelled order, and the tickets pulled ("TICKET PULLED — CLEAR").
class CancelledTickets {
public:
  // When the order was first met cancelled, entering `now` for one met for the first time.
  QDateTime meet(const QString& id, const QDateTime& now);
  // The ticket was pulled: the order leaves the live view.
  void clear(const QString& id, const QDateTime& now);
  bool isCleared(const QString& id) const { return cleared_.contains(id); }
  std::optional<QDateTime> firstMet(const QString& id) const;
  // Forgets the entries first met (or pulled) more than 6 hours before `now`: their orders can no longer show.
  void forget(const QDateTime& now);
  qsizetype seenCount() const { return seen_.size(); }
  qsizetype clearedCount() const { return cleared_.size(); }

private:
  QHash<QString, QDateTime> seen_;
  QHash<QString, QDateTime> cleared_;
};

// --- which orders show ------------------------------------------------------------------------------------------

struct ShowRules {
  // The screen's station; empty for a display of every station.
  QString station;
  // The "all" view is on.
  bool all = false;
  // The branch sends unpaid orders to the kitchen at once.
  bool unpaidToKitchen = false;
};

// Whether one order shows; a cancelled order met on the live view is entered in `tickets`.
bool shows(const Order& order, const ShowRules& rules, const QDateTime& now, CancelledTickets& tickets);
// The orders that show, sorted: the "all" view newest first; the live view by rank, then oldest first. A missing
// creation time counts as the earliest. Forgets the tickets that can no longer show first.
QList<Order> shownOrders(const QList<Order>& orders, const ShowRules& rules, const QDateTime& now,
                         CancelledTickets& tickets);
// The two orders (stable, so ties keep the feed's order).
void sortAll(QList<Order>& orders);
void sortLive(QList<Order>& orders, const QString& station);

// --- what a card shows ------------------------------------------------------------------------------------------

// The station's status of the order (`stationStatusOf`).
QString mine(const Order& order, const QString& station);

struct NextStep {
  QString status;
  // "START", "READY", "DONE", "OUT", or the status in upper case.
  QString label;
  // Green for "ready" and "delivered", amber otherwise.
  Argb colour = kAmber;
  bool operator==(const NextStep&) const = default;
};
// The kitchen's next step from `mine`; none once ready or delivered, or when there is no step but "cancelled".
std::optional<NextStep> next(const QString& mine);
QString statusLabel(const QString& mine);
Argb statusColor(const QString& mine);
// Whole minutes since the order's creation, cut towards zero (negative for a creation time ahead of `now`); 0 when
// it has none.
qint64 mins(const Order& order, const QDateTime& now);
// "59m", "1h 1m", "1d"; negative minutes as "-3m".
QString age(qint64 mins);
Argb ageColor(qint64 mins);
// The table number worth showing as the card's title; none for an empty one, "?", "counter", or a collection,
// takeaway or delivery order.
std::optional<QString> table(const Order& order);
// "Table 4" + …: with a table, "Table " and it; "EAT IN" for the type "table"; else the order's note; else the type
// in upper case, or the source in upper case when the type is empty.
QString place(const Order& order);
// The order's note for the note box; none when empty or only a place word ("EAT IN", "TAKEAWAY", …).
std::optional<QString> orderNote(const Order& order);
bool eatIn(const Order& order);
// The creation time under the age ("09:05", local time as `format::hhmm` writes it); empty without one. A screen
// that draws many cards passes the system's zone, taken once per rebuild, which spares the clock look-up per card.
QString createdTime(const Order& order);
QString createdTime(const Order& order, const QTimeZone& zone);
// The card's title: "Table " + table, else "#" + short reference.
QString title(const Order& order);

struct Chip {
  QString text;
  Argb colour = kGrey;
  bool operator==(const Chip&) const = default;
};
// "EAT IN + TAKE AWAY" / "EAT IN" (green) / "TAKE AWAY" (amber).
Chip serviceChip(const Order& order);
// The grey place chip, for a card without a table whose place is not a plain place word; none otherwise.
std::optional<QString> placeChip(const Order& order);
// "12:30 PICKUP", hour and minute as the order carries them; none without a pickup time. The chip draws its alarm
// clock beside the text: the screens' fonts have no such character.
std::optional<QString> pickupChip(const Order& order);

// Whether a line is for the station (trimmed, any letter case); every line is on a display without one. The test
// of `Order.linesFor`, without copying the lines.
bool isLineFor(const OrderItem& item, const QString& station);

// The order's removed lines for this station (station empty, or equal ignoring case); all on a display without one.
QList<RemovedLine> removedHere(const Order& order, const QString& station);
// "−2× Chips  (customer changed mind)".
QStringList removedRows(const QList<RemovedLine>& removed);

// Which chosen options the pass leaves out (`kitchen_summary::quietOnThePass` over one menu), each answer kept
// for the life of the menu: a rebuild asks the same few questions of every card. Holds at most 4,096 answers.
class QuietOptions {
public:
  explicit QuietOptions(QList<MenuItem> menuItems);
  bool quiet(const QString& group, const QString& value);

private:
  static constexpr qsizetype kMostRemembered = 4096;
  QList<MenuItem> menu_;
  // group → value → answer
  QHash<QString, QHash<QString, bool>> known_;
  qsizetype count_ = 0;
};

// The line's options as the pass reads them (joined with " · "): the chosen values, refusals of meal, meal-drink,
// side-pot and size questions left out; without chosen options its labels except the "✎ " ones.
QString optionsLine(const OrderItem& item, QuietOptions& quiet);
QString optionsLine(const OrderItem& item, const QList<MenuItem>& menuItems);
// The line's allergy chip: "P2 · " for a seat, then the allergens in upper case; empty without allergens.
QString lineAllergyChip(const OrderItem& item);
// "ALLERGY: NUTS, MILK".
QString allergyBanner(const QStringList& allergens);

// --- the screen ---------------------------------------------------------------------------------------------------

// The undo bar's words: "#17 marked started".
QString undoText(const Order& order, const QString& to);
// "UNDO  60s" … "UNDO  0s", from the whole seconds since the bump.
QString undoLabel(qint64 secondsSince);
// The undo lasts while less than 60 seconds have passed.
bool undoLive(qint64 secondsSince);
// "ALL (3)", "ALL", "LIVE".
QString modeLabel(bool all, int count);
// "+2 waiting"; empty when nothing waits.
QString waitingText(int shown, int onScreen);
// The menu's "Tickets on screen" step: Auto (0) → 3 → 4 → 5 → Auto.
int nextLaneSetting(int setting);
// "Tickets on screen: Auto" / "Tickets on screen: 4".
QString lanesEntry(int setting);

// --- the staff gate -----------------------------------------------------------------------------------------------

inline const QString kGateHeading = QStringLiteral("Who is on the pass?");
inline const QString kGateSubheading = QStringLiteral("Pick your name, then your PIN.");
inline const QString kGateEmptyRoster =
    QStringLiteral("No kitchen staff in the roster yet — add them in the web panel under Staff.");

// The gate opens when sign-in is not required or a member has signed in.
bool gateOpen(bool requireSignIn, const QString& signedInName);
// The first character of the name in upper case; "?" for an empty name.
QString avatarLetter(const QString& name);

}  // namespace tavrin::kds
