#pragma once
// The till and the kitchen display as far as they are built: each runs the live order feed (and the menu that the
// shop hub may relay to it) from the moment the role gate starts it until the gate replaces it, and shows the
// role's placeholder page until its screens are built. The feed prints kitchen tickets from the hub's and the
// cloud's orders, rings for new ones, and takes the back office's print jobs.

#include "shell/role_app.h"

#include <memory>

namespace tavrin {

class AppContext;
class AppBell;
class MenuRepo;
class TerminalState;

class FeedRoleApp : public PlaceholderRoleApp {
  Q_OBJECT
  Q_PROPERTY(QObject* feed READ feedObject CONSTANT)

 public:
  FeedRoleApp(AppContext& app, DeviceSession& session, QString key, RoleEntry entry, QObject* parent = nullptr);
  ~FeedRoleApp() override;

  TerminalState* feed() const { return feed_.get(); }
  QObject* feedObject() const;
  MenuRepo* menu() const { return menu_.get(); }

 protected:
  void onStart() override;
  void onStop() override;

 private:
  AppContext& app_;
  std::unique_ptr<AppBell> bell_;
  std::unique_ptr<MenuRepo> menu_;
  std::unique_ptr<TerminalState> feed_;
};

// Registers the till ("TerminalRoleApp") and the kitchen display ("KdsRoleApp") with the role gate's factory.
void registerFeedRoleApps(RoleAppFactory& factory, AppContext& app);

}  // namespace tavrin
