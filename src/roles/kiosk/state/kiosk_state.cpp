#include "roles/kiosk/state/kiosk_state.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "session/device_session.h"

namespace tavrin::kiosk {

KioskState::KioskState(KioskServices services, KioskOptions options, QObject* parent)
    : QObject(parent),
      c_(std::move(services), options),
      basket_(c_),
      discounts_(c_, basket_),
      orders_(c_, basket_, discounts_),
      sale_(c_, orders_) {
  for (KioskPart* part : std::initializer_list<KioskPart*>{&basket_, &discounts_, &orders_, &sale_})
    connect(part, &KioskPart::changed, this, &KioskState::onPartChanged);
  connect(&orders_, &KioskOrders::placed, this, &KioskState::placed);
  discounts_.saleAtMachine = [this] { return sale_.saleAtMachine(); };
  orders_.heldPayload = [this] { return sale_.payloadToPlace(); };
  orders_.holdsSale = [this] { return sale_.heldSale().has_value(); };
  orders_.releaseHeld = [this](QString callout) { return sale_.releaseHeldSale(std::move(callout)); };
  orders_.onHubMessage = [this](const Json& m) {
    if (hooks_.onHubMessage) hooks_.onHubMessage(m);
  };
}

KioskState::~KioskState() {
  dispose();
}

void KioskState::onPartChanged() {
  if (!c_.disposed) Q_EMIT changed();
}

void KioskState::setMenu(QList<MenuItem> items, QList<Category> categories, QSet<QString> disabledIds,
                         std::optional<KioskBranchInfo> branch) {
  if (branch) {
    branch_ = std::move(*branch);
    c_.deviceName = branch_.deviceName.left(80);
    c_.currency = branch_.currency.isEmpty() ? QStringLiteral("GBP") : branch_.currency;
  }
  basket_.setMenu(std::move(items), std::move(categories), std::move(disabledIds));
}

double KioskState::totalDiscountOff() const {
  return kiosk::totalDiscountOff(cartTotal(), discounts_.voucherOff(), discounts_.partnerDiscountOff(),
                                 discounts_.loyaltyRewardDiscount());
}

double KioskState::payable() const { return kiosk::payable(cartTotal(), totalDiscountOff()); }

void KioskState::startFresh() {
  discounts_.releaseVoucher();
  discounts_.releasePartnerPass();
  discounts_.forgetLoyalty();
  basket_.clearCart();
  basket_.setLowered(false);
  discounts_.forgetCustomer();
  basket_.clearAllergens();
  basket_.resetLocale();
  onPartChanged();
}

QCoro::Task<> KioskState::load(DeviceSession& session) {
  // 1. The session and its token.
  c_.session = &session;
  c_.deviceToken = session.fields().deviceToken;
  if (c_.deviceName.isEmpty()) c_.deviceName = session.deviceName();
  if (!session.currency().isEmpty()) c_.currency = session.currency();
  // 2. The bootstrap of older builds goes.
  c_.s.prefs.remove(kOldBootstrapKey);
  co_await c_.scope(c_.s.prefs.written());
  // 3. The cached bootstrap (the menu part's).
  if (hooks_.applyCached) co_await c_.scope(hooks_.applyCached());
  // 4. What waits in the offline queue.
  orders_.readQueuedCount();
  // 5. A sale left at the card machine by the last run.
  co_await c_.scope(sale_.recoverHeldSale());
  // 5a. A slip the last run owed a paying customer.
  co_await c_.scope(orders_.printOwedSlipAtStart());
  // 6. The screens redraw; pictures are fetched meanwhile.
  onPartChanged();
  if (hooks_.startPrecache) hooks_.startPrecache();
  // 7. The remote print handler.
  if (hooks_.registerPrintHandler) hooks_.registerPrintHandler();
  // 8. With a token: the menu check, a flush, the sync tick and the event stream, and the hub link.
  if (c_.hasToken()) {
    if (hooks_.startOnline) hooks_.startOnline();
    c_.spawn(orders_.flushQueue(), "queue flush");
    orders_.startHubLink();
  }
}

void KioskState::dispose() {
  if (c_.disposed) return;
  if (hooks_.stop) hooks_.stop();
  c_.scope.close();
  c_.disposed = true;
  if (c_.hub) c_.spawn(orders_.stopHubLink(), "hub link stop");
}

}  // namespace tavrin::kiosk
