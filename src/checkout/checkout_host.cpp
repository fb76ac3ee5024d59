/*
 * Opens checkouts for the rest of the till and translates between C++ structs and the plain maps
 * that screens use. A call from QML goes through inputsFromMap, then open, which creates a state,
 * lists it in open_, waits for its result and has takeOff remove it; resultToMap turns the result
 * into a map again. C++ callers await open directly. The newest live entry of open_ is what
 * current() returns, so adding to or removing from the list is followed by currentChanged. The
 * free functions at the end prepare inputs and callbacks for orders and tables and record a
 * finished checkout on them.
 */
#include "checkout/checkout_host.h"

#include "checkout/checkout_core.h"
#include "checkout/checkout_rules.h"
#include "checkout/checkout_state.h"
#include "checkout/pay_together.h"
#include "ui/qml_answer.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace tavrin::checkout {

namespace {

// A missing key, text that is no number, a non-finite value or one beyond 100 times kMaxAmount all
// give 0. Negative amounts within that range pass through unchanged.
double amountIn(const QVariantMap& m, const char* key) {
  bool ok = false;
  const double v = m.value(QString::fromLatin1(key)).toDouble(&ok);
  if (!ok || !std::isfinite(v) || std::fabs(v) > kMaxAmount * 100) return 0;
  return v;
}

// Missing and null both mean "not given"; an empty string that is present stays an empty string,
// so callers can tell the two apart.
std::optional<QString> textIn(const QVariantMap& m, const char* key) {
  const QVariant v = m.value(QString::fromLatin1(key));
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

// The fraction is cut towards zero, so 2.9 gives 2 and -2.9 gives -2. The clamp comes before the
// cast because casting a double that does not fit an int is undefined.
int wholeIn(const QVariantMap& m, const char* key, int fallback) {
  bool ok = false;
  const double v = m.value(QString::fromLatin1(key)).toDouble(&ok);
  if (!ok || !std::isfinite(v)) return fallback;
  return int(std::clamp(std::trunc(v), -1e6, 1e6));
}

// Goes through JSON text, since the two libraries share no value type. Text that does not parse
// gives a null Json, not an exception.
Json jsonOf(const QVariant& v) {
  const QByteArray text = QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact);
  if (!text.isEmpty()) return jr::parse(std::string_view(text.constData(), std::size_t(text.size()))).value_or(Json());
  // A list or map that QJsonDocument cannot take whole (a plain value): through a one-element list.
  const QByteArray wrapped = QJsonDocument::fromVariant(QVariantList{v}).toJson(QJsonDocument::Compact);
  // A plain 5 arrives here as [5], and its first element is handed back.
  const std::optional<Json> j = jr::parse(std::string_view(wrapped.constData(), std::size_t(wrapped.size())));
  return j && j->is_array() && !j->empty() ? (*j)[0] : Json();
}

// The value travels inside a one-element array, so that plain numbers and strings take the same
// path as lists and maps. If the text cannot be read back, the result is an invalid QVariant.
QVariant variantOf(const Json& j) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(Json::array({j}).dump())).array().at(0).toVariant();
}

// A free function that takes its arguments by value: they live in the coroutine's frame, and the
// host is not touched after the wait, so it may be destroyed meanwhile. No result becomes an empty
// QVariant.
QCoro::Task<QVariant> openForScreens(QPointer<CheckoutHost> host, CheckoutInputs inputs) {
  if (!host) co_return QVariant();
  const std::optional<CheckoutResult> r = co_await host->open(std::move(inputs));
  if (!r) co_return QVariant();
  co_return QVariant(resultToMap(*r));
}

}  // namespace

CheckoutHost::CheckoutHost(std::function<CheckoutServices()> services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

// Open checkouts are deleted here, not left to the QObject parent, which would delete them only
// after services_, open_ and scope_ are gone. Entries already deleted are null, and deleting null
// does nothing.
CheckoutHost::~CheckoutHost() {
  for (const QPointer<CheckoutState>& s : open_) delete s.data();
}

// Searches from the newest end and skips entries whose checkout has been deleted. When one
// checkout is opened over another, the earlier one shows again once the later is taken off.
CheckoutState* CheckoutHost::current() const {
  for (int i = int(open_.size()) - 1; i >= 0; --i)
    if (open_[i]) return open_[i].data();
  return nullptr;
}

QCoro::Task<std::optional<CheckoutResult>> CheckoutHost::open(CheckoutInputs inputs) {
  auto* state = new CheckoutState(std::move(inputs), services_(), this);
  QPointer<CheckoutState> watched(state);
  // Listed before the signal, so that whoever reads current() in response already finds the new
  // checkout.
  open_.push_back(watched);
  Q_EMIT currentChanged();
  // Without a screen to draw it, nothing waits for a first frame.
  if (!qmlEngine(this)) state->shown();
  // The result is the caller's whatever becomes of the host meanwhile (money the checkout took is in it); only taking
  // the checkout off the screen waits for the host.
  std::function<void()> taken = scope_.guard([this, watched] { takeOff(watched); });
  // The host may be destroyed during this wait; from here on only the coroutine's own locals are
  // used, never a member directly.
  const std::optional<CheckoutResult> result = co_await state->result();
  taken();
  co_return result;
}

// The order matters: the entry leaves the list, the signal lets the screen move to what current()
// gives now, and only then is the state scheduled for deletion. deleteLater leaves time for code
// of the state that may still be running.
void CheckoutHost::takeOff(QPointer<CheckoutState> state) {
  open_.removeAll(state);
  Q_EMIT currentChanged();
  if (state) state->deleteLater();
}

QmlAnswer* CheckoutHost::openFor(const QVariantMap& inputs) {
  return QmlAnswer::of(qmlEngine(this), openForScreens(QPointer<CheckoutHost>(this), inputsFromMap(inputs)));
}

CheckoutInputs inputsFromMap(const QVariantMap& m) {
  CheckoutInputs in;
  for (const QVariant& v : m.value(QStringLiteral("lines")).toList()) {
    const QVariantMap l = v.toMap();
    BillLine line;
    line.eatIn = l.value(QStringLiteral("eatIn")).toBool();
    line.name = l.value(QStringLiteral("name")).toString();
    line.notes = l.value(QStringLiteral("notes")).toStringList();
    line.options = l.value(QStringLiteral("options")).toStringList();
    // A line without a readable quantity counts as one item.
    line.qty = wholeIn(l, "qty", 1);
    line.seat = wholeIn(l, "seat", 0);
    line.subtotal = amountIn(l, "subtotal");
    in.lines << line;
  }
  // The default applies only when the key is absent; a currency that is present but null becomes
  // an empty string. The same goes for startMode below.
  in.currency = m.value(QStringLiteral("currency"), QStringLiteral("GBP")).toString();
  in.paidBefore = amountIn(m, "paidBefore");
  in.title = m.value(QStringLiteral("title")).toString();
  in.startMode = m.value(QStringLiteral("startMode"), QStringLiteral("whole")).toString();
  for (const QVariant& v : m.value(QStringLiteral("earlierPayments")).toList()) {
    const QVariantMap p = v.toMap();
    EarlierPayment e;
    e.amount = amountIn(p, "amount");
    // The time stays unset when the screen gives none; the payment's amount and method are kept
    // either way.
    if (const std::optional<QString> at = textIn(p, "at")) e.at = jr::parseTime(*at);
    e.method = p.value(QStringLiteral("method")).toString();
    in.earlierPayments << e;
  }
  in.eatIn = m.value(QStringLiteral("eatIn")).toBool();
  in.serviceAllowed = m.value(QStringLiteral("serviceAllowed")).toBool();
  in.serviceWaived = amountIn(m, "serviceWaived");
  in.orderIds = m.value(QStringLiteral("orderIds")).toStringList();
  in.tabId = textIn(m, "tabId");
  in.presetTender = textIn(m, "presetTender");
  in.orderNumber = textIn(m, "orderNumber");
  in.servedBy = textIn(m, "servedBy");
  in.tableNumber = textIn(m, "tableNumber");
  if (const std::optional<QString> at = textIn(m, "openedAt")) in.openedAt = jr::parseTime(*at);
  in.tendered = amountIn(m, "tendered");
  in.tip = amountIn(m, "tip");
  in.splitDiscount = amountIn(m, "splitDiscount");
  in.splitDiscountReason = textIn(m, "splitDiscountReason");
  if (m.contains(QStringLiteral("tableDiscount")) && !m.value(QStringLiteral("tableDiscount")).isNull())
    in.tableDiscount = jsonOf(m.value(QStringLiteral("tableDiscount")));
  in.allowSplitOut = m.value(QStringLiteral("allowSplitOut")).toBool();
  // Whatever the screen sends, paidPlates ends up an array: missing, null or of another shape
  // becomes an empty one.
  if (m.contains(QStringLiteral("paidPlates"))) in.paidPlates = jsonOf(m.value(QStringLiteral("paidPlates")));
  if (!in.paidPlates.is_array()) in.paidPlates = Json::array();
  in.paidPlatesAmount = amountIn(m, "paidPlatesAmount");
  return in;
}

// The payments in `taken` and the sum in `tipWithShares` are not put in the map, so
// tableSettlementOf has to be given the struct itself.
QVariantMap resultToMap(const CheckoutResult& r) {
  // An unset text becomes an invalid QVariant, which keeps it distinct from an empty string.
  auto opt = [](const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); };
  QVariantMap m;
  m[QStringLiteral("method")] = r.method;
  m[QStringLiteral("service")] = r.service;
  m[QStringLiteral("orderType")] = r.orderType;
  m[QStringLiteral("tableNumber")] = opt(r.tableNumber);
  m[QStringLiteral("discount")] = r.discount;
  m[QStringLiteral("tip")] = r.tip;
  m[QStringLiteral("discountReason")] = opt(r.discountReason);
  m[QStringLiteral("partial")] = r.partial;
  m[QStringLiteral("partAmount")] = r.partAmount;
  m[QStringLiteral("person")] = r.person ? QVariant(*r.person) : QVariant();
  m[QStringLiteral("providerRef")] = opt(r.providerRef);
  m[QStringLiteral("cashTaken")] = r.cashTaken;
  m[QStringLiteral("change")] = r.change;
  QVariantList slips;
  for (const CardSlip& s : r.cardSlips)
    slips << QVariantMap{{"aid", s.aid},     {"amount", s.amount}, {"authCode", s.authCode}, {"brand", s.brand},
                         {"entry", s.entry}, {"last4", s.last4},   {"reference", s.reference}, {"tvr", s.tvr}};
  m[QStringLiteral("cardSlips")] = slips;
  m[QStringLiteral("printReceipt")] = r.printReceipt;
  m[QStringLiteral("saleRef")] = r.saleRef;
  QVariantList papers;
  for (const CheckoutPaper& p : r.papers)
    papers << QVariantMap{{"kind", p.kind},     {"method", p.method}, {"amount", p.amount},
                          {"label", p.label},   {"service", p.service}, {"discount", p.discount},
                          {"change", p.change}, {"printed", p.printed}};
  m[QStringLiteral("papers")] = papers;
  m[QStringLiteral("splitPlates")] = r.splitPlates ? variantOf(*r.splitPlates) : QVariant();
  m[QStringLiteral("splitTender")] = opt(r.splitTender);
  m[QStringLiteral("splitTendered")] = r.splitTendered;
  m[QStringLiteral("splitTip")] = r.splitTip;
  m[QStringLiteral("splitDiscount")] = r.splitDiscount;
  m[QStringLiteral("tableDiscountLeft")] = r.tableDiscountLeft ? variantOf(*r.tableDiscountLeft) : QVariant();
  m[QStringLiteral("splitDiscountReason")] = opt(r.splitDiscountReason);
  m[QStringLiteral("splitServiceOff")] = r.splitServiceOff;
  return m;
}

CheckoutInputs inputsForOrders(const QList<Order>& orders, const Order& chosen, bool eatIn) {
  CheckoutInputs in;
  in.lines = pay_together::billLinesOf(orders);
  in.title = pay_together::billTitleOf(orders);
  in.orderIds = pay_together::orderIdsOf(orders);
  // With no orders the number stays unset, because first() must not be called on an empty list.
  if (!orders.isEmpty()) in.orderNumber = orders.first().orderNumber;
  in.serviceAllowed = true;
  in.currency = chosen.currency;
  in.eatIn = eatIn;
  return in;
}

QCoro::Task<> settleOrdersPaid(QList<Order> orders, CheckoutResult result, bool chosenIsDelivery, bool shelf,
                               SettleOrder settle) {
  // Both splits are made over the whole list before anything is recorded, and are matched to the
  // orders by position.
  const QList<double> discounts = pay_together::shareOver(orders, result.discount);
  const QList<double> services = pay_together::shareOver(orders, result.service);
  const bool card = result.method == QLatin1String("card");
  QString method = QStringLiteral("cash");
  // A card payment is "card_at_door" only for a delivery that is not on the shelf; a shelf order
  // paid by card is "card_online" even when chosenIsDelivery is set.
  if (card) method = !shelf && chosenIsDelivery ? QStringLiteral("card_at_door") : QStringLiteral("card_online");
  // Orders are recorded one after another. If one settle throws, the loop ends there: the orders
  // before it stay recorded and those after it are not attempted. value(i) gives 0 where a split
  // has no entry.
  for (int i = 0; i < orders.size(); ++i)
    co_await settle(orders[i], method, result.discountReason, discounts.value(i), services.value(i));
}

QString ordersPaidNotice(const QList<Order>& orders) {
  QStringList refs;
  for (const Order& o : orders) refs << QStringLiteral("#") + o.shortRef();
  return refs.join(QStringLiteral(" + ")) + QStringLiteral(" paid");
}

// The callback holds the table store by reference, so the store must outlive every checkout given
// it; the tab is copied. A person's number is passed on as text, and a share without a person as
// none.
CheckoutInputs::OnShare tableShareWriter(CheckoutTables& tables, TableRef tab) {
  return [&tables, tab](CheckoutInputs::Share s) {
    const std::optional<QString> person = s.person ? std::optional<QString>(QString::number(*s.person)) : std::nullopt;
    return tables.payPartial(tab, s.method, person, s.amount, s.serviceShare, s.inRoomBook, s.serviceWaived, s.tip);
  };
}

// Service and discount are taken for the whole bill, while method and tip concern just what the
// table has not been told yet.
TableSettlement tableSettlementOf(const CheckoutResult& r) {
  TableSettlement t;
  // The payment that settled the bill is the last one taken; the shares before it went to the table as taken.
  t.method = r.taken.isEmpty() ? r.method : r.taken.back().method;
  t.service = r.service;
  t.discount = r.discount;
  t.discountReason = r.discountReason;
  // With 5.00 of tips in all and 3.00 already sent with shares, 2.00 is left to record. The floor
  // at 0 keeps a rounding difference from becoming a negative tip.
  t.tip = std::max(r.tip - r.tipWithShares, 0.0);
  return t;
}

// As with the share writer, the store is held by reference and must outlive the callback. An unset
// map is passed on as it is.
CheckoutInputs::OnKeepDiscount tableDiscountKeeper(CheckoutTables& tables, TableRef tab) {
  return [&tables, tab](std::optional<Json> map) { return tables.setTableDiscount(tab, std::move(map)); };
}

}  // namespace tavrin::checkout
