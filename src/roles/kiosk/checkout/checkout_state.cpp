/*
 * Serves the checkout page as a thin layer over the kiosk's state: the getters read basket,
 * discounts and session afresh at each call, and the rules functions turn them into lists and
 * maps. Taps go the other way, straight to the kiosk's state or its discounts, and come back to
 * the page through the forwarded changed signal. Only busy_ and the last placed order are kept
 * here. placeOrder is the one long-running path: it sets busy, picks a road by the payable amount
 * and payFirst, and ends in one signal to the page, or in none when it stops early or its owner
 * has gone.
 */
#include "roles/kiosk/checkout/checkout_state.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "roles/kiosk/checkout/checkout_rules.h"
#include "roles/kiosk/state/kiosk_state.h"
#include "session/device_session.h"

#include <QPointer>

namespace tavrin {

using namespace kiosk;

CheckoutState::CheckoutState(const KioskCheckoutServices& services, QObject* parent)
    : QObject(parent), s_(services) {
  connect(&s_.state, &KioskState::changed, this, &CheckoutState::changed);
  // The session may be null. It is looked up once, here, and its rules are forwarded too because
  // loyalty() reads loyaltyCard() from it.
  if (DeviceSession* session = s_.state.session())
    connect(session, &DeviceSession::rulesChanged, this, &CheckoutState::changed);
}

CheckoutState::~CheckoutState() { scope_.close(); }

QVariantList CheckoutState::lines() const {
  QVariantList out;
  const std::optional<CartLine> reward = s_.state.discounts().loyaltyRewardWrapLine();
  for (const CartLine& line : s_.state.lines()) {
    QVariantList chosen;
    for (const SelectedOption& o : line.options)
      chosen << QVariantMap{{QStringLiteral("optionName"), o.optionName},
                            {QStringLiteral("value"), o.value},
                            {QStringLiteral("price"), o.price},
                            {QStringLiteral("none"), o.none}};
    // The reward's line is found by key, and the key is compared only when there is such a line.
    // The totals below are unit price times quantity, with the reward not taken off: 2 at 7.50
    // show 15.00.
    const bool isReward = reward && reward->key == line.key;
    out << QVariantMap{
        {QStringLiteral("key"), line.key},
        {QStringLiteral("foodItemId"), line.foodItemId},
        {QStringLiteral("name"), line.name},
        {QStringLiteral("image"), line.image.value_or(QString())},
        {QStringLiteral("basePrice"), line.basePrice},
        {QStringLiteral("unitPrice"), line.unitPrice()},
        {QStringLiteral("quantity"), line.quantity},
        {QStringLiteral("total"), line.unitPrice() * line.quantity},
        {QStringLiteral("options"), checkout::optionTexts(line.options)},
        {QStringLiteral("chosen"), chosen},
        {QStringLiteral("reward"), isReward}};
  }
  return out;
}

QString CheckoutState::heading() const { return checkout::itemsHeading(s_.state.cartCount()); }
int CheckoutState::cartCount() const { return s_.state.cartCount(); }
QString CheckoutState::currency() const { return s_.state.context().currency; }
double CheckoutState::payable() const { return s_.state.payable(); }
double CheckoutState::voucherOff() const { return s_.state.discounts().voucherOff(); }
QString CheckoutState::firstName() const { return s_.state.discounts().firstName(); }
bool CheckoutState::partnerBusy() const { return s_.state.discounts().partnerBusy(); }
bool CheckoutState::eatIn() const { return s_.state.dineMode() == DineMode::eatIn; }
// The page's view of whether a tap can place the order; placeOrder tests busy and the pass check
// again itself, as it can also be called directly.
bool CheckoutState::canPlace() const { return !s_.state.lines().isEmpty() && !busy_ && !partnerBusy(); }

QVariantList CheckoutState::suggestions() const {
  QVariantList out;
  const bool in = eatIn();
  for (const MenuItem& item : checkout::suggestions(s_.state.categories(), s_.state.items())) {
    const double price = in ? item.price : item.takeawayPrice;
    // A former price counts only when it is above the price for the chosen dine mode: 3.50 against
    // 3.00 is passed on, while 3.00 against 3.00 gives 0.
    const double was = item.wasPrice && *item.wasPrice > price ? *item.wasPrice : 0;
    out << QVariantMap{{QStringLiteral("id"), item.id},
                       {QStringLiteral("name"), item.name},
                       {QStringLiteral("image"), item.image.value_or(QString())},
                       {QStringLiteral("price"), price},
                       {QStringLiteral("wasPrice"), was},
                       {QStringLiteral("opensSheet"),
                        checkout::suggestionOpensSheet(item, s_.state.avoidAllergens())}};
  }
  return out;
}

QVariantMap CheckoutState::loyalty() const {
  const KioskDiscounts& d = s_.state.discounts();
  checkout::LoyaltyInput in;
  // Without a session the shop counts as running no card, which leaves the loyalty row empty.
  in.shopRunsCard = s_.state.session() && s_.state.session()->loyaltyCard();
  in.basketEmpty = s_.state.lines().isEmpty();
  in.passApplied = d.partnerPass().has_value();
  in.cardAttached = d.cardAttached();
  in.cardName = d.loyaltyCardName();
  in.memberName = d.loyaltyName();
  in.stamps = d.loyaltyStamps();
  in.target = d.stampTarget();
  in.rewardReady = d.rewardReady();
  in.rewardApplied = d.rewardApplied();
  in.rewardDiscount = d.loyaltyRewardDiscount();
  in.payable = s_.state.payable();
  in.currency = currency();
  return checkout::toMap(checkout::loyaltyRow(in));
}

// Pass and voucher are both handed over as they stand; voucherRow decides which of them is shown.
QVariantMap CheckoutState::voucher() const {
  const KioskDiscounts& d = s_.state.discounts();
  checkout::VoucherInput in;
  in.basketEmpty = s_.state.lines().isEmpty();
  in.partnerBusy = d.partnerBusy();
  in.passApplied = d.partnerPass().has_value();
  in.partnerLabel = d.partnerLabel();
  in.partnerOff = d.partnerDiscountOff();
  in.voucherCode = d.voucherCode();
  in.voucherOff = d.voucherOff();
  in.currency = currency();
  return checkout::voucherRow(in);
}

// A quantity below zero is passed on as 0, so a step down from 0 never sends -1.
void CheckoutState::setQuantity(const QString& key, int quantity) { s_.state.setQuantity(key, std::max(0, quantity)); }
void CheckoutState::applyLoyaltyReward() { s_.state.discounts().applyLoyaltyReward(); }
void CheckoutState::forgetLoyalty() { s_.state.discounts().forgetLoyalty(); }
void CheckoutState::releasePartnerPass() { s_.state.discounts().releasePartnerPass(); }
void CheckoutState::releaseVoucher() { s_.state.discounts().releaseVoucher(); }

bool CheckoutState::addSuggestion(const QString& itemId) {
  for (const MenuItem& item : s_.state.items()) {
    if (item.id != itemId) continue;
    // Asked again at the tap with the allergens as they are now, since the page's opensSheet value
    // may be older. An id that is not among the items also gives false.
    if (checkout::suggestionOpensSheet(item, s_.state.avoidAllergens())) return false;
    s_.state.add(item, 1, {});
    return true;
  }
  return false;
}

void CheckoutState::setBusy(bool busy) {
  // Signals only on a real change. The changed signal also makes the page read canPlace again,
  // which depends on busy_.
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT changed();
}

bool CheckoutState::payFirst() const { return s_.state.context().payBeforeKitchen(); }

void CheckoutState::place(const QString& name) {
  // The task outlives this call, so placeOrder takes the name by value: a reference could dangle
  // after the first wait. The log is handed over as a QPointer, which turns null if the log is
  // destroyed.
  runDetached(placeOrder(name), QPointer<DevLog>(&s_.log), QStringLiteral("kiosk"), QStringLiteral("placing the order"));
}

QCoro::Task<> CheckoutState::placeOrder(QString name) {
  // 1-3. One placement per tap: busy before anything is awaited.
  if (busy_) co_return;
  const QString guest = name.trimmed();
  setBusy(true);
  // A pass still being checked could change what is payable, so the tap is dropped without a
  // message and busy is given back.
  if (partnerBusy()) {
    setBusy(false);
    co_return;
  }
  // 4. What is payable, taken once.
  const double payable = s_.state.payable();
  // Currency and dine mode are read before the waits, like the amount, so the done page tells what
  // held at the tap even if the kiosk's state changes meanwhile.
  const QString currency = this->currency();
  const bool in = eatIn();
  QString failure;
  try {
    // The tolerance absorbs rounding left by double arithmetic: a remainder of 0.0000001 counts as
    // nothing to pay, while 0.01 is still charged.
    if (payable > 0.0005) {
      if (payFirst()) {
        // The sale must be held before the pay screen is asked for; if holding throws, payAsked is
        // not sent and the failure path runs.
        co_await scope_(s_.state.holdSaleForPayment(guest, payable));
        Q_EMIT payAsked(checkout::payArgs(guest, payable));
        co_return;
      }
      const PlacementResult r = co_await scope_(s_.state.placeOrder(guest));
      Q_EMIT doneAsked(checkout::doneArgsAtCounter(r.callout, r.offline, payable, currency, in));
      co_return;
    }
    // Nothing to pay: paid by the reward.
    lastPlaced_.reset();
    // Listens for this one placement, because the slip needs the whole placed order. The reset
    // before it keeps an order from an earlier attempt from being printed.
    const QMetaObject::Connection told =
        connect(&s_.state, &KioskState::placed, this, [this](const PlacedOrder& order) { lastPlaced_ = order; });
    PlacementResult r;
    try {
      r = co_await scope_(s_.state.placeOrder(guest, QStringLiteral("free_reward"), 0.0));
    } catch (...) {
      // Without this a failed attempt would leave its connection behind, and each retry would add
      // another.
      disconnect(told);
      throw;
    }
    disconnect(told);
    // The slip is printed only if the placed signal was heard and printPlaced is set; the basket
    // is emptied without them too.
    if (payFirst()) {
      // Placement left the slip and the basket to the payment; there is none.
      if (lastPlaced_ && s_.printPlaced) co_await scope_(s_.printPlaced(*lastPlaced_, r.offline));
      s_.state.clearCart();
    }
    Q_EMIT doneAsked(checkout::doneArgsNothingToPay(r.callout, r.offline, currency, in));
    co_return;
  } catch (const OwnerGone&) {
    // Passed on before the general handler can take it for a failure: the owner has gone, so
    // neither busy_ nor a signal may be touched.
    throw;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // 7. Shown; everything else stays as it was.
  setBusy(false);
  // Sent after busy is cleared, so a listener that reads canPlace here no longer finds the page
  // busy.
  Q_EMIT failed(checkout::failureText(failure));
}

}  // namespace tavrin
