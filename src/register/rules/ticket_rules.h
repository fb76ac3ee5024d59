#pragma once
// The ticket's arithmetic and words: its signature (which decides when a draft is kept again), the pickup moment,
// the change of serve mode, the amounts of the ticket panel (sub-total, service, VAT, total), the keys of its
// action area, the grouping of a table round by person, the lines handed to the checkout, the parked tickets'
// rows and the left-over lines' question, the allergies in force, and the bounds on what a line may hold.

#include "tables/domain/pos_line.h"
#include "tables/domain/table_values.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <optional>

namespace tavrin::reg {

// A line holds at most this many; a person number is at most this.
inline constexpr int kMaxQty = 999;
inline constexpr int kMaxSeat = 99;

// (x × 100 rounded half away from zero) ÷ 100; not-a-number counts as 0.
double round2(double x);

// One piece per line, "<item id>x<qty>@<line total with two decimals>", joined with "|"; "" for no lines.
QString cartSig(const QList<PosLine>& lines);
// The sum of unit price × quantity, unrounded.
double cartTotal(const QList<PosLine>& lines);
// The sum of the quantities.
int itemCount(const QList<PosLine>& lines);

// Today at the chosen time, or the same time tomorrow when that is more than 300 s past; none without a time.
std::optional<QDateTime> pickupAt(const std::optional<QTime>& time, const QDateTime& now);

// Every line in the given serve mode, in place and in order (item, quantity, options, removals, seat, extras, note
// and the line's own allergies kept).
QList<PosLine> reprice(const QList<PosLine>& lines, bool eatIn);

// Lines as the register takes them from a draft or a parked ticket: quantities within 1..kMaxQty, seats within
// 0..kMaxSeat.
QList<PosLine> bounded(QList<PosLine> lines);

// --- the ticket panel's amounts --------------------------------------------------------------------------------------

struct TicketTerms {
  bool tableMode = false;
  bool serviceOn = true;
  bool eatIn = false;
  double serviceRate = 0;          // percent
  QStringList serviceDoors{};      // "dine-in", "collection", ...
  bool vatRegistered = false;
  double vatRate = 20;             // percent
};

struct TicketTotals {
  double total = 0;    // the lines, unrounded
  double service = 0;  // on the ticket
  double vat = 0;      // contained in the total
  double ticketTotal = 0;
  bool serviceRow = false;  // a service charge rate is set (the row shows, struck through when service is off)
  bool vatRow = false;
};

// Service: 0 at a table, with service off, or when the doors do not hold the ticket's door; else round2 of the
// eat-in lines' total × rate. VAT: round2(T − T ÷ (1 + r ÷ 100)) of the total with service, when registered.
TicketTotals ticketTotals(const QList<PosLine>& lines, const TicketTerms& terms);

// --- the ticket panel's keys ------------------------------------------------------------------------------------

enum class PanelForm { orderOnly, table, counter };
enum class MainAction { sendEatIn, sendTakeaway, sendToTable, charge };

struct PanelInputs {
  bool hasLines = false;
  bool busy = false;
  bool orderOnly = false;
  bool tableMode = false;
  bool eatIn = false;
  std::optional<QString> addingToRef{};
  QString sum{};                  // the lines' total as money text
  bool tableService = true;
  bool payBeforeKitchen = false;
  bool invoiceOffered = true;     // the invoice setting is not "off"
};

struct PanelKeys {
  PanelForm form = PanelForm::counter;
  QString mainText;
  MainAction mainAction = MainAction::charge;
  bool mainEnabled = false;
  bool saveShown = true;
  bool saveEnabled = false;
  bool sendKitchenEnabled = false;    // counter only
  MainAction sendKitchenAction = MainAction::sendTakeaway;
  bool invoiceShown = false;          // counter only
  bool invoiceEnabled = false;
  bool quickEnabled = false;          // counter only
};

// Whether a counter ticket goes to the kitchen unpaid (its main key reads "ORDER").
bool goesUnpaid(bool eatIn, bool tableService, bool payBeforeKitchen);
PanelKeys panelKeys(const PanelInputs& in);

// The eat-in serve button's label.
QString eatInLabel(bool tableMode, bool eatIn, const std::optional<QString>& eatInTableNumber);

// --- grouping a round by person ----------------------------------------------------------------------------------

struct LineGroup {
  enum class Kind { flat, seat, togo };
  Kind kind = Kind::flat;
  int seat = 0;
  QList<int> lines{};  // indexes into the ticket, in ticket order
  int qty = 0;
  double sum = 0;
  // "TABLE", "PERSON <n>" or "TAKEAWAY"; "" for the flat list.
  QString title() const;
};

// One flat group, or one group per seat (seat 0 first) and a take-away group at a table.
QList<LineGroup> groupLines(const QList<PosLine>& lines, bool tableMode);

// --- what leaves the ticket ----------------------------------------------------------------------------------

// A parked ticket's row: "<n> item(s) · <symbol><total>" and "<label or serve> · held HH:MM[ · ⚠ allergies]".
QString heldTitle(const HeldTicket& ticket, const QString& currency);
QString heldSubtitle(const HeldTicket& ticket);

// The left-over lines' question: its sentence, the first six lines, and "…and <n> more" (empty for six or less).
QString leftOverSentence(int lines);
QStringList leftOverShown(const QList<PosLine>& lines);
QString leftOverMore(int lines);

// --- allergies ----------------------------------------------------------------------------------------------

// The allergies in force: the counter's at the counter; at a table the person's own set, or at the shared seat the
// sets of persons 1..guests followed by the shared set, each name once.
QStringList activeAllergens(bool tableMode, const QStringList& counter, int seat, int guests,
                            const std::function<QStringList(int)>& allergensOfSeat);

// Adds the name when absent, removes it when present (order of the others kept).
QStringList toggled(QStringList names, const QString& name);

}  // namespace tavrin::reg
