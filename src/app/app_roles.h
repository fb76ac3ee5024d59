#pragma once
// The role apps the application can become: one registrar per role in one table (app_roles.cpp), each giving the
// role gate's factory its maker with what that role takes of the application's services. A new role is its own
// folder under src/roles and one entry here.

#include <QUrl>
#include <memory>

namespace tavrin {

class AppContext;
class CustomerDisplay;
class Preferences;
class RoleAppFactory;

// What the registrars read the roles' services from; both outlive every role app.
struct RoleWiring {
  AppContext& app;
  // The till's customer display, made later in start-up (none until then, and none without a second screen).
  std::unique_ptr<CustomerDisplay>& display;
};

// Gives `factory` the maker of every role in the table.
void registerRoleApps(RoleAppFactory& factory, const RoleWiring& wiring);

// The page the role gate is likely to show first, read from the stored role alone (the device session, which also
// reads the secrets, is not loaded yet): the role app's page for a known role, else the unpaired frame. Start-up
// begins loading its files early; a wrong guess costs only that.
QUrl likelyFirstPage(const Preferences& prefs);

}  // namespace tavrin
