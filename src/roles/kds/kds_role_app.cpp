#include "roles/kds/kds_role_app.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"
#include "services/menu_repo.h"
#include "session/device_session.h"

namespace tavrin {

FeedRoleApp::FeedRoleApp(FeedRoleServices services, DeviceSession& session, QString key, RoleEntry entry,
                         QObject* parent)
    : PlaceholderRoleApp(session, std::move(key), std::move(entry), parent), s_(std::move(services)) {}

FeedRoleApp::~FeedRoleApp() { onStop(); }

QObject* FeedRoleApp::feedObject() const { return feed_.get(); }

void FeedRoleApp::onStart() {
  if (feed_) return;
  DeviceSession& session = this->session();
  const QPointer<DevLog> log(&s_.feed.log);

  // The menu, which the shop hub may relay to this device.
  menu_ = feed_role::makeMenu(s_, session);
  feed_ = feed_role::makeFeed(s_, bell_);
  feed_role::routeHubMenu(*feed_, menu_.get(), log);
  runDetached(menu_->load(), log, QStringLiteral("menu"), QStringLiteral("loading the menu"));
  runDetached(feed_->load(session), log, QStringLiteral("order"), QStringLiteral("loading the order feed"));
}

void FeedRoleApp::onStop() {
  if (feed_) feed_->dispose();
  if (menu_) menu_->dispose();
  feed_.reset();
  menu_.reset();
  bell_.reset();
}

void registerFeedRoleApps(RoleAppFactory& factory, std::function<FeedRoleServices(DeviceSession&)> services) {
  auto maker = [services](DeviceSession& session, const QString& key,
                          const RoleEntry& entry) -> std::unique_ptr<RoleApp> {
    return std::make_unique<FeedRoleApp>(services(session), session, key, entry);
  };
  factory.set(QStringLiteral("KdsRoleApp"), maker);
}

}  // namespace tavrin
