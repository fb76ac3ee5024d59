#pragma once
// The customer display of a counter till: a second monitor facing the customer.
//
// When it is switched on for the device (preference "customerDisplay", off by default) and a second, different
// monitor is connected, the application window spans the primary monitor and the first other one: the
// application draws itself on the primary one's part (`appArea`) and the customer screen on the other's
// (`customerArea`), both in window coordinates. The customer screen shows a welcome, the order being rung up with
// its total, the amount to pay, and a thank-you for five seconds.
//
// One object for the whole process; start-up applies the window on a till, the till's sales screen feeds the
// views, the till settings switch it on and off.

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <optional>

namespace tavrin {

class DisplayEnumerator;
class Preferences;
class WindowManager;

enum class CustomerPhase { idle, sale, payment, thanks };

struct CustomerLine {
  int qty = 1;
  QString name;
  QStringList options;  // as printed on the bill
  double price = 0;     // line total in the shop currency

  // Tells whether the order changed: qty "×" name "(" options joined "," ")=" price, numbers in plain decimals.
  QString key() const;
  bool operator==(const CustomerLine&) const = default;
};

struct CustomerView {
  CustomerPhase phase = CustomerPhase::idle;
  QList<CustomerLine> lines;
  double total = 0;
  QString currency = QStringLiteral("GBP");

  static CustomerView idleView() { return {}; }
};

// Where the window goes when it spans two monitors (all in the display enumerator's coordinates for `window`,
// window coordinates for the two areas).
struct WindowPlacement {
  QRectF window;
  QRectF appArea;
  QRectF customerArea;
};

// The window spanning `primary` and the first listed display whose rectangle differs from it in any edge; none
// with fewer than two displays or when every display has the primary's rectangle (mirrored).
std::optional<WindowPlacement> placeWindow(const QList<QRectF>& displays, const QRectF& primary);

class CustomerDisplay : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
  Q_PROPERTY(bool split READ split NOTIFY changed)
  Q_PROPERTY(QRectF appArea READ appAreaOrNull NOTIFY changed)
  Q_PROPERTY(QRectF customerArea READ customerAreaOrNull NOTIFY changed)
  Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
  // Each {qty, name, options (joined " · ", may be empty), price (money text)}, oldest first.
  Q_PROPERTY(QVariantList lines READ linesForScreens NOTIFY changed)
  Q_PROPERTY(QString total READ totalText NOTIFY changed)
  Q_PROPERTY(QString subtitle READ settingsSubtitle NOTIFY changed)

 public:
  static constexpr const char* kPrefKey = "customerDisplay";
  static constexpr int kThanksMs = 5000;

  // The window and displays may be absent (no window: never split).
  CustomerDisplay(Preferences& prefs, WindowManager* window, DisplayEnumerator* displays, int thanksMs = kThanksMs,
                  QObject* parent = nullptr);

  // Reads the switch; does not notify.
  void load();
  // Sets the switch, stores it (a failure to store is ignored), then places the window.
  void setEnabled(bool on);
  // Places the window for the switch and the connected displays, stores both areas and notifies.
  void applyWindow();

  void showCart(const QList<CustomerLine>& lines, const QString& currency, double total);
  void payment(double amount, const QString& currency);
  void paymentCancelled();
  void paid();

  bool enabled() const { return enabled_; }
  bool split() const { return appArea_.has_value() && customerArea_.has_value(); }
  const std::optional<QRectF>& appArea() const { return appArea_; }
  const std::optional<QRectF>& customerArea() const { return customerArea_; }
  QRectF appAreaOrNull() const { return appArea_.value_or(QRectF()); }
  QRectF customerAreaOrNull() const { return customerArea_.value_or(QRectF()); }
  const CustomerView& view() const { return view_; }
  QString phaseName() const;
  QVariantList linesForScreens() const;
  QString totalText() const;
  // The subtitle of the till settings' "Customer screen" switch.
  QString settingsSubtitle() const;
  bool thanksRunning() const { return thanks_.isActive(); }

 Q_SIGNALS:
  void changed();

 private:
  void set(CustomerView view);

  Preferences& prefs_;
  WindowManager* window_;
  DisplayEnumerator* displays_;
  bool enabled_ = false;
  std::optional<QRectF> appArea_;
  std::optional<QRectF> customerArea_;
  CustomerView view_;
  QString cartKey_;
  QTimer thanks_;
};

}  // namespace tavrin
