#pragma once
// The Orders tab's state over the live order feed: it chooses the orders (this till's own that still wait for the
// hub or the cloud, then the feed's), lays them into the board's three lanes, the list layout's rows and today's
// history as item models that change row by row, holds the history's staff filter, and works out the working
// strip, the count pills, the hub link dot and the connected displays. It rebuilds once per change of the feed or of
// this till's own orders, and every 20 s while the tab is shown, so waits, heat and ages move on. When a list brings
// more orders the board has not laid out than one slice (a rush), their views are made a slice per turn of the
// event loop, frames drawn in between, and the board moves to the new list once all are made; until then it shows
// the list before (and a tap finds the orders it shows).
//
// A tap on a tile or a row moves the order on with the advance step: every station at the least advanced stage is
// handed to `TerminalState::setStatus`, one after another in row order (each change is in the feed's status queue
// before the next starts). The close dialog sends "delivered" for every station. A tap on "Details" goes to the
// till's link to the order journey sheet; for an order the journey does not know the screen shows its own short sheet.
//
// Made once per till by the tab table, it lives as long as the till; `dispose` (or its end) stops the tick and
// lets go of the feed, after which nothing reaches the screen.

#include "core/domain/order.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "roles/terminal/board/board_rows.h"
#include "roles/terminal/board/board_view.h"
#include "ui/kitchen_summary_state.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <optional>

namespace tavrin {

class TerminalState;

namespace board {

struct BoardServices {
  TerminalState& feed;
  const Clock& clock;
  QPointer<DevLog> log{};
  // This till's orders that still wait for the hub or the cloud.
  std::function<QList<Order>()> pendingLocal{};
  // The hub the device profile names, when it names one.
  std::function<std::optional<QString>()> masterUrl{};
  std::function<int()> startHour{};
  // Opens the order journey sheet for the order; false when there is none to open (the screen's own sheet shows).
  std::function<bool(const Order&)> showOrderDetails{};
  int tickMs = 20000;
  // The menu the kitchen summary strip groups the lines to make by (its categories and items); none: every line
  // under one group. The owner calls `menuChanged` when the menu changes.
  std::function<QList<Category>()> menuCategories{};
  std::function<QList<MenuItem>()> menuItems{};
};

// One lane of the board: its title, colour and tiles.
class BoardLane : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString title MEMBER title_ CONSTANT)
  Q_PROPERTY(QColor colour MEMBER colour_ CONSTANT)
  // Whether its tiles are listed full (a lane of orders still being made) rather than in a grid.
  Q_PROPERTY(bool listsFull MEMBER listsFull_ CONSTANT)
  Q_PROPERTY(QObject* tiles READ tiles CONSTANT)

 public:
  BoardLane(QString title, QColor colour, bool listsFull, QObject* parent);
  BoardRowsModel& model() { return tiles_; }
  QObject* tiles() { return &tiles_; }

 private:
  QString title_;
  QColor colour_;
  bool listsFull_;
  BoardRowsModel tiles_;
};

class OrdersScreenState : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(OrdersScreenState)
  QML_UNCREATABLE("made by the till")
  Q_PROPERTY(QString view READ view NOTIFY changed)
  Q_PROPERTY(QString layout READ layout NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool offline READ offline NOTIFY changed)
  Q_PROPERTY(bool lanConnected READ lanConnected NOTIFY changed)
  Q_PROPERTY(bool bellOn READ bellOn NOTIFY changed)
  Q_PROPERTY(bool printerEnabled READ printerEnabled NOTIFY changed)
  Q_PROPERTY(QString lastSync READ lastSync NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(int shownCount READ shownCount NOTIFY changed)
  Q_PROPERTY(int kitchenCount READ kitchenCount NOTIFY changed)
  Q_PROPERTY(int readyCount READ readyCount NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
  Q_PROPERTY(QList<QObject*> lanes READ lanes CONSTANT)
  Q_PROPERTY(QObject* listRows READ listRows CONSTANT)
  Q_PROPERTY(QObject* history READ history CONSTANT)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(bool chipsShown READ chipsShown NOTIFY changed)
  Q_PROPERTY(QString staffFilter READ staffFilter NOTIFY changed)
  Q_PROPERTY(QString listedCount READ listedCount NOTIFY changed)
  Q_PROPERTY(QString listedTotal READ listedTotal NOTIFY changed)
  Q_PROPERTY(bool stripShown READ stripShown NOTIFY changed)
  Q_PROPERTY(bool stripRed READ stripRed NOTIFY changed)
  Q_PROPERTY(QString stripText READ stripText NOTIFY changed)
  Q_PROPERTY(bool dotBlue READ dotBlue NOTIFY changed)
  Q_PROPERTY(bool dotFlashing READ dotFlashing NOTIFY changed)
  Q_PROPERTY(QString dotLabel READ dotLabel NOTIFY changed)
  Q_PROPERTY(QString dotTooltip READ dotTooltip NOTIFY changed)
  Q_PROPERTY(QString displaysTitle READ displaysTitle NOTIFY changed)
  Q_PROPERTY(QString displaysNote READ displaysNote NOTIFY changed)
  Q_PROPERTY(QVariantList displays READ displays NOTIFY changed)
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  // What the shown orders still have to make, for the kitchen summary strip (a `KitchenSummaryState`): the list
  // layout's orders, else all the board's orders; nothing in today's history.
  Q_PROPERTY(QObject* kitchenSummary READ kitchenSummary CONSTANT)

 public:
  explicit OrdersScreenState(BoardServices services, QObject* parent = nullptr);
  ~OrdersScreenState() override;

  // The screen came on view (the tick runs and the models follow the feed) or went.
  Q_INVOKABLE void opened();
  Q_INVOKABLE void closed();
  // Stops the tick and lets go of the feed; nothing reaches the screen afterwards.
  void dispose();
  // Builds everything again from the feed and the clock (the tick; a change of this till's own orders).
  Q_INVOKABLE void rebuild();
  // The most orders new to the board whose views one turn of the event loop makes.
  static constexpr int kSlice = 40;
  // Whether a rush's views are still being made (the board shows the list before).
  bool workingOut() const { return slicing_.isActive(); }

  // The advance step for the order; false when it cannot move.
  Q_INVOKABLE bool advance(const QString& orderId);
  // Whether the order can move on, and the close dialog's title.
  Q_INVOKABLE bool canAdvance(const QString& orderId) const;
  Q_INVOKABLE QString closeTitle(const QString& orderId) const;
  // The close dialog's "Served": "delivered" for every station of the order.
  Q_INVOKABLE bool closeOrder(const QString& orderId);
  // "Details": the journey sheet through the till's hook, else `detailsStandIn` with the order's lines and stations.
  Q_INVOKABLE void showOrderDetails(const QString& orderId);
  // The journey bar of a shown order ("plain", "segments"), as the order's journey sheet draws it.
  Q_INVOKABLE QVariantMap journeyBar(const QString& orderId) const;
  // The menu changed: the kitchen summary groups by the new one.
  void menuChanged();
  // Whether the board shows the kitchen summary strip (not beside lanes side by side); while it does not, the sums
  // wait.
  Q_INVOKABLE void setSummaryShown(bool shown);
  // A chip: its key, or empty for "Everyone".
  Q_INVOKABLE void tapChip(const QString& key);
  Q_INVOKABLE void setView(const QString& view);
  Q_INVOKABLE void setLayout(const QString& layout);
  Q_INVOKABLE void toggleBell();
  Q_INVOKABLE void togglePrinter();
  Q_INVOKABLE void refresh();

  QString view() const;
  QString layout() const;
  bool loading() const;
  bool offline() const;
  bool lanConnected() const;
  bool bellOn() const;
  bool printerEnabled() const;
  QString lastSync() const;
  QString subtitle() const;
  int shownCount() const { return int(shown_.size()); }
  int kitchenCount() const { return kitchen_; }
  int readyCount() const { return ready_; }
  QString emptyText() const;
  QList<QObject*> lanes() const { return {lanes_[0], lanes_[1], lanes_[2]}; }
  QObject* listRows() { return &list_; }
  QObject* history() { return &history_; }
  BoardRowsModel& lane(int i) { return lanes_[std::size_t(i)]->model(); }
  BoardRowsModel& listModel() { return list_; }
  BoardRowsModel& historyModel() { return history_; }
  const QVariantList& chips() const { return chips_; }
  bool chipsShown() const { return chipsShown_; }
  QString staffFilter() const { return filter_.value_or(QString()); }
  QString listedCount() const { return listedCount_; }
  QString listedTotal() const { return listedTotal_; }
  bool stripShown() const { return strip_.shown; }
  bool stripRed() const { return strip_.red; }
  QString stripText() const { return strip_.text; }
  bool dotBlue() const { return dot_.blue; }
  bool dotFlashing() const { return dot_.flashing; }
  QString dotLabel() const { return dot_.label; }
  QString dotTooltip() const { return dot_.tooltip; }
  QString displaysTitle() const;
  QString displaysNote() const;
  QVariantList displays() const;
  bool shown() const { return shownOnScreen_; }
  QObject* kitchenSummary() { return &summary_; }
  const KitchenSummaryState& summary() const { return summary_; }
  bool ticking() const { return tick_.isActive(); }
  // The orders the tab shows now, in their order.
  const QList<Order>& chosen() const { return shown_; }

 Q_SIGNALS:
  void changed();
  // No journey sheet to open: the screen shows the order's lines and stations itself.
  void detailsStandIn(const QVariantMap& details);
  // A short message for the bell and auto-print switches (2 s).
  void notice(const QString& text);

 private:
  std::optional<Order> find(const QString& orderId) const;
  void onFeed();
  // Makes the views of up to `kSlice` orders of `next_` not made yet; true when none is left.
  bool makeSlice();
  // Moves the board to `chosen`, every view made.
  void show(QList<Order> chosen, const QDateTime& now);
  // Hands the kitchen summary the orders it sums up, when they differ from those it has.
  void summarise();

  BoardServices s_;
  QPointer<TerminalState> feed_;
  QMetaObject::Connection feedConnection_;
  QTimer tick_;
  QTimer slicing_;     // the next slice of a rush's views
  QList<Order> next_;  // the list whose views are being made
  qsizetype nextAt_ = 0;
  bool shownOnScreen_ = false;
  bool disposed_ = false;
  QList<Order> shown_;
  std::optional<QString> filter_;
  int kitchen_ = 0;
  int ready_ = 0;
  std::array<BoardLane*, 3> lanes_{};
  BoardRowsModel list_;
  BoardRowsModel history_;
  OrderViews views_;
  QVariantList chips_;
  bool chipsShown_ = false;
  QString listedCount_;
  QString listedTotal_;
  struct StripState {
    bool shown = false;
    bool red = false;
    QString text;
  } strip_;
  struct DotState {
    bool blue = false;
    bool flashing = false;
    QString label;
    QString tooltip;
  } dot_;
  KitchenSummaryState summary_;
  QList<Order> summarised_;
  bool summaryShown_ = true;
};

}  // namespace board
}  // namespace tavrin
