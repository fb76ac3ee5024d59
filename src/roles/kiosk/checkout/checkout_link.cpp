#include "roles/kiosk/checkout/checkout_link.h"

#include "roles/kiosk/checkout/checkout_state.h"
#include "roles/kiosk/checkout/done_state.h"

#include <QQuickItem>

namespace tavrin {

KioskCheckoutLink* KioskCheckoutPages::linkAbove(const QQuickItem* page) {
  for (const QQuickItem* item = page; item; item = item->parentItem()) {
    const QVariant app = item->property("app");
    if (!app.isValid()) continue;
    auto* owner = app.value<QObject*>();
    if (!owner) continue;
    if (auto* link = qobject_cast<KioskCheckoutLink*>(owner->property("checkout").value<QObject*>())) return link;
  }
  return nullptr;
}

QObject* KioskCheckoutPages::checkoutFor(QQuickItem* page) const {
  KioskCheckoutLink* link = linkAbove(page);
  if (!link) return nullptr;
  return new CheckoutState(link->services(), page);
}

QObject* KioskCheckoutPages::doneFor(QQuickItem* page, const QVariantMap& args) const {
  KioskCheckoutLink* link = linkAbove(page);
  if (!link) return nullptr;
  return new DoneState(link->services(), DoneArgs::of(args), page);
}

}  // namespace tavrin
