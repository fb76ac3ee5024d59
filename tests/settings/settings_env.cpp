/*
 * Answers the settings' questions from values a test has set, and builds the paired till, the
 * manager sign-in and the services behind them. No question waits for anything, so its answer must
 * be in place before the code that asks is called. open() comes first, because it makes the till
 * that serveStaff(), services() and screen() read from. The screen is built on first use, with the
 * services as they are at that moment, and is taken down before the till.
 */
#include "settings_env.h"

#include "core/platform/preferences.h"
#include "roles/terminal/till_sales.h"
#include "services/menu_repo.h"
#include "ui/menu_arrange.h"
#include "ui/staff_pin.h"
#include "ui/till_customise.h"
#include "payments/payment_gateway.h"
#include "roles/manager/manager_session.h"


namespace tavrin::test {

// The question is recorded before the queue is looked at, so a dismissed one is counted too. An
// empty entry in the queue also means dismissed, which lets a test dismiss one question and answer
// the next.
QCoro::Task<std::optional<int>> ScriptedAsks::choose(QString title, QVariantList entries) {
  chooseTitles << title;
  chooseEntries << entries;
  if (choices.empty()) co_return std::nullopt;
  const std::optional<int> c = choices.front();
  choices.pop_front();
  co_return c;
}

// The answer is not used up: every call gets the same one until the test changes it.
QCoro::Task<std::optional<PinChangeAnswer>> ScriptedAsks::changePin(QString name, int digits) {
  pinAsked.append({name, digits});
  co_return pin;
}

QCoro::Task<std::optional<QString>> ScriptedAsks::sensorKey() { co_return sensor; }

QCoro::Task<std::optional<QString>> ScriptedAsks::text(QString title, QString, QString initial) {
  textAsked << title + QLatin1Char('|') + initial;
  co_return text_;
}

QCoro::Task<std::optional<TableEditAnswer>> ScriptedAsks::editTable(QVariantMap table, QStringList) {
  editAsked << table;
  co_return edit;
}

// Keeps only the rooms of the latest call, unlike the lists that grow with each question.
QCoro::Task<std::optional<TableRunAnswer>> ScriptedAsks::addTables(QStringList rooms) {
  runRooms = rooms;
  co_return run;
}

QCoro::Task<std::optional<NewPersonAnswer>> ScriptedAsks::addPerson(QString bossPin, QString staffPin) {
  personAsked << bossPin + QLatin1Char('|') + staffPin;
  if (people.empty()) co_return std::nullopt;
  const std::optional<NewPersonAnswer> p = people.front();
  people.pop_front();
  co_return p;
}

QCoro::Task<bool> ScriptedAsks::confirm(QString title, QString text, QString confirm) {
  confirmAsked << title + QLatin1Char('|') + text + QLatin1Char('|') + confirm;
  co_return confirmAnswer;
}

// Declines each time, so a test can count the question but never goes on to unpair.
QCoro::Task<bool> ScriptedAsks::confirmUnpair() {
  ++unpairAsked;
  co_return false;
}

// The check is needed because calling an empty std::function throws.
QCoro::Task<> ScriptedAsks::managerSignIn() {
  ++signInAsked;
  if (onSignIn) onSignIn();
  co_return;
}

QCoro::Task<bool> ScriptedAsks::askManager(QString reason) {
  managerAsked << reason;
  co_return approve;
}

// The callback for a new hash is left uncalled; only the PIN is answered.
QCoro::Task<std::optional<QString>> ScriptedAsks::managerPin(StaffMember manager, std::function<void(const QString&)>) {
  pinSheetFor << manager.name;
  co_return managerPinAnswer;
}

QCoro::Task<> ScriptedAsks::managerMode() {
  ++managerModeAsked;
  co_return;
}

QCoro::Task<TerminalPick> ScriptedAsks::pickTerminal(TerminalPicker*) { co_return TerminalPick::none(); }

QCoro::Task<> ScriptedAsks::cardMachine() {
  ++cardMachineOpened;
  co_return;
}

// services() copies these limits, so a test that wants others must set them before the first
// screen().
SettingsTest::SettingsTest() {
  timings.pinChangeMs = 1500;
  timings.sensorKeyMs = 1500;
  timings.floorLoadMs = 1500;
}

// The screen holds pointers taken from the till, so it goes first. The till is null when a test
// never called open().
SettingsTest::~SettingsTest() {
  screen_.reset();
  if (till) till->stop();
  till.reset();
}

// The order matters, as tests pick people by index: Cy is 2. Ada has no pinHash, so she is still
// on the starting PIN.
Json SettingsTest::defaultStaff() {
  return Json::parse(R"([
    {"_id": "m1", "name": "Ada", "role": "manager"},
    {"_id": "o1", "name": "Bo", "role": "owner", "pinHash": "abc"},
    {"_id": "s1", "name": "Cy", "role": "staff", "pinHash": "def"}
  ])");
}

void SettingsTest::open(const Json& profile, const Json& staff) {
  pair(profile);
  prefs().setString(StaffPin::kBossStartKey, QStringLiteral("907580"));
  prefs().setString(StaffPin::kStaffStartKey, QStringLiteral("8069"));
  till = newTill();
  serveStaff(staff);
}

void SettingsTest::serveStaff(const Json& staff) {
  // Counts on across tests, so each roster comes with a menu version not used before. Both answers
  // below carry the same one.
  static int version = 0;
  const std::string v = "v" + std::to_string(++version);
  Json boot{{"menuVersion", v},
            {"menu", {{"categories", Json::array({Json{{"_id", "c1"}, {"name", "Mains"}}})},
                      {"items", Json::array({Json{{"_id", "i1"}, {"name", "Pie"}, {"price", 4}, {"categoryId", "c1"}}})}}},
            {"staff", staff}};
  cloud.respond("GET", "/api/device/menu-version", ScriptedResponse::json(Json{{"menuVersion", v}}));
  cloud.respond("GET", "/api/device/bootstrap", ScriptedResponse::json(boot));
  await(till->menu()->forceRefresh());
}

SettingsServicesPtr SettingsTest::services() {
  auto s = std::make_shared<SettingsServices>(*session, graph.http, log(), prefs(), clock);
  s->manager = manager.get();
  s->feed = till->feed();
  s->tables = till->tables();
  s->menu = till->menu();
  s->menuLink = qobject_cast<MenuRepoLink*>(till->menuLinkObject());
  // The gateway is left unset when the till's payments are not a recovering slot.
  if (auto* slot = qobject_cast<RecoveringCardSlot*>(till->payments())) s->gateway = slot->gateway();
  s->customise = elements->tillCustomise();
  s->arrange = elements->menuArrange();
  s->pins = &elements->staffPin();
  s->store = store.get();
  // Captures a copy: changing lanAddress later does not reach services already handed out.
  s->lanAddress = [address = lanAddress] { return std::optional<QString>(address); };
  s->build = till->build();
  s->timings = timings;
  return s;
}

SettingsScreenState& SettingsTest::screen() {
  if (!screen_) {
    screen_ = std::make_unique<SettingsScreenState>();
    // Connected before attach(), so a notice raised while attaching is recorded as well.
    record(*screen_);
    screen_->attach(services(), &asks);
  }
  return *screen_;
}

void SettingsTest::record(SettingsPageState& page) {
  QObject::connect(&page, &SettingsPageState::notice, [this](const QString& text, int, bool error) {
    notices << (error ? QStringLiteral("! ") + text : text);
  });
}

void SettingsTest::signInManager() {
  cloud.queue("POST", "/api/auth/login",
              ScriptedResponse::json({{"kind", "staff"},
                                      {"token", "tok-123"},
                                      {"tenant", {{"subdomain", "the-crown"}, {"name", "The Crown"}}},
                                      {"staff", {{"firstName", "Ada"}, {"lastName", "L"}, {"role", "manager"}}}}));
  await(manager->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
}

// Only the session's address changes. The fake cloud keeps its scripts, so cloudUp() finds them
// again.
void SettingsTest::cloudDown() { session->settings().setServer(QStringLiteral("http://127.0.0.1:%1").arg(downPort.port())); }

void SettingsTest::cloudUp() { session->settings().setServer(cloud.baseUrl()); }

// Matches part of a line and minds capitals; a line without a detail counts as having an empty
// one.
bool SettingsTest::inLog(const QString& text) {
  for (const LogLine& l : log().lines())
    if (l.message.contains(text) || l.detail.value_or(QString()).contains(text)) return true;
  return false;
}

}  // namespace tavrin::test
