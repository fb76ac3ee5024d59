#include "shell/side_sessions.h"

#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "net/zone_client.h"
#include "session/session_keys.h"

namespace tavrin {

QCoro::Task<> PlaceholderSolinSession::prepareAtLaunch() {
  try {
    const auto token = co_await secrets_.read(QString::fromLatin1(keys::deviceToken));
    if (!token || !token->startsWith(zone::kSolinTokenPrefix)) co_return;
    // The shop that issued it is not signed in on this device: the device starts unpaired.
    co_await secrets_.remove(QString::fromLatin1(keys::deviceToken));
    prefs_.remove(keys::role);
    Preferences& prefs = prefs_;
    co_await prefs.written();
  } catch (...) {
    // Never fails towards start-up.
  }
}

}  // namespace tavrin
