/*
 * Stores card reader payments as one JSON array in a preference and holds no copy in memory. A
 * change loads the array through read(), edits the list, hands it back whole through save(), then
 * waits in kept() for the write. Since read() drops entries past the keeping time, the next save
 * also removes them from storage. The edit must stay ahead of the first co_await, or another
 * change could save over it.
 */
#include "payments/zettle_ledger.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

// A number field cut to whole pence; a present value that is not a number fails the whole read.
std::int64_t wholeAt(const Json& m, const char* key) {
  // A missing field counts as 0, while a fraction is cut toward zero: 1250.7 gives 1250.
  const Json* v = jr::field(m, key);
  if (!v) return 0;
  if (!v->is_number()) throw JsonError(std::string(key) + " is not a number");
  return jr::clampToInt64(std::trunc(v->get<double>()));
}

}  // namespace

namespace zettle_payment {

Json toJson(const ZettlePayment& p) {
  Json m = Json::object();
  m["ref"] = jr::ss(p.reference);
  m["amount"] = p.amountMinor;
  m["at"] = jr::ss(p.takenAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
  m["label"] = jr::ss(p.label);
  m["card"] = jr::ss(p.card);
  m["refunded"] = p.refundedMinor;
  // An empty slip is left out altogether; fromJson leaves the map empty when the key is absent, so
  // the entry reads back the same.
  if (!p.slip.isEmpty()) {
    Json slip = Json::object();
    for (auto it = p.slip.cbegin(); it != p.slip.cend(); ++it) slip[jr::ss(it.key())] = jr::ss(it.value());
    m["slip"] = std::move(slip);
  }
  return m;
}

// Returning none drops just this entry, but a throw from wholeAt passes through to read(), which
// then treats the whole stored list as unreadable.
std::optional<ZettlePayment> fromJson(const Json& m) {
  if (!m.is_object()) return std::nullopt;
  const std::optional<QDateTime> at = jr::parseTime(jr::textOr(m, {"at"}));
  const QString ref = jr::textOr(m, {"ref"});
  if (!at || ref.isEmpty()) return std::nullopt;
  ZettlePayment p;
  p.reference = ref;
  p.amountMinor = wholeAt(m, "amount");
  p.takenAt = at->toLocalTime();
  p.label = jr::textOr(m, {"label"});
  p.card = jr::textOr(m, {"card"});
  p.refundedMinor = wholeAt(m, "refunded");
  if (const Json* slip = jr::field(m, "slip"); slip && slip->is_object())
    for (auto it = slip->begin(); it != slip->end(); ++it) p.slip.insert(jr::qs(it.key()), jr::textOf(it.value()));
  return p;
}

// These keys are the stored format and must match the ones slipCard looks up. The amount is not
// among them, because slipCard derives it from the payment.
QMap<QString, QString> slipOf(const SlipCard& card) {
  return {{QStringLiteral("brand"), card.brand},   {QStringLiteral("last4"), card.last4},
          {QStringLiteral("entry"), card.entry},   {QStringLiteral("aid"), card.aid},
          {QStringLiteral("tvr"), card.tvr},       {QStringLiteral("authCode"), card.authCode},
          {QStringLiteral("reference"), card.reference}};
}

SlipCard slipCard(const ZettlePayment& p) {
  SlipCard c;
  c.aid = p.slip.value(QStringLiteral("aid"));
  c.authCode = p.slip.value(QStringLiteral("authCode"));
  c.brand = p.slip.value(QStringLiteral("brand"));
  c.entry = p.slip.value(QStringLiteral("entry"));
  c.last4 = p.slip.value(QStringLiteral("last4"));
  c.reference = p.slip.value(QStringLiteral("reference"));
  c.tvr = p.slip.value(QStringLiteral("tvr"));
  // Pence to pounds for the slip: 1250 becomes 12.5.
  c.amount = double(p.amountMinor) / 100.0;
  return c;
}

}  // namespace zettle_payment

ZettleLedger::ZettleLedger(Preferences& prefs, const Clock& clock, DevLog* log)
    : prefs_(prefs), clock_(clock), log_(log) {}

std::vector<ZettlePayment> ZettleLedger::read() {
  std::vector<ZettlePayment> out;
  const std::optional<QString> stored = prefs_.getString(kPrefsKey);
  if (!stored) return out;
  // Stays false when the text does not parse, is not an array, or holds an entry that throws; all
  // three end in the branch that sets the value aside.
  bool readable = false;
  try {
    const std::optional<Json> doc = jr::parse(stored->toStdString());
    if (doc && doc->is_array()) {
      for (const Json& e : *doc)
        if (auto p = zettle_payment::fromJson(e)) out.push_back(std::move(*p));
      readable = true;
    }
  } catch (const std::exception&) {
    out.clear();
  }
  if (!readable) {
    // Kept aside before anything is saved over it, so the office can still read what was there.
    prefs_.setString(kAsideKey, *stored);
    // With the key gone, the next read finds nothing stored and returns an empty list instead of
    // reporting the same value again.
    prefs_.remove(kPrefsKey);
    if (log_)
      log_->add(QStringLiteral("till"), QStringLiteral("The card reader's payments could not be read — kept aside"),
                QString::fromLatin1(kAsideKey), LogLevel::error);
    return {};
  }
  // The comparison below is strict, so a payment exactly 259200 seconds old is already dropped.
  const QDateTime from = clock_.now().addSecs(-kKeepSeconds);
  out.erase(std::remove_if(out.begin(), out.end(), [&](const ZettlePayment& p) { return !(p.takenAt > from); }),
            out.end());
  // Stable, so payments with equal times keep their stored order and the one record() put in front
  // stays in front.
  std::stable_sort(out.begin(), out.end(),
                   [](const ZettlePayment& a, const ZettlePayment& b) { return a.takenAt > b.takenAt; });
  return out;
}

// Replaces the whole stored array: an entry absent from the list is gone afterwards.
void ZettleLedger::save(const std::vector<ZettlePayment>& list) {
  Json array = Json::array();
  for (const ZettlePayment& p : list) array.push_back(zettle_payment::toJson(p));
  prefs_.setString(kPrefsKey, jr::qs(array.dump()));
}

QCoro::Task<> ZettleLedger::kept() {
  // The recovery of interrupted payments trusts this record: it must be on disk before the payment counts as booked.
  Preferences& prefs = prefs_;
  // Copied before the wait so that nothing after it goes through `this`; the QPointer turns null
  // if the log is destroyed meanwhile.
  QPointer<DevLog> log = log_;
  const bool written = co_await prefs.written();
  if (!written && log)
    log->add(QStringLiteral("till"), QStringLiteral("The card reader's payments could not be stored"), std::nullopt,
             LogLevel::warn);
}

QCoro::Task<std::vector<CardReaderPayment>> ZettleLedger::all() { co_return read(); }

// A repeated reference returns early, with nothing saved and no wait, so recording the same
// payment twice is harmless to the list.
QCoro::Task<> ZettleLedger::record(ZettlePayment payment) {
  std::vector<ZettlePayment> list = read();
  for (const ZettlePayment& p : list)
    if (p.reference == payment.reference) co_return;
  list.insert(list.begin(), std::move(payment));
  save(list);
  co_await kept();
}

// Amounts add up over calls: refunds of 300 and then 200 leave 500.
QCoro::Task<> ZettleLedger::markRefunded(QString ref, std::int64_t amountMinor) {
  std::vector<ZettlePayment> list = read();
  for (ZettlePayment& p : list)
    if (p.reference == ref) p.refundedMinor += amountMinor;
  save(list);
  co_await kept();
}

// Takes digits from anywhere in the masked number and keeps the last four: "VISA" with "4111 11**
// **** 1234" gives "VISA •• 1234". A blank brand or a number without digits leaves its part out,
// and with neither the label is empty.
QString ZettleLedger::cardLabel(const std::optional<QString>& brand, const std::optional<QString>& maskedPan) {
  QString digits;
  for (const QChar c : maskedPan.value_or(QString()))
    if (c.isDigit()) digits += c;
  if (digits.size() > 4) digits = digits.right(4);
  QStringList parts;
  const QString b = brand.value_or(QString());
  if (!b.trimmed().isEmpty()) parts << b;
  if (!digits.isEmpty()) parts << QStringLiteral("•• ") + digits;
  return parts.join(QLatin1Char(' '));
}

}  // namespace tavrin
