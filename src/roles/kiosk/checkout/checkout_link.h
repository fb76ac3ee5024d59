#pragma once
// What the kiosk's last pages are given (`KioskCheckoutServices`): the kiosk's state, the clock, the device log, the
// slip printing and the done page's two return times, which tests shorten. The role app makes one `KioskCheckoutLink` over
// them and offers it to its page as `checkout`; a page finds it in its screen tree through `KioskCheckoutPages`
// (QML: `KioskCheckoutPages.checkoutFor(page)`, `KioskCheckoutPages.doneFor(page, args)`), which makes the page's
// state object as the page's child, so that it goes with the page. A page with no link above it (a test's stand-in)
// gets none.

#include "printing/receipt.h"
#include "roles/kiosk/state/kiosk_orders.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>


namespace tavrin {

class Clock;
class DevLog;
namespace kiosk {
class KioskState;
}

struct KioskCheckoutServices {
  kiosk::KioskState& state;
  const Clock& clock;
  DevLog& log;
  // The slip the kiosk kept for the done page, handed over (and no longer kept); none: no slip is kept.
  std::function<std::optional<Receipt>()> takeSlip{};
  // Prints on the kiosk's printer and never fails for a printer; none: nothing is printed.
  std::function<QCoro::Task<>(Receipt receipt)> printRaw{};
  // Prints the slip of an order the checkout placed itself after placement (nothing to pay while the shop takes
  // payment first); `always`: print it even where it would be kept. None: not printed.
  std::function<QCoro::Task<>(kiosk::PlacedOrder order, bool always)> printPlaced{};
  // The done page's return after it opens, and after a print.
  int returnMs = 30000;
  int afterPrintMs = 12000;
};

// The pages' states it made go with it (the kiosk's state goes right after), so a page that outlives the role app
// for a moment holds none.
class KioskCheckoutLink : public QObject {
  Q_OBJECT

 public:
  explicit KioskCheckoutLink(KioskCheckoutServices services, QObject* parent = nullptr)
      : QObject(parent), s_(std::move(services)) {}
  ~KioskCheckoutLink() override;

  const KioskCheckoutServices& services() const { return s_; }
  KioskCheckoutServices& services() { return s_; }
  // A page's state made over this link.
  QObject* adopt(QObject* state);

 private:
  KioskCheckoutServices s_;
  QList<QPointer<QObject>> made_;
};

// How a kiosk page finds its link: the first item above it whose "app" carries a "checkout" link.
class KioskCheckoutPages : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit KioskCheckoutPages(QObject* parent = nullptr) : QObject(parent) {}

  static KioskCheckoutLink* linkAbove(const QQuickItem* page);

  // The checkout's state for `page`, its child; none without a link.
  Q_INVOKABLE QObject* checkoutFor(QQuickItem* page) const;
  // The done page's state for `page` with the done page's arguments, its child; none without a link.
  Q_INVOKABLE QObject* doneFor(QQuickItem* page, const QVariantMap& args) const;
  // The role app above `page` (the object the frame holds as "app"); none when there is none.
  Q_INVOKABLE QObject* appAbove(QQuickItem* page) const;
  // The page at `url` as a component owned by `view` (one per address), made in no page's context, so that what
  // the view makes of it outlives the page that asked for it.
  Q_INVOKABLE QObject* component(QQuickItem* view, const QString& url) const;
};

}  // namespace tavrin
