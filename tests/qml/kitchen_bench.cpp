/*
 * Runs a kitchen role app for QML tests on the shell bench's session, scripted cloud and clock.
 * pair() must succeed before start() can build the app, and showOrders() and offerMenu() return
 * false until that app has a feed or menu to fill. Timer ticks are set too far apart to matter, so
 * a test moves time with advance().
 */
#include "kitchen_bench.h"

#include "feed/terminal_state.h"
#include "services/menu_cache_store.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "support/await.h"
#include "support/shell/shell_bench.h"
#include "support/test_env.h"

#include <QJSEngine>
#include <QJSValue>
#include <QJsonDocument>
#include <QQmlContext>
#include <QQmlEngine>

namespace tavrin::test {

namespace {

Json jsonOf(QVariant v) {
  // Arrays and objects from QML can arrive wrapped in a QJSValue, which QJsonDocument cannot
  // convert until it is unwrapped.
  if (v.typeId() == qMetaTypeId<QJSValue>()) v = v.value<QJSValue>().toVariant();
  const QByteArray text = QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact);
  // Text that does not parse, such as the empty text a plain number yields, becomes a null Json
  // that fails is_array().
  return jr::parse(std::string_view(text.constData(), std::size_t(text.size()))).value_or(Json());
}

}  // namespace

KitchenBench::KitchenBench(ShellBench& shell, QObject* parent) : QObject(parent), shell_(shell) {}

KitchenBench::~KitchenBench() { stop(); }

bool KitchenBench::pair(const QString& station, bool requireSignIn) {
  // The app goes first because it runs on the session that is about to be unpaired.
  stop();
  if (shell_.session && shell_.session->isPaired()) await(shell_.session->unpair());
  const QByteArray base = ShellBench::profileOf(QStringLiteral("kitchen"), false, QStringLiteral("client"), false, false);
  auto profile = jr::parse(std::string_view(base.constData(), std::size_t(base.size())));
  if (!profile || !profile->is_object()) return false;
  (*profile)["device"]["station"] = station.toStdString();
  (*profile)["device"]["requireSignIn"] = requireSignIn;
  (*profile)["device"]["name"] = "The Crown Pass";
  const QByteArray body = QByteArray::fromStdString(profile->dump());
  shell_.cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/me"),
                       ScriptedResponse::make(200, body, "application/json"));
  shell_.cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/orders"), ScriptedResponse::json(Json::array()));
  try {
    await(shell_.session->pair(kBenchToken));
    nextTurn();
    return shell_.session->isPaired();
  } catch (const std::exception&) {
    // A failed pairing reaches QML as false, which the test can verify, instead of an exception.
    return false;
  }
}

QObject* KitchenBench::start() {
  stop();
  if (!shell_.session || !shell_.session->isPaired()) return nullptr;
  if (!shell_.graph.printers) shell_.graph.makeServices();
  // Made once and kept through stop(), so a restarted app gets the same cache object.
  if (!menuCache_) menuCache_ = std::make_unique<MenuCacheStore>(shell_.data.support());
  FeedRoleServices feed{.feed = shell_.graph.feedServices(), .printers = *shell_.graph.printers,
                        .menuCache = *menuCache_};
  // 3,600,000 ms is one hour, longer than a test runs.
  feed.options.tickMs = 3'600'000;  // the tests run the ticks themselves
  feed.options.hubTimings.beaconPort = 0;
  KdsScreenTimings timings;
  timings.tickMs = 3'600'000;
  timings.undoTickMs = 3'600'000;
  DeviceSession& session = *shell_.session;
  const RoleEntry* entry = role_table::find(session.role());
  if (!entry) return nullptr;
  app_ = std::make_unique<FeedRoleApp>(feed, session, role_table::keyFor(*entry, session.isMaster(), session.realtime()),
                                       *entry, timings);
  // QML takes ownership of a parentless object returned from an invokable, and its garbage
  // collector could then delete what app_ owns.
  QJSEngine::setObjectOwnership(app_.get(), QJSEngine::CppOwnership);
  app_->start();
  return app_.get();
}

void KitchenBench::stop() {
  if (app_) app_->stop();
  app_.reset();
}

bool KitchenBench::showOrders(const QVariant& orders) {
  if (!app_ || !app_->feed()) return false;
  const Json json = jsonOf(orders);
  if (!json.is_array()) return false;
  QList<Order> list;
  try {
    // All rows are read before any is applied, so one bad row leaves the board as it was.
    for (const Json& row : json) list << Order::fromJson(row);
  } catch (const std::exception&) {
    return false;
  }
  await(app_->feed()->applyOrders(list));
  Q_EMIT app_->feed()->changed();
  return true;
}

bool KitchenBench::offerMenu(const QVariant& staff, const QVariant& items) {
  if (!app_ || !app_->menu()) return false;
  Json bootstrap{{"menuVersion", "v1"},
                 {"menu", {{"categories", Json::array()}, {"items", jsonOf(items)}}},
                 {"staff", jsonOf(staff)}};
  // Items that are not a list become an empty menu, while staff is passed on as given.
  if (!bootstrap["menu"]["items"].is_array()) bootstrap["menu"]["items"] = Json::array();
  shell_.cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/menu-version"),
                       ScriptedResponse::json(Json{{"menuVersion", "v1"}}));
  shell_.cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/bootstrap"), ScriptedResponse::json(bootstrap));
  // The version is "v1" on every call, so it cannot show that a second offer differs from the
  // first. The refresh is therefore forced.
  await(app_->menu()->forceRefresh());
  return app_->menu()->hasMenu();
}

QString KitchenBench::now() const { return shell_.clock.now().toString(Qt::ISODate); }

void KitchenBench::advance(double ms) {
  // The clock moves before the tick so the screen reads the new time. Fractions of a millisecond
  // are dropped: 1500.9 advances 1500.
  shell_.clock.advance(qint64(ms));
  if (app_ && app_->screen()) app_->screen()->tick();
}

void KitchenBench::setProductTotals(bool on) { shell_.session->settings().setProductSummary(on); }
void KitchenBench::setLanes(int lanes) { shell_.session->settings().setKdsLanes(lanes); }
// Unlike the two settings above, this goes through the running feed and does nothing without one.
void KitchenBench::setProducts(bool on) {
  if (app_ && app_->feed()) await(app_->feed()->setShowProducts(on));
}

void attachKitchenBench(QQmlEngine& engine) {
  // "TestShell" must already be set on the root context, otherwise no kitchen bench is attached.
  auto* shell = qobject_cast<ShellBench*>(engine.rootContext()->contextProperty(QStringLiteral("TestShell")).value<QObject*>());
  if (!shell) return;
  // The engine owns the bench, which holds a reference to the shell, so the shell has to outlive
  // it.
  engine.rootContext()->setContextProperty(QStringLiteral("TestKitchenApp"), new KitchenBench(*shell, &engine));
}

}  // namespace tavrin::test
