#pragma once
// The till's cash drawer through a shift: the float counted in, every later movement of cash (cash sales, paid
// outs, paid ins, safe drops, openings without a sale), what should be in the drawer, and the count that closes the
// shift and makes the cash-up for the office.
//
// The open shift is kept under "till.cashSession" ({"open", "openedAt", "openedBy", "entries"}), so it survives a
// restart; a call that changes it completes once the change is on disk. Every operation first restores the kept
// shift, so nothing done before `load` is written over or left unwritten. A closed shift's cash-up waits in
// "till.cashUpsToSend" (written together with the cleared shift) until the office has answered it with a 2xx; the
// oldest goes first, at every start, after each close, whenever the till's session reaches the office again
// (`offerWaiting`, which the till calls then) and every `resendMs` while any wait. The office keeps a repeat once,
// so a resend never doubles a cash-up. Closing with no shift open is refused (`NoShiftOpen`).
//
// It is the checkout's cash drawer: each cash sale comes in through `recordSale(change, given)`.

#include "checkout/checkout_services.h"
#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "lan/lan_wait.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tavrin {

class Clock;
class DevLog;
class Preferences;

namespace cash {

// The kind of a movement, stored by its name ("float", "sale", "payout", "payin", "drop", "noSale"); `float_`
// because float is a word of the language.
enum class CashMove { float_, sale, payout, payin, drop, noSale };

// A kind's stored name, label ("Opening float", "Cash sale", "Paid out", "Paid in", "Safe drop", "No sale") and
// sign (+1 in, -1 out, 0 for a no-sale).
QString nameOf(CashMove kind);
QString labelOf(CashMove kind);
int signOf(CashMove kind);
// The kind of a stored name; an unknown or missing name reads as a paid in.
CashMove moveNamed(const QString& name);

// One movement, as made.
struct CashEntry {
  CashMove kind = CashMove::payin;
  double amount = 0;  // never negative; 0 for a no-sale
  QDateTime at;       // local time
  QString reason;
  QString staff;

  double signedAmount() const { return amount * signOf(kind); }
  // {"kind", "amount", "at", "reason" (when not empty), "staff" (when not empty)}.
  Json toJson() const;
  // An unknown kind reads as a paid in, a missing amount as 0, an unreadable time as `now`. Throws JsonError when the
  // entry is not a map or a field has the wrong kind.
  static CashEntry fromJson(const Json& json, const QDateTime& now);
};

// A local time as the drawer writes it: ISO 8601 to the millisecond, without a zone.
QString isoOf(const QDateTime& t);

// What the office said to a cash-up it will not take (an answer came): the next one waiting is tried all the same.
class CashUpRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Asked to close a drawer that has no shift open: nothing is counted, kept, sent or printed.
class NoShiftOpen : public std::runtime_error {
 public:
  NoShiftOpen() : std::runtime_error("No shift is open: there is nothing to count.") {}
};

struct CashDrawerOptions {
  int resendMs = 60000;  // how often cash-ups still waiting are offered again
};

class CashDrawer : public QObject, public checkout::CashDrawerLink {
  Q_OBJECT

 public:
  static constexpr const char* kSessionKey = "till.cashSession";
  static constexpr const char* kUnsentKey = "till.cashUpsToSend";

  // Sends one cash-up; completes when the office has it (a 2xx), throws otherwise (`CashUpRefused` when the office
  // answered and refused it).
  using Upload = std::function<QCoro::Task<>(Json cashUp)>;
  struct Services {
    Preferences& prefs;
    DevLog& log;
    const Clock& clock;
    Upload upload{};  // none: nothing is sent
  };

  explicit CashDrawer(Services services, CashDrawerOptions options = {}, QObject* parent = nullptr);
  ~CashDrawer() override;

  // Restores the kept shift (once; later calls do nothing) and offers the cash-ups still waiting.
  void load();
  bool loaded() const { return loaded_; }

  // Starts a shift counted in by `by` with `floatAmount`; nothing when one is open.
  QCoro::Task<> open(QString by, double floatAmount);
  // Records a movement: nothing unless a shift is open, the kind is not the float, and it is a no-sale or above
  // 0.004.
  QCoro::Task<> record(CashMove kind, double amount, QString reason = {}, QString staff = {});
  // The cash kept from a sale: `given` less `change`, recorded when above 0.004.
  QCoro::Task<> takeSale(double change, double given);
  // The checkout's call; not awaited, its failure logged.
  void recordSale(double change, double cash) override;
  // The reading of the open shift (the X report's map).
  Json reading() const;
  // Closes the shift with the count and returns the cash-up; completes once its first sending has ended (it stays
  // waiting here when the office did not take it). Throws `NoShiftOpen`, having changed nothing, when no shift is
  // open.
  QCoro::Task<Json> close(double counted, QString note, QString by);
  // Offers every cash-up still waiting, oldest first; one round at a time (a call meanwhile runs once more after).
  QCoro::Task<> resend();
  // The same, not awaited (its failure logged), when any wait: what the till calls when its session has reached
  // the office again.
  void offerWaiting();

  bool isOpen() const { return open_; }
  std::optional<QDateTime> openedAt() const { return openedAt_; }
  QString openedBy() const { return openedBy_; }
  // Newest first.
  std::vector<CashEntry> entries() const;
  double floatAmount() const { return sum(CashMove::float_); }
  double sales() const { return sum(CashMove::sale); }
  double paidIn() const { return sum(CashMove::payin); }
  double paidOut() const { return sum(CashMove::payout); }
  double drops() const { return sum(CashMove::drop); }
  int noSales() const;
  double expected() const;
  // Cash-ups the office has not taken yet.
  int unsent() const;
  // Whether a round of sending is under way (tests).
  bool sending() const { return sending_; }

 Q_SIGNALS:
  void changed();
  void unsentChanged();

 private:
  double sum(CashMove kind) const;
  void restore(const Json& stored);
  // The synchronous part of `close`: the cash-up, and the cleared shift with its cash-up waiting. Throws
  // `NoShiftOpen` when no shift is open.
  Json closeShift(double counted, const QString& note, const QString& by);
  // Writes the shift (and, when given, the waiting cash-ups in the same write).
  void save();
  QCoro::Task<> onDisk();
  // After a close: on disk, then sent on, through the scope.
  QCoro::Task<> sendClosed();
  Json entriesJson() const { return *stored_; }
  // Adds an entry to the stored array; clears it first when `fresh`.
  void store(const CashEntry& entry, bool fresh = false);
  Json unsentList() const;
  void log(const QString& message, const QString& detail, bool warn = false);
  QCoro::Task<> sendRound();

  Services s_;
  CashDrawerOptions options_;
  bool loaded_ = false;
  bool open_ = false;
  std::optional<QDateTime> openedAt_;
  QString openedBy_;
  std::vector<CashEntry> entries_;  // oldest first
  // The same, as stored: the array the preferences keep as the session's "entries". A new movement is added to it
  // in place while no write is under way (the writer then holds none of it); otherwise to a copy.
  std::shared_ptr<Json> stored_ = std::make_shared<Json>(Json::array());
  bool sending_ = false;
  bool sendAgain_ = false;
  std::vector<lan::OneShot<bool>> waiters_;  // callers waiting for the round under way
  QTimer resendTimer_;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace cash
}  // namespace tavrin
