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

#include "ui/keyed_rows.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <vector>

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

// The order's lines as the customer screen shows them, one row a line: "qty", "name", "options" (joined " · ", may
// be empty), "price" (money text), oldest first. A line keeps its row while it stays in the order (by its item and
// options, the same line twice told apart by its place among them), so a line added, changed or taken away
// changes only its own row.
class CustomerLinesModel : public KeyedRowsModel {
  Q_OBJECT

 public:
  enum Role { QtyRole = Qt::UserRole + 1, NameRole, OptionsRole, PriceRole };
  struct Row {
    QString key;
    int qty = 1;
    QString name;
    QString options;
    QString price;
    bool operator==(const Row&) const = default;
  };

  using KeyedRowsModel::KeyedRowsModel;
  int count() const override { return int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // Moves the model to the lines, each priced in `currency`.
  void sync(const QList<CustomerLine>& lines, const QString& currency);
  const std::vector<Row>& rows() const { return rows_; }

 private:
  std::vector<Row> rows_;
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
  // The order's lines (`CustomerLinesModel`).
  Q_PROPERTY(QObject* lines READ linesObject CONSTANT)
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
  const CustomerLinesModel& lines() const { return lines_; }
  QObject* linesObject() { return &lines_; }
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
  CustomerLinesModel lines_;
};

}  // namespace tavrin
