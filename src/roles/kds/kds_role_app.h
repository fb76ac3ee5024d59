#pragma once
// The kitchen display as far as it is built: it runs the live order feed (and the menu that the shop hub may
// relay to it) from the moment the role gate starts it until the gate replaces it, and shows the role's
// placeholder page until its screens are built. The feed prints kitchen tickets from the hub's and the cloud's
// orders, rings for new ones, and takes the back office's print jobs. Its feed and menu are made as the till's
// are (`feed_role`).

#include "feed/feed_role.h"
#include "shell/role_app.h"

#include <memory>

namespace tavrin {

class FeedRoleApp : public PlaceholderRoleApp {
  Q_OBJECT
  Q_PROPERTY(QObject* feed READ feedObject CONSTANT)

 public:
  FeedRoleApp(FeedRoleServices services, DeviceSession& session, QString key, RoleEntry entry,
              QObject* parent = nullptr);
  ~FeedRoleApp() override;

  TerminalState* feed() const { return feed_.get(); }
  QObject* feedObject() const;
  MenuRepo* menu() const { return menu_.get(); }

 protected:
  void onStart() override;
  void onStop() override;

 private:
  FeedRoleServices s_;
  std::unique_ptr<AppBell> bell_;
  std::unique_ptr<MenuRepo> menu_;
  std::unique_ptr<TerminalState> feed_;
};

// Registers the kitchen display ("KdsRoleApp") with the role gate's factory; `services` gives what each new role
// app gets (the session's addresses are read at each call).
void registerFeedRoleApps(RoleAppFactory& factory, std::function<FeedRoleServices(DeviceSession&)> services);

}  // namespace tavrin
