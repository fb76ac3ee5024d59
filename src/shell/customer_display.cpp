/*
 * Runs the customer's side of the till: it spreads the window over two monitors and moves one view
 * through idle, sale, payment and thanks. Cart and payment calls build a whole new view and hand
 * it to `set`, which updates the line model and then notifies; a timer leads from thanks back to
 * idle. Window placement is separate from the view: `load` only reads the stored switch, so
 * `applyWindow` has to follow for it to take effect, while `setEnabled` does both.
 */
#include "shell/customer_display.h"

#include "core/domain/format.h"
#include "core/domain/json.h"
#include "core/platform/preferences.h"
#include "shell/window_control.h"

#include <QHash>

namespace tavrin {

namespace {

// Compares the edges exactly, because QRectF's own == is a fuzzy comparison.
bool sameEdges(const QRectF& a, const QRectF& b) {
  return a.left() == b.left() && a.top() == b.top() && a.right() == b.right() && a.bottom() == b.bottom();
}

}  // namespace

QString CustomerLine::key() const {
  return QString::number(qty) + QStringLiteral("×") + name + QLatin1Char('(') + options.join(QLatin1Char(',')) +
         QStringLiteral(")=") + jr::floatText(price);
}

std::optional<WindowPlacement> placeWindow(const QList<QRectF>& displays, const QRectF& primary) {
  if (displays.size() < 2) return std::nullopt;
  const QRectF* other = nullptr;
  for (const QRectF& d : displays) {
    if (!sameEdges(d, primary)) {
      other = &d;
      break;
    }
  }
  if (!other) return std::nullopt;
  // The union may start at negative coordinates, so both areas are shifted by its top-left corner
  // into window coordinates. With the primary at 0,0 (1920 x 1080) and the other at -1280,0 (1280
  // x 1024), the window starts at -1280,0, the application area at 1280,0 and the customer area at
  // 0,0.
  const QRectF window = primary.united(*other);
  const QPointF shift = -window.topLeft();
  return WindowPlacement{window, primary.translated(shift), other->translated(shift)};
}

QVariant CustomerLinesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
  const Row& r = rows_[std::size_t(index.row())];
  switch (role) {
    case QtyRole: return r.qty;
    case NameRole: return r.name;
    case OptionsRole: return r.options;
    case PriceRole: return r.price;
    default: return {};
  }
}

QHash<int, QByteArray> CustomerLinesModel::roleNames() const {
  return {{QtyRole, "qty"}, {NameRole, "name"}, {OptionsRole, "options"}, {PriceRole, "price"}};
}

void CustomerLinesModel::sync(const QList<CustomerLine>& lines, const QString& currency) {
  std::vector<Row> next;
  next.reserve(std::size_t(lines.size()));
  // Counts equal lines so that each gets its own row key: two identical teas end in #0 and #1.
  // Quantity and price stay out of the key, so changing them updates the row instead of replacing
  // it. The 0x1F separator keeps name and options from running together.
  QHash<QString, int> seen;
  for (const CustomerLine& l : lines) {
    const QString what = l.name + QChar(0x1F) + l.options.join(QChar(0x1F));
    const int place = seen[what]++;
    next.push_back(Row{what + QLatin1Char('#') + QString::number(place), l.qty, l.name,
                       l.options.join(QStringLiteral(" · ")), format::money(l.price, currency)});
  }
  syncRows(rows_, std::move(next), [](const Row& r) { return r.key; });
}

CustomerDisplay::CustomerDisplay(Preferences& prefs, WindowManager* window, DisplayEnumerator* displays,
                                 int thanksMs, QObject* parent)
    : QObject(parent), prefs_(prefs), window_(window), displays_(displays), lines_(this) {
  thanks_.setSingleShot(true);
  thanks_.setInterval(thanksMs);
  // Forgetting the cart key lets the next `showCart` through even when its cart equals the last
  // one remembered, such as the empty cart held back during the thanks.
  connect(&thanks_, &QTimer::timeout, this, [this] {
    cartKey_.clear();
    set(CustomerView::idleView());
  });
}

void CustomerDisplay::load() {
  try {
    enabled_ = prefs_.getBool(kPrefKey).value_or(false);
  } catch (...) {
    enabled_ = false;
  }
}

void CustomerDisplay::setEnabled(bool on) {
  enabled_ = on;
  try {
    prefs_.setBool(kPrefKey, on);
  } catch (...) {
    // The switch still takes effect for this run.
  }
  applyWindow();
}

void CustomerDisplay::applyWindow() {
  std::optional<WindowPlacement> placement;
  if (enabled_ && displays_) {
    try {
      const auto all = displays_->displays();
      const auto primary = displays_->primary();
      if (all && primary) placement = placeWindow(*all, *primary);
    } catch (...) {
      placement.reset();
    }
  }
  // Reached with no placement when the switch is off, no second distinct display is found, or
  // asking for the displays threw.
  if (!placement) {
    if (window_) window_->fullScreen();
    appArea_.reset();
    customerArea_.reset();
  } else {
    // The steps run in this order and stop at the first that answers false; both areas are then
    // cleared, so `split` answers false.
    const bool placed =
        window_ && window_->leaveFullScreen() && window_->frameless() && window_->setBounds(placement->window);
    if (placed) {
      appArea_ = placement->appArea;
      customerArea_ = placement->customerArea;
    } else {
      appArea_.reset();
      customerArea_.reset();
    }
  }
  Q_EMIT changed();
}

// Takes the view by value, so callers can build it from `view_`'s own fields before those are
// overwritten. The rows are synced before the signal, so a listener reads lines and total of the
// same view.
void CustomerDisplay::set(CustomerView view) {
  view_ = std::move(view);
  lines_.sync(view_.lines, view_.currency);
  Q_EMIT changed();
}

void CustomerDisplay::showCart(const QList<CustomerLine>& lines, const QString& currency, double total) {
  QStringList keys;
  for (const CustomerLine& l : lines) keys << l.key();
  const QString key = keys.join(QLatin1Char('|')) + QLatin1Char('#') + jr::floatText(total);
  if (key == cartKey_) return;
  cartKey_ = key;
  // A cart change never replaces the amount to pay. During the thanks an emptied cart is ignored,
  // but a cart with lines starts the next sale at once, which is why the timer is stopped below.
  if (view_.phase == CustomerPhase::payment || (view_.phase == CustomerPhase::thanks && lines.isEmpty())) return;
  thanks_.stop();
  if (lines.isEmpty()) {
    set(CustomerView::idleView());
  } else {
    set(CustomerView{CustomerPhase::sale, lines, total, currency});
  }
}

void CustomerDisplay::payment(double amount, const QString& currency) {
  thanks_.stop();
  set(CustomerView{CustomerPhase::payment, view_.lines, amount, currency});
}

void CustomerDisplay::paymentCancelled() {
  // Cancelling in another phase must not disturb what is shown.
  if (view_.phase != CustomerPhase::payment) return;
  if (view_.lines.isEmpty()) {
    set(CustomerView::idleView());
  } else {
    set(CustomerView{CustomerPhase::sale, view_.lines, view_.total, view_.currency});
  }
}

void CustomerDisplay::paid() {
  // The lines go but the total stays, so the thank-you can still show it.
  thanks_.stop();
  set(CustomerView{CustomerPhase::thanks, {}, view_.total, view_.currency});
  thanks_.start();
}

QString CustomerDisplay::phaseName() const {
  switch (view_.phase) {
    case CustomerPhase::idle: return QStringLiteral("idle");
    case CustomerPhase::sale: return QStringLiteral("sale");
    case CustomerPhase::payment: return QStringLiteral("payment");
    case CustomerPhase::thanks: return QStringLiteral("thanks");
  }
  return QStringLiteral("idle");
}

QString CustomerDisplay::totalText() const { return format::money(view_.total, view_.currency); }

QString CustomerDisplay::settingsSubtitle() const {
  if (!enabled_) return QStringLiteral("Show the order and the total on the second monitor.");
  if (split()) return QStringLiteral("On: the second monitor shows the customer their order.");
  return QStringLiteral("On, but only one monitor is connected.");
}

}  // namespace tavrin
