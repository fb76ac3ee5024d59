#pragma once
// Inside the stand-alone shop's device API: the shop a request works on (store, account, card terminals, picture
// server, clock) and the helpers that the route handlers of every area share. One `Core` lives as long as the
// `LocalApi` and every request still running on it.

#include "solin/local/local_api.h"
#include "solin/local/local_values.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <qcoro/qcorotask.h>

namespace tavrin {
class BufferedHttpStream;
}  // namespace tavrin

namespace tavrin::local {

class Core;
using SyncHandler = Res (*)(Core&, Req&);
using AsyncHandler = QCoro::Task<Res> (*)(std::shared_ptr<Core>, Req);

struct Route {
  QString method;
  QStringList parts;  // "api" and the pattern's parts; ":name" captures
  SyncHandler sync = nullptr;
  AsyncHandler async = nullptr;

  // The captures when the segments match, else none.
  std::optional<QMap<QString, QString>> match(const QStringList& segments) const;
};

class Core : public QObject, public std::enable_shared_from_this<Core> {
  Q_OBJECT

 public:
  explicit Core(LocalApiServices services);
  ~Core() override;

  // --- the frame -------------------------------------------------------------------------------------------------
  // Whether a request of the HTTP client is for this backend (host, "/api/" but not "/api/solin/").
  bool takes(const QUrl& url) const;
  static QCoro::Task<std::unique_ptr<HttpStream>> serve(std::shared_ptr<Core> self, HttpRequest request);
  void dispose();
  bool disposed() const { return disposed_; }
  int openStreams() const;
  // A new held-open event stream, remembered until its reader cancels it or the backend is disposed.
  Res openEventStream();

  // --- the shop --------------------------------------------------------------------------------------------------
  ShopDb& db() { return *services_.db; }
  DojoLocal* dojo() { return services_.dojo.get(); }
  DojoShop* dojoShop() { return services_.dojoShop.get(); }
  DevLog& log() { return *services_.log; }
  const StaffPin& pins() const { return *services_.pins; }
  const Clock& clock() const { return *services_.clock; }
  void dayClosed();

  // The current local time, and in UTC as ISO 8601 with milliseconds and "Z" (`_iso`).
  QDateTime now() const;
  QString iso() const;
  Json isoJson() const { return text(iso()); }
  static QString isoOf(const QDateTime& t);
  std::optional<SolinAccount> account() const;
  QString shopName();
  QString subdomain();
  // A stored picture reference made fit to show, and an address made fit to store.
  Json url(const Json& v) const { return urlWith(pictureBase(), v); }
  // `url` against a picture base read before (for work done away from the UI thread).
  static Json urlWith(const QString& base, const Json& v);
  QString pictureBase() const;
  static Json ref(const Json& v);
  int pictureServerPort() const;
  bool zettle() const;

  // --- the trading day -------------------------------------------------------------------------------------------
  int dayStartHour();
  // The start of the trading day that `t` falls in, at `hour`: that hour on t's date, or on the date before when
  // t is earlier in the day.
  static QDateTime dayStart(const QDateTime& t, int hour);
  // The start hour on the calendar date after the day that starts at `start` (24 hours, except on the nights
  // the clocks change).
  static QDateTime dayEndAfter(const QDateTime& start, int hour);
  // A stored time read as ISO 8601 and made local; none when it does not read.
  static std::optional<QDateTime> date(const Json& v);
  // The same moment without the turn into local time, for comparing and measuring (the turn costs a look at the
  // time zone, which adds up over a day of orders).
  static std::optional<QDateTime> instant(const Json& v);

  // --- the menu --------------------------------------------------------------------------------------------------
  QSet<QString> offItems();
  QSet<QString> offValues();
  static bool unpriced(const Json& item);

  // --- orders ----------------------------------------------------------------------------------------------------
  // By document id, else the last order with that client id, else the last with that order number.
  std::optional<Json> findOrder(const QString& id);
  // Stamps "updatedAt" and writes the order.
  void saveOrder(Json& order);
  static Json line(const Json& line);
  static void recount(Json& order);
  Json payment(const QString& method, double amount, double tip = 0, const QString& takenBy = {},
               const Json& person = Json(), const QString& cardRef = {});
  void markPaid(Json& order, const QString& method);
  static bool live(const Json& payment);
  static double paidOf(const Json& order);
  static double owedOf(const Json& order);
  static bool dead(const Json& order);
  std::optional<Json> openSessionAt(const QString& number);
  QString nextNumber();
  void tieToCard(Json& row, const QString& ref, const QString& orderId);
  void tieToDojo(Json& row, const QString& ref, const QString& orderId);
  std::optional<Json> attemptBySession(const QString& ref);
  // Records facts about a card-terminal session; never throws.
  void noteAttempt(const Json& fields);

  // --- tables ----------------------------------------------------------------------------------------------------
  // A sitting by its id, the till's own sitting id, "table <n>" (open at n) or a table number.
  std::optional<Json> findSession(const QString& ref);
  // The sitting's orders, oldest first.
  std::vector<Json> ordersOf(const Json& session);
  Json sessionOut(const Json& session);

 private:
  QCoro::Task<Res> dispatch(Req& req);
  void buildRoutes();
  void logUnmatched(const Req& req);

  LocalApiServices services_;
  std::vector<Route> routes_;
  QSet<QString> loggedShapes_;
  QList<QPointer<BufferedHttpStream>> streams_;
  bool disposed_ = false;
};

// The shape under which an unmatched request is logged: each segment that looks like an id as ":id".
QString shapeOf(const QString& method, const QStringList& segments);
bool looksLikeId(const QString& segment);

// Route handlers, one namespace per area.
namespace device {
Json me(Core& c);
Json bootstrap(Core& c);
QString menuVersion(Core& c);
Res profile(Core&, Req&);
QCoro::Task<Res> boot(std::shared_ptr<Core>, Req);
Res version(Core&, Req&);
Res peers(Core&, Req&);
Res jobs(Core&, Req&);
Res events(Core&, Req&);
Res appUpdate(Core&, Req&);
Res papers(Core&, Req&);
Res branchSettings(Core&, Req&);
Res selfDevices(Core&, Req&);
Res updateSelfDevice(Core&, Req&);
}  // namespace device

namespace menu {
Res adminItems(Core&, Req&);
Res createItem(Core&, Req&);
Res updateItem(Core&, Req&);
Res deleteItem(Core&, Req&);
Res adminAvailability(Core&, Req&);
Res adminCategories(Core&, Req&);
Res createCategory(Core&, Req&);
Res updateCategory(Core&, Req&);
Res deleteCategory(Core&, Req&);
Res categorySlot(Core&, Req&);
Res options(Core&, Req&);
Res createOption(Core&, Req&);
Res updateOption(Core&, Req&);
Res reorderCategories(Core&, Req&);
Res reorderItems(Core&, Req&);
Res deviceAvailability(Core&, Req&);
Res optionAvailability(Core&, Req&);
Res feature(Core&, Req&);
Res upload(Core&, Req&);
Res image(Core&, Req&);
}  // namespace menu

namespace staff {
Res login(Core&, Req&);
Res changePin(Core&, Req&);
Res resetPin(Core&, Req&);
Res list(Core&, Req&);
Res create(Core&, Req&);
Res update(Core&, Req&);
Res deactivate(Core&, Req&);
}  // namespace staff

namespace orders {
Res create(Core&, Req&);
Res list(Core&, Req&);
Res setStatus(Core&, Req&);
Res pay(Core&, Req&);
Res serviceType(Core&, Req&);
Res printed(Core&, Req&);
Res staffOrders(Core&, Req&);
}  // namespace orders

namespace tables {
Res allDefs(Core&, Req&);
Res deviceDefs(Core&, Req&);
Res createDef(Core&, Req&);
Res updateDef(Core&, Req&);
Res deleteDef(Core&, Req&);
Res open(Core&, Req&);
Res openTable(Core&, Req&);
Res readOne(Core&, Req&);
Res move(Core&, Req&);
Res merge(Core&, Req&);
Res lock(Core&, Req&);
// The bill.
Res partialPayment(Core&, Req&);
Res close(Core&, Req&);
Res ledger(Core&, Req&);
Res voidPayment(Core&, Req&);
Res removeLines(Core&, Req&);
}  // namespace tables

namespace cash {
Res cashSession(Core&, Req&);
Res taking(Core&, Req&);
}  // namespace cash

namespace cards {
QCoro::Task<Res> terminals(std::shared_ptr<Core>, Req);
QCoro::Task<Res> sale(std::shared_ptr<Core>, Req);
QCoro::Task<Res> status(std::shared_ptr<Core>, Req);
QCoro::Task<Res> cancel(std::shared_ptr<Core>, Req);
QCoro::Task<Res> signature(std::shared_ptr<Core>, Req);
QCoro::Task<Res> refund(std::shared_ptr<Core>, Req);
QCoro::Task<Res> orderStatus(std::shared_ptr<Core>, Req);
Res refundRecorded(Core&, Req&);
QCoro::Task<Res> recover(std::shared_ptr<Core>, Req);
}  // namespace cards

namespace report {
QCoro::Task<Res> day(std::shared_ptr<Core>, Req);
}  // namespace report

}  // namespace tavrin::local
