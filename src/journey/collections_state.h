#pragma once
// The Collections tab: the shop's takeaways in three lists ("To confirm", "Waiting", "Collected"), one card per
// group of an order and the orders added to it, the Auto switch kept in "terminal.autoAcceptCollections", and
// what a card does (accept, hand over, take payment, paid on the machine, seat at a table, cancel). It rebuilds
// whenever the store notifies (`rebuild`); the shown tab's cards are a list model keyed by a card's first order, so
// a rebuild redraws only the cards that changed. A card runs one action at a time; an order is accepted at most once at a
// time, and once accepted not again while the store still lists it as new.

#include "core/domain/order.h"
#include "core/platform/preferences.h"
#include "core/platform/task_scope.h"
#include "journey/journey_links.h"
#include "ui/map_rows.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QCoro/QCoroTask>

namespace tavrin::journey {

class CollectionsState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
  Q_PROPERTY(bool autoAccept READ autoOn NOTIFY changed)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(QObject* cards READ cardsObject CONSTANT)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
  Q_PROPERTY(QStringList busyCards READ busyCards NOTIFY changed)

 public:
  static constexpr const char* kAutoKey = "terminal.autoAcceptCollections";

  explicit CollectionsState(JourneyLinks& links, QObject* parent = nullptr);

  // The preferences arrived: the stored switch replaces the one on screen.
  void setPrefs(Preferences* prefs);
  // Reads the store's lists again, shows its alert once, and accepts new orders on Auto.
  Q_INVOKABLE void rebuild();

  QString title() const { return title_; }
  int tab() const { return tab_; }
  void setTab(int tab);
  bool autoOn() const { return auto_; }
  QVariantList chips() const { return chips_; }
  // The shown tab's cards.
  QVariantList cards() const { return cards_[tab_]; }
  const MapRowsModel& cardRows() const { return cardRows_; }
  QObject* cardsObject() { return &cardRows_; }
  QString emptyText() const;
  QStringList busyCards() const { return QStringList(busy_.begin(), busy_.end()); }

  Q_INVOKABLE void setAuto(bool on);
  // The tab is on screen: the feed's new online orders count as seen.
  Q_INVOKABLE void shown() { links_.webArrivalsSeen(); }
  Q_INVOKABLE void refresh();
  // A card's element ("accept", "handOver", "takePayment", "paidOnMachine", "toTable", "addItems", "cancel" with
  // the More menu's value) on the card whose first order is `key`.
  Q_INVOKABLE void act(const QString& key, const QString& action, const QString& value = {});

  // The flows, awaited (tests).
  QCoro::Task<> run(QString key, QString action, QString value);
  QCoro::Task<> accept(Order order, QString note);
  QCoro::Task<> acceptByHand(Order order);
  // Orders accepted with success (kept off Auto's list while the store lists them as new).
  bool acceptedOnce(const QString& id) const { return accepted_.contains(id); }
  bool accepting(const QString& id) const { return accepting_.contains(id); }

 Q_SIGNALS:
  void changed();

 private:
  QCoro::Task<> handOver(QList<Order> orders);
  QCoro::Task<> settle(Order order);
  QCoro::Task<> paidOnMachine(Order order);
  QCoro::Task<> seat(Order order);
  QCoro::Task<> cancel(QList<Order> orders);
  void autoAccept(const QList<Order>& awaiting);
  QList<Order> groupOf(const QString& key) const;
  QCoro::Task<std::optional<QVariant>> ask(QString kind, QVariantMap data);
  // The model follows the shown tab's cards.
  void syncCards();

  JourneyLinks& links_;
  bool auto_ = false;
  Preferences* prefs_ = nullptr;
  QSet<QString> accepting_;
  QSet<QString> accepted_;
  int tab_ = 0;
  QString title_;
  QVariantList chips_;
  QVariantList cards_[3];
  MapRowsModel cardRows_;
  QHash<QString, QList<Order>> groups_;
  QSet<QString> busy_;
  TaskScope scope_;
};

}  // namespace tavrin::journey
