#pragma once
// The kitchen display screen's state: the live order feed's orders that concern this device's station, sorted and
// laid out for the screen's width, the cards on screen as a list model, and the screen-wide actions: bumping an
// order to its next status (through the feed's `setStatus` with the screen's station), taking the last bump back
// within 60 seconds, pulling a cancelled ticket, the live and "all" views (the "all" view goes back to live 60
// seconds after the last touch), and the top bar's switches.
//
// Three timers pace it: a 15-second tick that only rebuilds (the cards' ages advance), the back-to-live timer
// while the "all" view is on, and a 1-second tick while a bump can be taken back. Every time it reads comes from
// the clock it is given; the timers only say when to look, so tests run them with a fake clock and call the timer
// bodies themselves. Nothing of it is stored: it lives as long as the screen. `dispose` stops its timers and
// leaves the feed alone.

#include "core/domain/order.h"
#include "core/platform/task_scope.h"
#include "ui/map_rows.h"
#include "roles/kds/rules/kds_board.h"
#include "roles/kds/rules/kds_rules.h"
#include "ui/kitchen_summary_state.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

namespace tavrin {

class Clock;
class DevLog;
class DeviceSession;
class MenuRepo;
class TerminalState;

struct KdsScreenServices {
  TerminalState& feed;
  DeviceSession& session;
  const Clock& clock;
  DevLog& log;
  MenuRepo* menu = nullptr;
};

struct KdsScreenTimings {
  int tickMs = 15'000;
  int backToLiveMs = 60'000;
  int undoTickMs = 1'000;
};

class KdsScreenState : public QObject {
  Q_OBJECT
  // The views and the orders.
  Q_PROPERTY(bool all READ all NOTIFY changed)
  Q_PROPERTY(QString modeLabel READ modeLabel NOTIFY changed)
  Q_PROPERTY(int shownCount READ shownCount NOTIFY changed)
  Q_PROPERTY(int onScreenCount READ onScreenCount NOTIFY changed)
  Q_PROPERTY(QString waitingText READ waitingText NOTIFY changed)
  Q_PROPERTY(QObject* cards READ cardsObject CONSTANT)
  Q_PROPERTY(QObject* summary READ summaryObject CONSTANT)
  // The last bump, while it can be taken back.
  Q_PROPERTY(bool undoShown READ undoShown NOTIFY changed)
  Q_PROPERTY(QString undoText READ undoText NOTIFY changed)
  Q_PROPERTY(QString undoLabel READ undoLabel NOTIFY changed)
  // The top bar.
  Q_PROPERTY(QString station READ station NOTIFY changed)
  Q_PROPERTY(QString stationIcon READ stationIcon NOTIFY changed)
  Q_PROPERTY(QString deviceLabel READ deviceLabel NOTIFY changed)
  Q_PROPERTY(QString lastSyncText READ lastSyncText NOTIFY changed)
  Q_PROPERTY(bool hubConnected READ hubConnected NOTIFY changed)
  Q_PROPERTY(bool bellOn READ bellOn NOTIFY changed)
  Q_PROPERTY(bool printerOn READ printerOn NOTIFY changed)
  Q_PROPERTY(bool productsOn READ productsOn NOTIFY changed)
  Q_PROPERTY(bool rollWide READ rollWide NOTIFY changed)
  Q_PROPERTY(bool productTotals READ productTotals NOTIFY changed)
  Q_PROPERTY(int laneSetting READ laneSetting NOTIFY changed)
  Q_PROPERTY(QString lanesEntry READ lanesEntry NOTIFY changed)
  // The layout for the width last given.
  Q_PROPERTY(bool oneColumn READ oneColumn NOTIFY changed)
  Q_PROPERTY(bool railShows READ railShows NOTIFY changed)
  Q_PROPERTY(bool stripShows READ stripShows NOTIFY changed)
  Q_PROPERTY(int lanes READ lanes NOTIFY changed)
  Q_PROPERTY(double cardWidth READ cardWidth NOTIFY changed)
  Q_PROPERTY(int gridColumns READ gridColumns NOTIFY changed)
  Q_PROPERTY(double gridCardWidth READ gridCardWidth NOTIFY changed)

 public:
  KdsScreenState(KdsScreenServices services, KdsScreenTimings timings = {}, QObject* parent = nullptr);
  ~KdsScreenState() override;

  // --- actions ------------------------------------------------------------------------------------------------------
  // The layout follows the screen's width.
  Q_INVOKABLE void setWidth(double screenWidth);
  // A card's bump: this station's status of the order to `to`, offered for taking back.
  Q_INVOKABLE void bump(const QString& orderId, const QString& to);
  // The undo button: the last bump is taken back (with the undo mark); nothing without one.
  Q_INVOKABLE void takeBack();
  // "TICKET PULLED — CLEAR": the cancelled order leaves the live view.
  Q_INVOKABLE void clearTicket(const QString& orderId);
  Q_INVOKABLE void setAll(bool on);
  // Every pointer-down on the screen: in the "all" view the 60 seconds start again.
  Q_INVOKABLE void poke();
  // A top bar button or a menu entry: "bell", "printer", "products", "roll", "refresh", "lanes", "totals".
  Q_INVOKABLE void act(const QString& value);
  // A card's "Print": the order's kitchen ticket on this device; the message bar's text.
  Q_INVOKABLE QString printTicket(const QString& orderId);
  // The screen went: the timers stop; the feed keeps the view it was last given.
  void dispose();

  // --- the timers' bodies (tests call them after moving the fake clock) ---------------------------------------------
  void tick();
  void undoTick();
  void backToLive();

  // --- reads --------------------------------------------------------------------------------------------------------
  bool all() const { return all_; }
  QString modeLabel() const;
  int shownCount() const { return int(shown_.size()); }
  int onScreenCount() const { return onScreen_; }
  QString waitingText() const;
  MapRowsModel& cards() { return cards_; }
  QObject* cardsObject() { return &cards_; }
  QObject* summaryObject() { return &summary_; }
  bool undoShown() const { return undo_.has_value(); }
  QString undoText() const;
  QString undoLabel() const;
  QString station() const;
  QString stationIcon() const;
  QString deviceLabel() const;
  QString lastSyncText() const;
  bool hubConnected() const;
  bool bellOn() const;
  bool printerOn() const;
  bool productsOn() const;
  bool rollWide() const;
  bool productTotals() const;
  int laneSetting() const;
  QString lanesEntry() const { return kds::lanesEntry(laneSetting()); }
  bool oneColumn() const { return board_.oneColumn; }
  bool railShows() const { return kds::railShows(board_, productTotals()); }
  bool stripShows() const { return kds::stripShows(board_, productTotals(), onScreen_); }
  int lanes() const { return board_.lanes; }
  double cardWidth() const { return board_.cardWidth; }
  int gridColumns() const;
  double gridCardWidth() const;
  const QList<Order>& shown() const { return shown_; }
  const kds::CancelledTickets& tickets() const { return tickets_; }
  bool ticking() const { return tickTimer_.isActive(); }
  bool backToLiveRunning() const { return backToLive_.isActive(); }
  bool undoTicking() const { return undoTimer_.isActive(); }
  bool disposed() const { return disposed_; }

 Q_SIGNALS:
  void changed();

 private:
  struct Undo {
    std::int64_t atMs = 0;  // monotonic
    Order order;
    QString station;
    QString from;
    QString to;
  };

  void rebuild();
  QVariantMap cardOf(const Order& order, const QDateTime& now, const QTimeZone& zone, kds::QuietOptions& quiet) const;
  std::optional<Order> orderById(const QString& id) const;
  qint64 undoSeconds() const;
  void send(const Order& order, const QString& status, const QString& station, bool undo);
  QCoro::Task<> print(Order order);

  KdsScreenServices s_;
  KdsScreenTimings t_;
  bool all_ = false;
  bool disposed_ = false;
  double width_ = 1280;
  kds::KdsBoard board_;
  QList<Order> shown_;
  int onScreen_ = 0;
  kds::CancelledTickets tickets_;
  std::optional<Undo> undo_;
  std::int64_t lastTouchMs_ = 0;  // monotonic
  MapRowsModel cards_;
  KitchenSummaryState summary_;
  QTimer tickTimer_;
  QTimer backToLive_;
  QTimer undoTimer_;
  QMetaObject::Connection feedChanged_;
  QMetaObject::Connection sessionChanged_;
  QMetaObject::Connection menuChanged_;
  TaskScope scope_;  // last: it closes before the members its tasks touch go
};

}  // namespace tavrin
