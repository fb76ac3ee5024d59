// The till's cash drawer: the shift kept in the preferences, its movements, the count that closes it, and the
// cash-ups that wait here until the office has them.
#include "roles/terminal/cash/cash_drawer.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "lan/lan_wait.h"

#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace tavrin::cash {

namespace {

const QString kTill = QStringLiteral("till");

struct Kind {
  CashMove kind;
  const char* name;
  const char* label;
  int sign;
};

constexpr Kind kKinds[] = {
    {CashMove::float_, "float", "Opening float", 1}, {CashMove::sale, "sale", "Cash sale", 1},
    {CashMove::payout, "payout", "Paid out", -1},      {CashMove::payin, "payin", "Paid in", 1},
    {CashMove::drop, "drop", "Safe drop", -1},        {CashMove::noSale, "noSale", "No sale", 0},
};

const Kind& kindOf(CashMove kind) {
  for (const Kind& k : kKinds)
    if (k.kind == kind) return k;
  return kKinds[3];
}

QString amountText(double amount) { return jr::floatText(amount); }

// The key the office knows a cash-up by.
QString keyOf(const Json& cashUp) {
  return jr::textOr(cashUp, {"openedAt"}) + QLatin1Char('|') + jr::textOr(cashUp, {"closedAt"});
}

}  // namespace

QString nameOf(CashMove kind) { return QString::fromLatin1(kindOf(kind).name); }
QString labelOf(CashMove kind) { return QString::fromLatin1(kindOf(kind).label); }
int signOf(CashMove kind) { return kindOf(kind).sign; }

CashMove moveNamed(const QString& name) {
  for (const Kind& k : kKinds)
    if (name == QLatin1String(k.name)) return k.kind;
  return CashMove::payin;
}

QString isoOf(const QDateTime& t) {
  return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Json CashEntry::toJson() const {
  Json out = Json::object();
  out["kind"] = jr::ss(nameOf(kind));
  out["amount"] = amount;
  out["at"] = jr::ss(isoOf(at));
  if (!reason.isEmpty()) out["reason"] = jr::ss(reason);
  if (!staff.isEmpty()) out["staff"] = jr::ss(staff);
  return out;
}

CashEntry CashEntry::fromJson(const Json& json, const QDateTime& now) {
  if (!json.is_object()) throw JsonError("a drawer movement is not a map");
  CashEntry e;
  e.kind = moveNamed(jr::textOr(json, {"kind"}));
  const double amount = jr::numberOr(json, {"amount"}, 0);
  // The kind carries the sign: an amount below nothing is no movement of this drawer.
  if (amount < 0) throw JsonError("a drawer movement's amount is below nothing");
  // A stored amount that is not a sum of money (infinite, not a number) counts as none.
  e.amount = std::isfinite(amount) ? amount : 0;
  const auto at = jr::time(json, {"at"});
  e.at = at ? at->toLocalTime() : now;
  e.reason = jr::textOr(json, {"reason"});
  e.staff = jr::textOr(json, {"staff"});
  return e;
}

// --- the drawer ----------------------------------------------------------------------------------------------------

CashDrawer::CashDrawer(Services services, CashDrawerOptions options, QObject* parent)
    : QObject(parent), s_(std::move(services)), options_(options) {
  resendTimer_.setInterval(options_.resendMs);
  connect(&resendTimer_, &QTimer::timeout, this, &CashDrawer::offerWaiting);
}

CashDrawer::~CashDrawer() {
  // Whoever waits for a round of sending is let go with the drawer.
  for (const lan::OneShot<bool>& w : std::exchange(waiters_, {})) w.give(false);
}

void CashDrawer::load() {
  if (loaded_) return;
  loaded_ = true;
  if (const Json* stored = s_.prefs.value(kSessionKey)) {
    restore(*stored);
    Q_EMIT changed();
  }
  if (unsent() > 0) resendTimer_.start();
  offerWaiting();
}

void CashDrawer::offerWaiting() {
  if (unsent() == 0) return;
  runDetached(resend(), QPointer<DevLog>(&s_.log), kTill, QStringLiteral("offering the cash-ups again"), LogLevel::warn);
}

void CashDrawer::restore(const Json& raw) {
  // Kept as a map; a text holding one (an older way of keeping it) is read the same.
  std::optional<Json> parsed;
  const Json* stored = &raw;
  if (raw.is_string()) {
    parsed = jr::parse(raw.get_ref<const std::string&>());
    stored = parsed ? &*parsed : nullptr;
  }
  if (!stored || !stored->is_object()) {
    if (!raw.is_null())
      s_.log.add(kTill, QStringLiteral("the kept drawer session could not be read"), std::nullopt, LogLevel::warn);
    return;
  }
  open_ = stored->contains("open") && (*stored)["open"].is_boolean() && (*stored)["open"].get<bool>();
  openedAt_ = jr::time(*stored, {"openedAt"});
  if (openedAt_) openedAt_ = openedAt_->toLocalTime();
  openedBy_ = jr::textOr(*stored, {"openedBy"});
  entries_.clear();
  stored_ = std::make_shared<Json>(Json::array());
  const QDateTime now = s_.clock.now();
  int unreadable = 0;
  const Json* list = stored->contains("entries") ? &(*stored)["entries"] : nullptr;
  if (list && list->is_array()) {
    for (const Json& e : *list) {
      try {
        CashEntry entry = CashEntry::fromJson(e, now);
        stored_->push_back(entry.toJson());
        entries_.push_back(std::move(entry));
      } catch (const std::exception&) {
        ++unreadable;  // the others are kept
      }
    }
  } else if (list && !list->is_null()) {
    ++unreadable;
  }
  if (unreadable > 0)
    s_.log.add(kTill, QStringLiteral("drawer movements that could not be read were left out"),
               QString::number(unreadable), LogLevel::warn);
}

namespace {
// A large value let go on a worker, so that freeing it never holds the screen.
void dropOnWorker(std::shared_ptr<Json> value) {
  if (value) (void)QtConcurrent::run([value = std::move(value)]() mutable { value.reset(); });
}
}  // namespace

void CashDrawer::store(const CashEntry& entry, bool fresh) {
  std::shared_ptr<Json> before;
  if (fresh) {
    before = std::exchange(stored_, std::make_shared<Json>(Json::array()));
  } else if (s_.prefs.writing()) {
    // The writer may be reading the array the preferences hold: the entry goes into a copy.
    before = stored_;
    stored_ = std::make_shared<Json>(*before);
  }
  stored_->push_back(entry.toJson());
  save();
  dropOnWorker(std::move(before));
}

void CashDrawer::save() {
  // Member by member: the entries are shared with the preferences, not copied.
  Preferences::Members stored;
  stored.emplace_back("open", std::make_shared<const Json>(open_));
  stored.emplace_back("openedAt", std::make_shared<const Json>(openedAt_ ? Json(jr::ss(isoOf(*openedAt_))) : Json(nullptr)));
  stored.emplace_back("openedBy", std::make_shared<const Json>(jr::ss(openedBy_)));
  stored.emplace_back("entries", std::shared_ptr<const Json>(stored_));
  s_.prefs.setMembers(kSessionKey, std::move(stored));
}

QCoro::Task<> CashDrawer::onDisk() {
  // The preferences outlive the drawer.
  Preferences& prefs = s_.prefs;
  co_await prefs.written();
}

void CashDrawer::log(const QString& message, const QString& detail, bool warn) {
  s_.log.add(kTill, message, detail.isEmpty() ? std::nullopt : std::optional<QString>(detail),
             warn ? LogLevel::warn : LogLevel::info);
}

QCoro::Task<> CashDrawer::open(QString by, double floatAmount) {
  load();
  if (open_) co_return;
  const QDateTime now = s_.clock.now();
  open_ = true;
  openedAt_ = now;
  openedBy_ = by;
  entries_.clear();
  CashEntry e{CashMove::float_, floatAmount, now, QString(), by};
  entries_.push_back(e);
  log(QStringLiteral("drawer opened with a float"), amountText(floatAmount) + QStringLiteral(" by ") + by);
  store(e, true);
  Q_EMIT changed();
  co_await onDisk();
}

QCoro::Task<> CashDrawer::record(CashMove kind, double amount, QString reason, QString staff) {
  load();
  if (!open_ || kind == CashMove::float_) co_return;
  if (kind != CashMove::noSale && !(amount > 0.004)) co_return;
  // An amount that is no sum of money is never recorded.
  if (kind != CashMove::noSale && !std::isfinite(amount)) co_return;
  CashEntry e{kind, kind == CashMove::noSale ? 0.0 : amount, s_.clock.now(), reason, staff};
  entries_.push_back(e);
  if (kind != CashMove::sale) {
    QStringList detail;
    if (!staff.isEmpty()) detail << staff;
    if (!reason.isEmpty()) detail << reason;
    log(labelOf(kind).toLower() + QStringLiteral(" — ") + amountText(amount), detail.join(QStringLiteral(" · ")));
  }
  store(e);
  Q_EMIT changed();
  co_await onDisk();
}

QCoro::Task<> CashDrawer::takeSale(double change, double given) {
  const double amount = given - change;
  if (amount > 0.004) co_await record(CashMove::sale, amount);
}

void CashDrawer::recordSale(double change, double cash) {
  runDetached(takeSale(change, cash), QPointer<DevLog>(&s_.log), kTill, QStringLiteral("recording a cash sale"),
              LogLevel::warn);
}

double CashDrawer::sum(CashMove kind) const {
  double total = 0.0;
  for (const CashEntry& e : entries_)
    if (e.kind == kind) total += e.amount;
  return total;
}

int CashDrawer::noSales() const {
  int n = 0;
  for (const CashEntry& e : entries_)
    if (e.kind == CashMove::noSale) ++n;
  return n;
}

double CashDrawer::expected() const {
  double total = 0.0;
  for (const CashEntry& e : entries_) total += e.signedAmount();
  return total;
}

std::vector<CashEntry> CashDrawer::entries() const { return {entries_.rbegin(), entries_.rend()}; }

Json CashDrawer::reading() const {
  Json out = Json::object();
  out["openedAt"] = openedAt_ ? Json(jr::ss(isoOf(*openedAt_))) : Json(nullptr);
  out["openedBy"] = jr::ss(openedBy_);
  out["at"] = jr::ss(isoOf(s_.clock.now()));
  out["float"] = floatAmount();
  out["sales"] = sales();
  out["paidIn"] = paidIn();
  out["paidOut"] = paidOut();
  out["drops"] = drops();
  out["noSales"] = noSales();
  out["expected"] = expected();
  out["entries"] = entriesJson();
  return out;
}

Json CashDrawer::unsentList() const {
  const Json* list = s_.prefs.value(kUnsentKey);
  return list && list->is_array() ? *list : Json::array();
}

int CashDrawer::unsent() const {
  const Json* list = s_.prefs.value(kUnsentKey);
  return list && list->is_array() ? int(list->size()) : 0;
}

Json CashDrawer::closeShift(double counted, const QString& note, const QString& by) {
  // A drawer that is not open has no shift to count: nothing is logged, kept or sent.
  if (!open_) throw NoShiftOpen();
  const double expect = expected();
  const double variance = counted - expect;
  Json cashUp = Json::object();
  cashUp["openedAt"] = openedAt_ ? Json(jr::ss(isoOf(*openedAt_))) : Json(nullptr);
  cashUp["openedBy"] = jr::ss(openedBy_);
  cashUp["closedAt"] = jr::ss(isoOf(s_.clock.now()));
  cashUp["closedBy"] = jr::ss(by);
  cashUp["float"] = floatAmount();
  cashUp["sales"] = sales();
  cashUp["paidIn"] = paidIn();
  cashUp["paidOut"] = paidOut();
  cashUp["drops"] = drops();
  cashUp["noSales"] = noSales();
  cashUp["expected"] = expect;
  cashUp["counted"] = counted;
  cashUp["variance"] = variance;
  if (!note.isEmpty()) cashUp["note"] = jr::ss(note);
  cashUp["entries"] = entriesJson();

  const bool off = std::abs(variance) >= 0.005;
  const QString verdict = !off ? QStringLiteral("spot on") : variance > 0 ? QStringLiteral("over") : QStringLiteral("short");
  log(QStringLiteral("drawer counted — ") + verdict,
      QStringLiteral("expected ") + amountText(expect) + QStringLiteral(", counted ") + amountText(counted) +
          QStringLiteral(", by ") + by,
      off);

  // The shift reads closed at once; its cash-up waits here, written in the same go as the cleared shift.
  open_ = false;
  openedAt_.reset();
  openedBy_.clear();
  entries_.clear();
  std::shared_ptr<Json> before = std::exchange(stored_, std::make_shared<Json>(Json::array()));
  Json waiting = unsentList();
  waiting.push_back(cashUp);
  s_.prefs.setJson(kUnsentKey, std::move(waiting));
  save();
  dropOnWorker(std::move(before));
  Q_EMIT changed();
  Q_EMIT unsentChanged();
  return cashUp;
}

QCoro::Task<Json> CashDrawer::close(double counted, QString note, QString by) {
  load();
  Json cashUp = closeShift(counted, note, by);
  // The cash-up is the caller's even when the drawer goes meanwhile: the close itself is on disk. Only sending it
  // on waits for the drawer.
  try {
    co_await sendClosed();
  } catch (const OwnerGone&) {
  }
  co_return cashUp;
}

QCoro::Task<> CashDrawer::sendClosed() {
  co_await scope_(onDisk());
  resendTimer_.start();
  co_await scope_(resend());
}

QCoro::Task<> CashDrawer::resend() {
  if (sending_) {
    // One round at a time: this one runs once more after, and the caller waits for it.
    sendAgain_ = true;
    lan::OneShot<bool> done;
    waiters_.push_back(done);
    co_await done.wait(24 * 3600 * 1000);
    co_return;
  }
  co_await scope_(sendRound());
}

QCoro::Task<> CashDrawer::sendRound() {
  if (!s_.upload) co_return;
  sending_ = true;
  bool reached = true;
  do {
    sendAgain_ = false;
    QStringList refused;  // this pass's refusals: the next one waiting is tried
    while (true) {
      const Json waiting = unsentList();
      const Json* next = nullptr;
      for (const Json& c : waiting)
        if (!refused.contains(keyOf(c))) {
          next = &c;
          break;
        }
      if (!next) break;
      const Json cashUp = *next;
      const QString key = keyOf(cashUp);
      Kept<void> sent = co_await scope_(keepingFailure(s_.upload(cashUp)));
      if (sent.failed()) {
        s_.log.addLimited(kTill, QStringLiteral("the cash-up did not reach the office yet"),
                        sent.text() + QStringLiteral(" — it is saved here"), LogLevel::warn);
        if (sent.failedWith<CashUpRefused>()) {
          refused << key;
          continue;
        }
        reached = false;
        break;
      }
      // Taken: dropped from the waiting ones (found again by its key; the list may have grown meanwhile).
      Json left = Json::array();
      bool dropped = false;
      for (const Json& c : unsentList()) {
        if (!dropped && keyOf(c) == key) {
          dropped = true;
          continue;
        }
        left.push_back(c);
      }
      s_.prefs.setJson(kUnsentKey, std::move(left));
      Q_EMIT unsentChanged();
    }
  } while (reached && sendAgain_);
  sending_ = false;
  if (unsent() == 0) resendTimer_.stop();
  for (const lan::OneShot<bool>& w : std::exchange(waiters_, {})) w.give(true);
}

}  // namespace tavrin::cash
