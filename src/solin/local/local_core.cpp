// The helpers that the stand-alone shop's route handlers share: the shop's name and pictures, the trading day,
// orders and their payments, card-terminal sessions and table sittings.

#include "solin/local/local_core.h"

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "solin/local/dojo_local.h"
#include "solin/local/shop_db.h"

#include <QTimer>
#include <QUrlQuery>
#include <algorithm>

namespace tavrin::local {

namespace {

const QString kOrders = QStringLiteral("orders");
const QString kSessions = QStringLiteral("tablesessions");
const QString kAttempts = QStringLiteral("card_attempts");

}  // namespace

// Hands the end-of-day backup to the event loop, so the request that closed the day gets its
// answer without waiting. Does nothing when no `dayClosed` service was supplied.
void Core::dayClosed() {
  if (!services_.dayClosed) return;
  // A weak pointer, so a waiting timer does not keep the `Core` alive; if it has gone by the time
  // the timer fires, the backup is skipped.
  std::weak_ptr<Core> weak = weak_from_this();
  // After the answer: on the next turn of the event loop.
  QTimer::singleShot(0, this, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Nothing may escape from here: this runs from the event loop, where no caller is left to
    // catch an exception. A failure becomes a warning in the log.
    try {
      self->services_.dayClosed();
    } catch (const std::exception& e) {
      self->log().add(QStringLiteral("solin"), QStringLiteral("the backup at the end of the day did not start"),
                      QString::fromUtf8(e.what()), LogLevel::warn);
    } catch (...) {
      self->log().add(QStringLiteral("solin"), QStringLiteral("the backup at the end of the day did not start"),
                      QStringLiteral("unknown failure"), LogLevel::warn);
    }
  });
}

// --- the shop ----------------------------------------------------------------------------------------------------

QDateTime Core::now() const { return clock().now().toLocalTime(); }

QString Core::isoOf(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

// UTC with a fixed number of digits, so that stamps made here sort as plain text in the order of
// time.
QString Core::iso() const { return QDateTime::fromMSecsSinceEpoch(clock().nowMs(), Qt::UTC).toString(Qt::ISODateWithMs); }

// A missing service and one that throws look the same to callers: no account. That is why
// `shopName` falls back to the stored name and `zettle` answers false instead of failing the
// request.
std::optional<SolinAccount> Core::account() const {
  if (!services_.account) return std::nullopt;
  try {
    return services_.account();
  } catch (...) {
    return std::nullopt;
  }
}

// The account's business name wins and is copied into the store, so the shop keeps its name when
// the account cannot be read later. The store is written only when the name differs.
QString Core::shopName() {
  if (auto a = account()) {
    const QString name = a->businessName.trimmed();
    if (!name.isEmpty()) {
      if (db().meta(QStringLiteral("shopName")) != name) db().setMeta(QStringLiteral("shopName"), name);
      return name;
    }
  }
  const QString stored = db().meta(QStringLiteral("shopName")).value_or(QString()).trimmed();
  return stored.isEmpty() ? QStringLiteral("My shop") : stored;
}

QString Core::subdomain() { return db().meta(QStringLiteral("subdomain")).value_or(QStringLiteral("solin-shop")); }

QString Core::pictureBase() const { return services_.pictureBase ? services_.pictureBase() : QString(); }

// Only references starting with "solinimg/" get the base put in front; other text passes through
// as it is, and null stays null. With no base the result is empty text, not a relative path that
// leads nowhere.
Json Core::urlWith(const QString& base, const Json& v) {
  if (v.is_null()) return nullptr;
  const QString t = jr::textOf(v);
  if (!t.startsWith(QLatin1String("solinimg/"))) return text(t);
  return text(base.isEmpty() ? QString() : base + QLatin1Char('/') + t);
}

// The way back from `urlWith`: strips the local host and port from a picture address, so that the
// stored reference still holds when the picture server has another port. Anything not recognised
// is returned unchanged.
Json Core::ref(const Json& v) {
  if (!v.is_string()) return v;
  const QString t = QString::fromStdString(v.get_ref<const std::string&>());
  const qsizetype own = t.indexOf(QLatin1String("/solinimg/"));
  // The host is checked too, so a "/solinimg/" path on another server keeps its full address. `own
  // + 1` drops the leading slash: ".../solinimg/a.png" is stored as "solinimg/a.png".
  if (own >= 0 && (t.startsWith(QLatin1String("http://127.0.0.1")) || t.startsWith(QLatin1String("http://localhost"))))
    return text(t.mid(own + 1));
  // A picture can also arrive wrapped in the menu image route, with the reference in its "p"
  // parameter, percent-encoded.
  if (t.contains(QLatin1String("/api/menu/img"))) {
    const QString p = QUrlQuery(QUrl(t)).queryItemValue(QStringLiteral("p"), QUrl::FullyDecoded);
    if (p.startsWith(QLatin1String("solinimg/"))) return text(p);
  }
  return v;
}

// Answers 0 both when there is no picture base and when the base names no port.
int Core::pictureServerPort() const {
  const QString base = pictureBase();
  if (base.isEmpty()) return 0;
  return std::max(0, QUrl(base).port(0));
}

bool Core::zettle() const {
  auto a = account();
  return a && a->cardProvider == QStringLiteral("zettle") && services_.zettleHere && services_.zettleHere();
}

// --- the trading day ---------------------------------------------------------------------------------------------

int Core::dayStartHour() {
  const Json branch = db().metaJson(QStringLiteral("branch"));
  const Json& v = at(branch, "tradingDayStartHour");
  if (!v.is_number()) return 4;
  // Kept within 0 to 23 because `dayStart` and `dayEndAfter` build a clock time from it: a stored
  // 27 gives 23 and -1 gives 0.
  return int(std::clamp<std::int64_t>(whole(v.get<double>()), 0, 23));
}

QDateTime Core::dayStart(const QDateTime& t, int hour) { return trading_day::dayStart(t.toLocalTime(), hour); }

// Steps the calendar date instead of adding 24 hours, so the day ends at the same hour on the
// clock. `hour` must be from 0 to 23.
QDateTime Core::dayEndAfter(const QDateTime& start, int hour) {
  return QDateTime(start.toLocalTime().date().addDays(1), QTime(hour, 0));
}

std::optional<QDateTime> Core::instant(const Json& v) {
  if (v.is_null()) return std::nullopt;
  return jr::parseTime(v.is_string() ? QString::fromStdString(v.get_ref<const std::string&>()) : jr::textOf(v));
}

std::optional<QDateTime> Core::date(const Json& v) {
  auto t = instant(v);
  if (!t) return std::nullopt;
  return t->toLocalTime();
}

// --- the menu ----------------------------------------------------------------------------------------------------

QSet<QString> Core::offItems() {
  QSet<QString> out;
  for (const Json& o : db().all(QStringLiteral("menu_overrides"))) {
    if (!isFalse(at(o, "active"))) continue;
    const QString id = s(o, "itemId");
    if (!id.isEmpty()) out.insert(id);
  }
  return out;
}

// Values are gathered in lower case, so a caller must lower-case an option value before looking it
// up here.
QSet<QString> Core::offValues() {
  QSet<QString> out;
  for (const Json& o : db().all(QStringLiteral("menu_overrides"))) {
    if (!isFalse(at(o, "active"))) continue;
    const QString v = s(o, "optionValue").toLower();
    if (!v.isEmpty()) out.insert(v);
  }
  return out;
}

// One price above zero, eat-in or takeaway, is enough for the item to count as priced.
bool Core::unpriced(const Json& item) {
  return isTrue(at(item, "needsPrice")) && n(item, "price") <= 0 && n(item, "takeawayPrice") <= 0;
}

// --- orders ------------------------------------------------------------------------------------------------------

std::optional<Json> Core::findOrder(const QString& id) {
  // Without this an empty id would go on to the field searches and could match an order whose
  // client id or number is empty.
  if (id.isEmpty()) return std::nullopt;
  if (auto doc = db().get(kOrders, id)) return doc;
  auto byClient = db().where(kOrders, QStringLiteral("clientOrderId"), id);
  if (!byClient.empty()) return std::move(byClient.back());
  auto byNumber = db().where(kOrders, QStringLiteral("orderNumber"), id);
  if (!byNumber.empty()) return std::move(byNumber.back());
  return std::nullopt;
}

// Takes the order by reference, so the caller's copy carries the new stamp as well.
void Core::saveOrder(Json& order) {
  order["updatedAt"] = isoJson();
  db().put(kOrders, order);
}

// Turns a posted line into the one that is kept, working out the subtotal here instead of taking
// the posted one. Option prices go into the subtotal but not into "unitPrice": 5.00 with options
// of 0.50 and 0.25, twice, keeps a unit price of 5.00 and a subtotal of 11.50.
Json Core::line(const Json& posted) {
  Json l = mapOf(posted);
  const Json& q = at(l, "quantity");
  const std::int64_t quantity = q.is_number() ? whole(q.get<double>()) : 1;
  // "unitPrice" is used even when it is zero; "price" steps in only when it is absent or null.
  const double unit = keepable(has(l, "unitPrice") && !at(l, "unitPrice").is_null() ? n(l, "unitPrice") : n(l, "price"));
  double options = 0;
  for (const Json& o : mapsOf(at(l, "selectedOptions"))) options += keepable(o, "price");
  l["quantity"] = quantity;
  l["unitPrice"] = unit;
  l["subtotal"] = money((unit + options) * double(quantity));
  return l;
}

// Adds up the stored subtotals, so it must run after lines are added, changed or removed. Lines of
// 20.00 with a service charge of 2.00 and a discount of 5.00 give 17.00.
void Core::recount(Json& order) {
  double sum = 0;
  for (const Json& l : mapsOf(at(order, "items"))) sum += n(l, "subtotal");
  order["totalAmount"] = money(sum + n(order, "serviceCharge") - n(order, "discountAmount"));
}

// Only builds the record; it counts once the caller has put it in the order's "payments" and saved
// the order. Optional facts are left out when empty instead of being stored blank.
Json Core::payment(const QString& method, double amount, double tip, const QString& takenBy, const Json& person,
                   const QString& cardRef) {
  Json p = Json::object();
  p["_id"] = u8(db().newId());
  p["method"] = u8(method);
  p["amount"] = money(amount);
  p["tip"] = money(tip);
  if (!takenBy.isEmpty()) p["takenBy"] = u8(takenBy);
  if (person.is_number()) p["person"] = person;
  if (!cardRef.isEmpty()) p["cardRef"] = u8(cardRef);
  p["at"] = isoJson();
  p["isSuccess"] = true;
  return p;
}

void Core::markPaid(Json& order, const QString& method) {
  order["paymentStatus"] = "paid";
  order["paymentMethod"] = u8(method);
  // The first time of payment stands when an order is marked again, though the method is replaced.
  if (at(order, "paidAt").is_null()) order["paidAt"] = isoJson();
}

// A voided payment stays in the list as a record but no longer counts towards what was paid.
bool Core::live(const Json& p) { return !isFalse(at(p, "isSuccess")) && at(p, "voidedAt").is_null(); }

// Tips are left out: only "amount" reduces the debt.
double Core::paidOf(const Json& order) {
  double sum = 0;
  for (const Json& p : mapsOf(at(order, "payments")))
    if (live(p)) sum += n(p, "amount");
  return money(sum);
}

// Can be negative when more was paid than the total. An order of 30.00 with a live payment of
// 10.00 and a voided one of 5.00 owes 20.00.
double Core::owedOf(const Json& order) { return money(n(order, "totalAmount") - paidOf(order)); }

bool Core::dead(const Json& order) {
  const QString status = s(order, "status");
  return status == QLatin1String("cancelled") || status == QLatin1String("refunded");
}

// Table names are compared without regard to case, so "a4" finds the open sitting at "A4".
std::optional<Json> Core::openSessionAt(const QString& number) {
  const QString wanted = number.toLower();
  for (Json& session : db().where(kSessions, QStringLiteral("status"), QStringLiteral("open")))
    if (s(session, "tableNumber").toLower() == wanted) return std::move(session);
  return std::nullopt;
}

// The prefix is the first four ASCII letters or digits of the subdomain, in upper case: "my-cafe"
// with serial 12 gives "MYCA-12". A shorter name gives a shorter prefix, and one with no usable
// character gives "QUEN".
QString Core::nextNumber() {
  const std::int64_t seq = db().nextSerial(QStringLiteral("orderSeq"));
  QString prefix;
  for (QChar c : subdomain()) {
    const char16_t u = c.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) prefix += c;
    if (prefix.size() == 4) break;
  }
  prefix = prefix.isEmpty() ? QStringLiteral("QUEN") : prefix.toUpper();
  return prefix + QLatin1Char('-') + QString::number(seq);
}

void Core::tieToCard(Json& row, const QString& ref, const QString& orderId) {
  // A reference found among the recorded attempts goes to Dojo even while Zettle is the chosen
  // provider, so payments begun before a switch keep their right provider.
  if (!ref.isEmpty() && zettle() && !attemptBySession(ref)) {
    row["provider"] = "zettle";
    row["providerRef"] = u8(ref);
    return;
  }
  tieToDojo(row, ref, orderId);
}

void Core::tieToDojo(Json& row, const QString& ref, const QString& orderId) {
  if (ref.isEmpty()) return;
  const std::optional<Json> attempt = attemptBySession(ref);
  // With no recorded attempt, only a "ts_" reference is taken as a Dojo session; for any other the
  // row is left untouched.
  if (!attempt && !ref.startsWith(QLatin1String("ts_"))) return;
  const Json a = attempt.value_or(Json::object());
  row["provider"] = "dojo";
  row["providerRef"] = u8(ref);
  QString terminal = s(a, "terminalId");
  // The attempt's own terminal comes first, as the shop's present terminal may not be the one that
  // took the payment.
  if (terminal.isEmpty() && dojoShop()) terminal = dojoShop()->terminalId();
  Json request = Json{{"terminal", u8(terminal)}, {"via", "solin-dojo"}};
  if (const QString intent = s(a, "intentId"); !intent.isEmpty()) request["intent"] = u8(intent);
  if (const QString auth = s(a, "auth"); !auth.isEmpty()) request["auth"] = u8(auth);
  row["request"] = std::move(request);
  const Json& receipt = at(a, "receipt");
  if (receipt.is_array() && !receipt.empty()) row["response"] = Json{{"receipt", receipt}};
  // A payment that recovery booked before its order arrived is on the order now.
  db().remove(QStringLiteral("takings"), QStringLiteral("dojo-") + ref);
  // Passing the attempt's own "at" makes `noteAttempt` add the order id to that same record.
  if (attempt) noteAttempt(Json{{"at", at(a, "at")}, {"clientOrderId", u8(orderId)}});
}

std::optional<Json> Core::attemptBySession(const QString& ref) {
  if (ref.isEmpty()) return std::nullopt;
  auto found = db().where(kAttempts, QStringLiteral("sessionId"), ref);
  if (found.empty()) return std::nullopt;
  return std::move(found.back());
}

// Merges facts into the attempt with the same "at", or starts a new one. Fields not given keep
// their values, so each stage of a session can report just what it knows. Failures are logged so
// that a lost note does not break the card payment it describes.
void Core::noteAttempt(const Json& fields) {
  try {
    const QString atRef = s(fields, "at");
    Json doc;
    if (!atRef.isEmpty()) {
      auto same = db().where(kAttempts, QStringLiteral("at"), atRef);
      if (!same.empty()) doc = std::move(same.back());
    }
    if (doc.is_null()) doc = Json{{"_id", u8(db().newId())}, {"createdAt", isoJson()}, {"deviceName", "Till"}};
    // Applied after the defaults, so a given "deviceName" or "createdAt" replaces them.
    for (const auto& [key, value] : fields.items()) doc[key] = value;
    db().put(kAttempts, doc);
  } catch (const std::exception& e) {
    log().add(QStringLiteral("solin"), QStringLiteral("a card machine session could not be noted"),
              QString::fromUtf8(e.what()), LogLevel::warn);
  }
}

// --- tables ------------------------------------------------------------------------------------------------------

std::optional<Json> Core::findSession(const QString& given) {
  const QString ref = given.trimmed();
  if (ref.isEmpty()) return std::nullopt;
  if (auto doc = db().get(kSessions, ref)) return doc;
  auto byClient = db().where(kSessions, QStringLiteral("clientSessionId"), ref);
  if (!byClient.empty()) return std::move(byClient.back());
  QString number = ref;
  // Accepts "Table 7", "table7" and "7" alike: the five letters and any spaces after them are cut
  // off.
  if (number.startsWith(QLatin1String("table"), Qt::CaseInsensitive)) {
    number = number.mid(5);
    qsizetype i = 0;
    while (i < number.size() && number.at(i).isSpace()) ++i;
    number = number.mid(i);
  }
  // An open sitting comes before older ones at the same table; only when none is open does the
  // last one stored for that number answer.
  if (auto open = openSessionAt(number)) return open;
  auto byTable = db().where(kSessions, QStringLiteral("tableNumber"), number);
  if (!byTable.empty()) return std::move(byTable.back());
  return std::nullopt;
}

std::vector<Json> Core::ordersOf(const Json& session) {
  const QString id = s(session, "_id");
  // Guards against a sitting without an id collecting orders that have an empty "sessionId".
  if (id.isEmpty()) return {};
  std::vector<Json> out = db().where(kOrders, QStringLiteral("sessionId"), id);
  // Times are compared as text, which is right only while they share one ISO format and zone. The
  // stable sort leaves orders with equal times in the order the store gave them.
  std::stable_sort(out.begin(), out.end(), [](const Json& a, const Json& b) {
    return jr::textOf(at(a, "createdAt")) < jr::textOf(at(b, "createdAt"));
  });
  return out;
}

// In the answer "totalAmount" means what is still owed, not the sum of the bills. It is set on a
// copy, which should not be saved back as the sitting.
Json Core::sessionOut(const Json& session) {
  Json out = session;
  double owed = 0;
  for (const Json& o : ordersOf(session))
    if (!dead(o)) owed += std::max(0.0, owedOf(o));
  out["totalAmount"] = money(owed);
  out["paidAmount"] = money(n(session, "paidAmount"));
  out["currency"] = "GBP";
  return out;
}

}  // namespace tavrin::local
