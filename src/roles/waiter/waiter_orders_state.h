#pragma once
// The waiter's orders screen: the shop's orders in the kitchen now (all of them, or only the waiter's own), ready
// ones first, each with a collect key, and under "EARLIER" the day's orders that have left the kitchen. The lists
// belong to the table store; this object filters and sorts them into two item models whose rows keep who they are
// (only a card that changed redraws), moves the minute counts on every 60 s, asks the store to check at once on a
// pull-down, and collects an order: once at a time per card (its key is off until the answer), the answer ignored
// once the screen has gone.

#include "core/domain/order.h"
#include "core/platform/task_scope.h"
#include "ui/keyed_rows.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavrin {

class Clock;
class DevLog;
class TablesState;

// One order card as the screen draws it.
struct WaiterCard {
  QString id;
  QString title;
  int age = 0;
  int tone = 0;  // waiter::AgeTone
  bool ready = false;
  bool preparing = false;
  QString ref;
  QString summary;
  bool collecting = false;
  bool operator==(const WaiterCard&) const = default;
};

class WaiterCardsModel : public KeyedRowsModel {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  enum Role { IdRole = Qt::UserRole + 1, TitleRole, AgeRole, ToneRole, ReadyRole, PreparingRole, RefRole, SummaryRole,
              CollectingRole };
  using KeyedRowsModel::KeyedRowsModel;
  int count() const override { return int(rows_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void sync(std::vector<WaiterCard> next);
  const std::vector<WaiterCard>& rows() const { return rows_; }

 private:
  std::vector<WaiterCard> rows_;
};

struct WaiterOrdersTimings {
  int rebuildMs = 60'000;  // the minute counts move on
};

class WaiterOrdersState : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(bool mineOnly READ mineOnly WRITE setMineOnly NOTIFY viewChanged)
  Q_PROPERTY(bool earlierOpen READ earlierOpen WRITE setEarlierOpen NOTIFY viewChanged)
  Q_PROPERTY(QString me READ me NOTIFY viewChanged)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY viewChanged)
  Q_PROPERTY(QString earlierTitle READ earlierTitle NOTIFY viewChanged)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY viewChanged)
  Q_PROPERTY(QString bannerText READ bannerText NOTIFY viewChanged)
  Q_PROPERTY(QObject* active READ activeObject CONSTANT)
  Q_PROPERTY(QObject* earlier READ earlierObject CONSTANT)

 public:
  WaiterOrdersState(TablesState* tables, const Clock& clock, DevLog& log, WaiterOrdersTimings timings = {},
                    QObject* parent = nullptr);
  ~WaiterOrdersState() override;

  bool mineOnly() const { return mineOnly_; }
  void setMineOnly(bool on);
  bool earlierOpen() const { return earlierOpen_; }
  void setEarlierOpen(bool open);
  QString me() const { return me_; }
  // "Nothing of yours in the kitchen right now" / "Nothing in the kitchen right now" when no card shows.
  QString emptyText() const;
  // "EARLIER · <n>", empty when there is no earlier order to show.
  QString earlierTitle() const;
  bool refreshing() const { return refreshing_; }
  // The ready banner's text over the waiter's ready alerts; empty while there are none.
  QString bannerText() const { return banner_; }
  WaiterCardsModel& activeCards() { return active_; }
  WaiterCardsModel& earlierCards() { return earlier_; }
  QObject* activeObject() { return &active_; }
  QObject* earlierObject() { return &earlier_; }
  bool ticking() const { return tick_.isActive(); }

  // Collects one order (marks it delivered); a second tap while the first is under way does nothing. Says
  // `collected` or `collectFailed` with the text to show.
  Q_INVOKABLE void collect(const QString& orderId);
  // The pull-down: the store checks the ready orders at once; `refreshing` until it ends.
  Q_INVOKABLE void pullDown();
  // Both lists made again from the store (also every `rebuildMs`).
  Q_INVOKABLE void rebuild();
  // The tick and the store's notices stop; waits under way end without touching anything.
  void dispose();

 Q_SIGNALS:
  void viewChanged();
  void collected(const QString& text);
  void collectFailed(const QString& text);

 private Q_SLOTS:
  void storeChanged();

 private:
  struct CreatedAt {
    QDateTime when;
    qint64 ms = 0;
  };
  // The instant an order was created, worked out once per order (0 without a creation time).
  qint64 createdMs(const Order& order, QHash<QString, CreatedAt>& seen);
  QCoro::Task<> collectOne(QString orderId, QString label);
  QCoro::Task<> refresh();

  QPointer<TablesState> tables_;
  const Clock& clock_;
  DevLog& log_;
  bool mineOnly_ = false;
  bool earlierOpen_ = false;
  bool refreshing_ = false;
  QString me_;
  QString banner_;
  int activeShown_ = 0;
  int earlierShown_ = 0;
  QSet<QString> collecting_;
  QHash<QString, CreatedAt> created_;
  WaiterCardsModel active_;
  WaiterCardsModel earlier_;
  QTimer tick_;
  TaskScope scope_;
};

}  // namespace tavrin
