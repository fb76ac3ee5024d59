#pragma once
// The role apps the application can become: one registrar per role in one table (app_roles.cpp), each giving the
// role gate's factory its maker with what that role takes of the application's services. A new role is its own
// folder under src/roles and one entry here.

#include "app/first_frame_fonts.h"

#include <QString>
#include <QUrl>
#include <memory>
#include <vector>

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

// The page the role gate shows first for a device paired (or not) in `role`: the role app's page of a known role,
// the unpaired frame for a device that is not paired; none (nothing to load ahead) for an unknown role.
QUrl firstPageOf(bool paired, const QString& role);
// The same, guessed from the stored role alone before the device session (which also reads the secrets) has
// loaded: start-up begins loading that page's files early; a wrong guess costs only that.
QUrl likelyFirstPage(const Preferences& prefs);

// The fonts of the first frame of `page` (a first page above); none for a page not listed.
const std::vector<FirstFrameFont>& firstFrameFonts(const QUrl& page);

}  // namespace tavrin
