#include "roles/kiosk/checkout/checkout_link.h"

#include "roles/kiosk/checkout/checkout_state.h"
#include "roles/kiosk/checkout/done_state.h"

#include <QQuickItem>

namespace tavrin {

KioskCheckoutLink::~KioskCheckoutLink() {
  for (const QPointer<QObject>& state : made_) delete state.data();
}

QObject* KioskCheckoutLink::adopt(QObject* state) {
  made_.removeAll(QPointer<QObject>());
  made_.push_back(state);
  return state;
}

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
  return link->adopt(new CheckoutState(link->services(), page));
}

QObject* KioskCheckoutPages::doneFor(QQuickItem* page, const QVariantMap& args) const {
  KioskCheckoutLink* link = linkAbove(page);
  if (!link) return nullptr;
  return link->adopt(new DoneState(link->services(), DoneArgs::of(args), page));
}

}  // namespace tavrin
