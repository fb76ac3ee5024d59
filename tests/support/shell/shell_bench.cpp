/*
 * Builds a device with its shop, role gate and customer display around one scripted cloud, and
 * lets a test drive it in blocking steps. The constructor wires the parts in order of need, mostly
 * by raw pointers and callbacks, so the members must outlive one another in that order. A typical
 * step scripts the cloud's answer, awaits the session call that fetches it, then waits one turn of
 * the event loop so that the role gate has reacted before the test looks. The fakes keep what they
 * were asked in plain lists and counters.
 */
#include "support/shell/shell_bench.h"

#include "support/await.h"
#include "solin/gzip.h"

#include <QDir>

#include <QQmlContext>
#include <QQmlEngine>

namespace tavrin::test {

namespace {
// The gate acts on the turn of the event loop after a change of the session: its call is posted before this one.
void settle() { nextTurn(); }
}  // namespace

// --- fakes ------------------------------------------------------------------------------------------------------

bool FakeWindow::fullScreen() {
  calls << QStringLiteral("fullScreen");
  return true;
}
bool FakeWindow::leaveFullScreen() {
  calls << QStringLiteral("leaveFullScreen");
  return true;
}
bool FakeWindow::frameless() {
  calls << QStringLiteral("frameless");
  return true;
}
bool FakeWindow::setBounds(const QRectF& b) {
  // Recorded before the outcome is decided, so a refused move shows up too. QRectF(1920, 0, 1024,
  // 768) becomes "bounds 1920,0 1024x768".
  calls << QStringLiteral("bounds %1,%2 %3x%4").arg(b.x()).arg(b.y()).arg(b.width()).arg(b.height());
  return !boundsFail;
}
std::optional<QList<QRectF>> FakeWindow::displays() {
  // One flag gives two kinds of failure: this call throws, while primary() returns no value, so
  // callers meet both.
  if (enumeratorFails) throw std::runtime_error("no displays");
  return screens;
}
std::optional<QRectF> FakeWindow::primary() {
  if (enumeratorFails) return std::nullopt;
  return primaryScreen;
}

QCoro::Task<> RecordingLock::init() {
  ++inits;
  co_return;
}
QCoro::Task<> RecordingLock::engage() {
  ++engages;
  // The attempt is counted even when no lock is offered; locked() then stays false.
  if (available) locked_ = true;
  co_return;
}
QCoro::Task<> RecordingLock::release() {
  ++releases;
  locked_ = false;
  co_return;
}

void RecordingSharing::apply(bool share) {
  calls << share;
  // Every call is listed, but only a change counts as a start or stop: apply(true), apply(true),
  // apply(false) leaves three calls, one start and one stop.
  if (share == running) return;
  running = share;
  if (share) ++starts;
  else ++stops;
}

void RecordingChrome::setImmersive(bool fullScreen) {
  // The base class still does its own part, so the recorder adds to the behaviour instead of
  // replacing it.
  SystemChrome::setImmersive(fullScreen);
  calls << (fullScreen ? QStringLiteral("immersive") : QStringLiteral("edgeToEdge"));
}
void RecordingChrome::portraitOnly() {
  SystemChrome::portraitOnly();
  calls << QStringLiteral("portrait");
}
void RecordingChrome::allOrientations() {
  SystemChrome::allOrientations();
  calls << QStringLiteral("allOrientations");
}

// --- bench ------------------------------------------------------------------------------------------------------

ShellBench::ShellBench(int thanksMs, QObject* parent) : QObject(parent) {
  // The clock is set before anything is built on it, so every part begins at the same fixed noon.
  clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
  // Preferences and log come before the session, because the service graph's getters dereference
  // these two pointers.
  prefs = std::make_unique<Preferences>(data.prefsFile());
  log = std::make_unique<DevLog>(*prefs, clock, data.paths().documentsFile(QStringLiteral("tavrin-devlog.txt")));
  log->load();
  SessionOptions options;
  options.defaultCloudBase = cloud.baseUrl();
  // An hour, here and for the hub watch, keeps periodic work from firing in the middle of a test;
  // refreshes happen when a test asks for them.
  options.heartbeatMs = 3'600'000;
  options.hub.probeTimeoutMs = 1000;
  options.hub.watchIntervalMs = 3'600'000;
  options.hub.addresses = [] { return QStringList{QStringLiteral("127.0.0.1")}; };
  session = graph.newSession(options);
  // The base is read from the session's configuration at each call, not copied now. The callback
  // holds a raw pointer, so it must not run once the session is gone.
  manager = graph.newManager([s = session.get()] { return s->config().apiBase(); });
  managerLogin = std::make_unique<ManagerLogin>(*manager);
  pins = std::make_unique<StaffPin>(*prefs, graph.http, [s = session.get()] { return s->config().writeBase(); });
  DeviceSession* device = session.get();
  solinStack = std::make_unique<SolinStack>(SolinStackServices{
      *prefs, secrets, clock, *log, graph.http, *pins, data.support(), ApiBases::of(device->config()),
      [device] { return device->installId(); }, [device] { return device->config().cloudBase(); }, {}, 20260302});
  solin = &solinStack->session;
  // The factory looks at dojoBase when it is called, so a test may set it after construction;
  // while it is empty there is no client. The 5 ms reread pause keeps polling short.
  solinLink.setServices(SolinScreenServices{solin, &solinStack->mode, &solinStack->backup, session.get(), prefs.get(),
                                            &clock, log.get(), [this](const QString& accountId) -> std::shared_ptr<DojoLocal> {
                                              if (dojoBase.isEmpty()) return nullptr;
                                              DojoTimings t;
                                              t.rereadPauseMs = 5;
                                              return std::make_shared<DojoClient>(
                                                  DojoClientServices{graph.http, clock, solinStack->dojoKeys, *log,
                                                                     [this] { return solin->dojoIds(); }, dojoBase, t},
                                                  accountId);
                                            }});
  gate = std::make_unique<RoleGate>(*session, *log, roleApps, GateEffects{&lock, &sharing, &chrome});
  customerDisplay = std::make_unique<CustomerDisplay>(*prefs, &window, &window, thanksMs);
  shell.setParts(Shell::Parts{session.get(), manager.get(), solin, gate.get(), customerDisplay.get(),
                              &questions, log.get()});
  // Every other request of a paired device gets an empty success.
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/branding"), ScriptedResponse::json(Json::object()));
}

ShellBench::~ShellBench() {
  // Users go before what they use: the gate was built on the session, and the callbacks in the
  // Solin stack hold a raw pointer to it, so the session is reset last.
  gate.reset();
  solinStack.reset();
  customerDisplay.reset();
  session.reset();
}

void ShellBench::load() {
  await(manager->load());
  await(session->load());
}

void ShellBench::answer(const QString& method, const QString& path, int status, const QString& body, int delayMs) {
  cloud.respond(method, path, ScriptedResponse::make(status, body.toUtf8(), "application/json").delay(delayMs));
}

QStringList ShellBench::bodiesTo(const QString& method, const QString& path) const {
  QStringList out;
  for (const RecordedRequest& r : cloud.requestsTo(method, path)) out << QString::fromUtf8(r.body);
  return out;
}

bool ShellBench::signInManager() {
  const Json answer = {{"kind", "staff"},
                       {"token", "mgr-token"},
                       {"tenant", {{"subdomain", "the-crown"}, {"name", "The Crown"}}},
                       {"staff", {{"firstName", "Ada"}, {"lastName", "Lovelace"}, {"role", "manager"}}}};
  cloud.queue(QStringLiteral("POST"), QStringLiteral("/api/auth/login"), ScriptedResponse::json(answer));
  try {
    // The credentials don't matter, since the scripted answer decides the outcome. An exception
    // counts as a failed sign-in, and a call that returns normally must still leave the manager
    // signed in.
    await(manager->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
  } catch (...) {
    return false;
  }
  return manager->signedIn();
}

bool ShellBench::solinSignIn(const QString& accountJson, bool released) {
  auto account = jr::parse(accountJson.toStdString());
  // Text that is not JSON, or JSON that is not an object, is turned down before the session is
  // touched.
  if (!account || !account->is_object()) return false;
  await(solin->signIn(QStringLiteral("tok-solin"), SolinAccount::fromJson(*account), std::nullopt));
  if (released) solin->release();
  return solin->signedIn();
}

void ShellBench::solinSignOut() {
  // The shop is uninstalled while its account is still signed in; the account goes only after
  // that.
  solinStack->mode.uninstall();
  await(solin->signOut());
}

void ShellBench::solinSeedShop(const QString& accountId) {
  auto store = solinStack->mode.openDb(accountId);
  store->put(QStringLiteral("fooditems"), Json{{"_id", "fi-1"}, {"name", "Toast"}});
  store->close();
}

void ShellBench::solinBlockShop(const QString& accountId) {
  // A folder takes the database file's name, with its parent folders made as needed. This must
  // come before the shop is first opened, as mkpath cannot replace an existing file.
  QDir().mkpath(QDir(solinStack->mode.folderFor(accountId)).filePath(QStringLiteral("shop.db")));
}

void ShellBench::answerLatestBackup(const QString& fileJson, const QString& backupAt) {
  ScriptedResponse answer =
      ScriptedResponse::make(200, gzip::compress(fileJson.toUtf8()), QByteArrayLiteral("application/gzip"));
  // With an empty time the header is left out altogether, not sent empty.
  if (!backupAt.isEmpty()) answer.header("x-backup-at", backupAt.toUtf8());
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/solin/backup/latest"), answer);
}

bool ShellBench::solinBackupNow() { return await(solinStack->backup.sendNow(QStringLiteral("manual"))) == BackupOutcome::sent; }

void ShellBench::resetCloud() {
  // Clearing the scripts also removes the branding answer given by the constructor, so it is put
  // back below. Profile and pairing answers are not, and a test must script those again.
  cloud.clearScripts();
  cloud.clearRequests();
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/branding"), ScriptedResponse::json(Json::object()));
}

QByteArray ShellBench::profileOf(const QString& role, bool isMaster, const QString& realtime, bool kioskLock,
                                 bool sharePrinter) {
  Json profile = {
      {"device",
       {{"_id", "dev-1"},
        {"name", "Front till"},
        {"role", role.toStdString()},
        {"isBranchMaster", isMaster},
        {"realtime", realtime.toStdString()},
        {"sharePrinter", sharePrinter}}},
      {"branch", {{"name", "The Crown"}, {"subdomain", "the-crown"}, {"currency", "GBP"}}},
  };
  // Without the lock the profile has no "kiosk" entry at all, rather than one with lock set to
  // false.
  if (kioskLock) profile["device"]["kiosk"] = {{"lock", true}, {"unlockHash", "ab"}};
  return QByteArray::fromStdString(profile.dump());
}

void ShellBench::answerPairingAs(const QString& role) {
  // Pairing takes two requests: the claim hands out the token, and the profile then names the
  // role. Both are scripted here, with the device neither hub nor locked.
  cloud.respond(QStringLiteral("POST"), QStringLiteral("/api/device/claim"),
                ScriptedResponse::json({{"token", kBenchToken.toStdString()}}));
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/me"),
                ScriptedResponse::make(200, profileOf(role, false, QStringLiteral("client"), false, false),
                                       "application/json"));
}

bool ShellBench::pairAs(const QString& role, bool isMaster, const QString& realtime) {
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/me"),
                ScriptedResponse::make(200, profileOf(role, isMaster, realtime, false, false), "application/json"));
  try {
    // The profile is scripted before this call because pairing reads it. Only after the extra turn
    // has the gate acted on the new role, so callers can check its effects at once.
    await(session->pair(kBenchToken));
    settle();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ShellBench::applyProfile(const QString& role, bool isMaster, const QString& realtime, bool kioskLock,
                              bool sharePrinter) {
  const QByteArray profile = profileOf(role, isMaster, realtime, kioskLock, sharePrinter);
  // This replaces the standing profile, so later refreshes get the same one until it is scripted
  // again.
  cloud.respond(QStringLiteral("GET"), QStringLiteral("/api/device/me"),
                ScriptedResponse::make(200, profile, "application/json"));
  try {
    // The periodic refresh is what carries a changed role, hub flag or realtime mode to a running device.
    await(session->refreshMaster());
    settle();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void ShellBench::unpair() {
  await(session->unpair());
  settle();
}

int ShellBench::requestCount(const QString& path) const {
  int n = 0;
  // Requests count whatever their method, so a GET and a POST to one path make two.
  for (const auto& r : cloud.requests())
    if (r.path == path) ++n;
  return n;
}

void ShellBench::showCart(const QVariantList& lines, const QString& currency, double total) {
  QList<CustomerLine> out;
  for (const QVariant& v : lines) {
    const QVariantMap m = v.toMap();
    // A key left out falls back to its type's default: a line with only a name gets quantity 0, no
    // options and price 0.
    out.append(CustomerLine{m.value("qty").toInt(), m.value("name").toString(), m.value("options").toStringList(),
                            m.value("price").toDouble()});
  }
  customerDisplay->showCart(out, currency, total);
}

void ShellBench::twoMonitors(bool on) {
  // The second screen starts at x = 1920, where the first ends. Both stay in place when `on` is
  // false; only the display is switched.
  window.screens = {QRectF(0, 0, 1920, 1080), QRectF(1920, 0, 1024, 768)};
  customerDisplay->setEnabled(on);
}

void ShellBench::attach(QQmlEngine& engine) {
  Shell::attach(engine, shell);
  SolinLink::attach(engine, solinLink);
  // The engine does not take ownership of the bench, which must outlive the screens that use it.
  engine.rootContext()->setContextProperty(QStringLiteral("TestShell"), this);
}

}  // namespace tavrin::test
