#include "roles/kds/kds_role_app.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "roles/kds/rules/kds_rules.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "ui/staff_pin.h"

namespace tavrin {

FeedRoleApp::FeedRoleApp(FeedRoleServices services, DeviceSession& session, QString key, RoleEntry entry,
                         KdsScreenTimings timings, QObject* parent)
    : RoleApp(session, std::move(key), std::move(entry), parent), s_(std::move(services)), timings_(timings) {}

FeedRoleApp::~FeedRoleApp() { onStop(); }

QObject* FeedRoleApp::feedObject() const { return feed_.get(); }
QObject* FeedRoleApp::menuObject() const { return menu_.get(); }
QObject* FeedRoleApp::screenObject() const { return screen_.get(); }

void FeedRoleApp::onStart() {
  if (feed_) return;
  DeviceSession& session = this->session();
  const QPointer<DevLog> log(&s_.feed.log);

  // The live order feed, printing through the application's station printers, loaded at once (not awaited).
  feed_ = feed_role::makeFeed(s_, bell_);
  runDetached(feed_->load(session), log, QStringLiteral("order"), QStringLiteral("loading the order feed"));
  // The menu and the staff roster; a menu the hub relays, and the hub's going, reach this menu only.
  menu_ = feed_role::makeMenu(s_, session);
  feed_role::routeHubMenu(*feed_, menu_.get(), log);
  runDetached(menu_->load(), log, QStringLiteral("menu"), QStringLiteral("loading the menu"));
  // The kitchen screen over both.
  screen_ = std::make_unique<KdsScreenState>(KdsScreenServices{*feed_, session, s_.feed.clock, s_.feed.log, menu_.get()},
                                             timings_);
  // The order journey over the same feed, its sheets and questions shown over the kitchen screen.
  journey_ = std::make_unique<KdsJourney>(
      KdsJourneyServices{*feed_, session, s_.feed.clock, s_.feed.log, [this] { return signedIn_; }});

  lastGate_ = gateOpen();
  menuChanged_ = connect(menu_.get(), &MenuRepo::changed, this, &FeedRoleApp::syncRoster);
  sessionChanged_ = connect(&session, &DeviceSession::changed, this, [this] {
    if (gateOpen() == lastGate_) return;
    lastGate_ = gateOpen();
    Q_EMIT gateChanged();
  });
  syncRoster();
  Q_EMIT gateChanged();
}

void FeedRoleApp::onStop() {
  disconnect(sessionChanged_);
  disconnect(menuChanged_);
  sessionChanged_ = {};
  menuChanged_ = {};
  if (screen_) screen_->dispose();
  // The questions of an open sheet go with the feed; the journey itself stays until this role app goes, so a sheet
  // still on screen finds no order rather than freed links (it reads the feed through a guard).
  if (journey_) journey_->asker().dismissAll();
  // The hooks go with this feed: a frame the hub sends while the link closes reaches no menu.
  if (feed_) {
    feed_->setHubMenuHook(nullptr);
    feed_->setHubGoneHook(nullptr);
    feed_->dispose();
  }
  if (menu_) menu_->dispose();
  screen_.reset();
  menu_.reset();
  feed_.reset();
  bell_.reset();
}

bool FeedRoleApp::gateOpen() const { return kds::gateOpen(session().requireSignIn(), signedIn_); }

void FeedRoleApp::signIn(const QString& name) {
  if (name.isEmpty() || !signedIn_.isEmpty()) return;
  signedIn_ = name;
  lastGate_ = gateOpen();
  s_.feed.log.add(QStringLiteral("staff"), QStringLiteral("signed in on the pass"));
  Q_EMIT gateChanged();
}

void FeedRoleApp::storePinHash(const QString& staffId, const QString& hash) {
  if (!menu_ || staffId.isEmpty()) return;
  menu_->setPinHash(staffId, hash.isEmpty() ? std::nullopt : std::optional<QString>(hash));
}

void FeedRoleApp::syncRoster() {
  std::vector<MapRowsModel::Row> rows;
  if (menu_) {
    int at = 0;
    for (const StaffMember& m : menu_->staff()) {
      QVariantMap member{{QStringLiteral("_id"), m.id}, {QStringLiteral("name"), m.name},
                         {QStringLiteral("role"), m.role}};
      if (m.pinHash) member.insert(QStringLiteral("pinHash"), *m.pinHash);
      QVariantMap row{{QStringLiteral("id"), m.id},
                      {QStringLiteral("name"), m.name},
                      {QStringLiteral("role"), m.role},
                      {QStringLiteral("letter"), kds::avatarLetter(m.name)},
                      {QStringLiteral("digits"), StaffPin::digitsFor(m)},
                      {QStringLiteral("member"), member}};
      // Two members may share an id in a roster typed by hand: the place keeps each its own row.
      rows.push_back({m.id.isEmpty() ? QStringLiteral("#%1").arg(at) : m.id, row});
      ++at;
    }
  }
  roster_.sync(std::move(rows));
}

void registerFeedRoleApps(RoleAppFactory& factory, std::function<FeedRoleServices(DeviceSession&)> services,
                          KdsScreenTimings timings) {
  auto maker = [services, timings](DeviceSession& session, const QString& key,
                                   const RoleEntry& entry) -> std::unique_ptr<RoleApp> {
    return std::make_unique<FeedRoleApp>(services(session), session, key, entry, timings);
  };
  factory.set(QStringLiteral("KdsRoleApp"), maker);
}

}  // namespace tavrin
