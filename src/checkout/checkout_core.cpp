/*
 * Holds the state and small services that the parts of one checkout share, and adapts the device
 * session to what the checkout needs. Construction takes the inputs and services, copies the
 * device's values and builds the bill from them. Notices, redraws and closing pass through `alive`
 * to the owning state and do nothing once the checkout has gone, while logging still works.
 * References and stamps made here become part of the ids of pending and hub payments, so they must
 * not repeat.
 */
#include "checkout/checkout_core.h"

#include "core/domain/brand.h"
#include "core/domain/format.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "payments/hub_takings.h"
#include "checkout/checkout_rules.h"
#include "checkout/checkout_state.h"
#include "services/menu_repo.h"
#include "session/device_session.h"

namespace tavrin::checkout {

namespace {

// Uses the device values copied at opening, so the VAT terms of the bill do not move if the
// profile is refreshed during the checkout.
Bill makeBill(const CheckoutInputs& in, const CheckoutServices& sv, const DeviceFields& f) {
  BillTerms terms;
  terms.paidBefore = in.paidBefore;
  terms.serviceWaived = in.serviceWaived;
  terms.paidPlatesAmount = in.paidPlatesAmount;
  terms.allowSplitOut = in.allowSplitOut;
  terms.vatRegistered = f.vatRegistered;
  terms.vatRate = f.vatRate;
  return Bill(in.lines, terms, sv.categoryNames);
}

}  // namespace

// Members are set up in the order the class declares them. `device` reads `sv`, and `bill` reads
// `in`, `sv` and `device`, so these must stay declared before it. The parameters have been moved
// from by then, hence the use of the members.
CheckoutCore::CheckoutCore(CheckoutInputs inputs, CheckoutServices services, CheckoutAsker& asker,
                           CheckoutState& owner)
    : in(std::move(inputs)),
      sv(std::move(services)),
      ask(asker),
      state(owner),
      device(sv.device.fields()),
      bill(makeBill(in, sv, device)) {}

std::int64_t uniqueStamp(std::int64_t now, StampScale scale) {
  // Two stamps of one process on one scale never repeat, also when the clock reads the same twice.
  static std::int64_t lastMillis = 0;
  static std::int64_t lastMicros = 0;
  // A reference, so that the assignment below updates the counter of the chosen scale.
  std::int64_t& last = scale == StampScale::millis ? lastMillis : lastMicros;
  // With a last stamp of 1000, a reading of 1000 gives 1001, and a clock set back to 990 then
  // gives 1002. A stamp can therefore run slightly ahead of the clock.
  last = std::max(now, last + 1);
  return last;
}

// Cached because ids built from it at different moments must share one prefix.
const QString& CheckoutCore::saleRef() const {
  if (!saleRef_) saleRef_ = saleRefFor(in.orderIds, uniqueStamp(sv.clock.nowMicros(), StampScale::micros));
  return *saleRef_;
}

QString CheckoutCore::m(double amount) const { return format::money(amount, in.currency); }

void CheckoutCore::say(const QString& text, bool error, bool longer) {
  if (!*alive) return;
  state.sayNotice(text, error, longer);
}

void CheckoutCore::changed() {
  if (*alive) state.emitChanged();
}

void CheckoutCore::log(const QString& message, std::optional<QString> detail, int level, const QString& channel) {
  sv.log.add(channel, message, std::move(detail), static_cast<LogLevel>(level));
}

void CheckoutCore::close(std::optional<CheckoutResult> r) {
  if (!*alive) return;
  // Stored before the signal, so whoever handles the closing can already read it. A second close
  // after `alive` is cleared changes nothing.
  result = std::move(r);
  state.emitClosed();
}

void CheckoutCore::spawn(QCoro::Task<> task, const QString& what) {
  runDetached(std::move(task), QPointer<DevLog>(&sv.log), QStringLiteral("till"), what);
}

bool CheckoutCore::hubUp() const { return sv.hub.connected(); }

QString CheckoutCore::utcNow() const {
  // The format has no zone, so the "Z" is added by hand and is true only because of `toUTC()`:
  // 18:30 at +01:00 is written as 17:30 with "Z".
  return sv.clock.now().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

void CheckoutCore::addPaymentTail(Json& payment, const QString& table) const {
  payment["label"] = jr::ss(in.title);
  payment["table"] = jr::ss(table);
  // "session" and "orders" are left out when there is nothing to name, while "staff" is written
  // even when nobody is set.
  if (in.tabId && !in.tabId->isEmpty()) payment["session"] = jr::ss(*in.tabId);
  payment["staff"] = jr::ss(in.servedBy.value_or(QString()));
  if (!in.orderIds.isEmpty()) {
    Json orders = Json::array();
    for (const QString& o : in.orderIds) orders.push_back(jr::ss(o));
    payment["orders"] = std::move(orders);
  }
}

// --- the device session ----------------------------------------------------------------------------------------------

const DeviceFields& SessionCheckoutDevice::fields() const { return session_.fields(); }
void SessionCheckoutDevice::chooseTerminal(const QString& id) { session_.settings().chooseTerminal(id); }
QString SessionCheckoutDevice::writeBase() const { return session_.config().writeBase(); }
QString SessionCheckoutDevice::apiBase() const { return session_.config().apiBase(); }
QString SessionCheckoutDevice::cloudBase() const { return session_.config().cloudBase(); }
HttpHeaders SessionCheckoutDevice::headers() const { return session_.headers(); }
QCoro::Task<> SessionCheckoutDevice::refreshProfile() { co_await session_.refreshMaster(); }
QString SessionCheckoutDevice::nameOnPaper() const { return brand_.onPaper(); }

// Finds the menu item by name, then its category, and collects the names a rule may match.
// Example: "Lager" in "Draught", whose parent "Beer" is in group "Drinks", gives "draught", "beer"
// and "drinks". An unknown item or category gives an empty set.
QSet<QString> menuCategoryNames(const MenuRepo& menu, const QString& lineName) {
  const QString wanted = lineName.trimmed().toLower();
  const MenuItem* item = nullptr;
  for (const MenuItem& i : menu.items())
    if (i.name.trimmed().toLower() == wanted) {
      // The first item with the name wins, whatever category a later namesake is in.
      item = &i;
      break;
    }
  if (!item) return {};
  const Category* category = nullptr;
  for (const Category& c : menu.categories())
    if (c.id == item->categoryId) {
      category = &c;
      break;
    }
  if (!category) return {};
  const Category* parent = nullptr;
  // Only one level up is followed; a parent's own parent adds nothing.
  if (!category->parent.isEmpty())
    for (const Category& c : menu.categories())
      if (c.id == category->parent) {
        parent = &c;
        break;
      }
  // The names are in lower case, so they must be compared with lower-case text.
  QSet<QString> names{category->name.toLower()};
  if (parent) {
    names.insert(parent->name.toLower());
    if (!parent->group.isEmpty()) names.insert(parent->group.toLower());
  }
  if (!category->group.isEmpty()) names.insert(category->group.toLower());
  return names;
}

}  // namespace tavrin::checkout
