/*
 * Keeps the current client, hub and peer link in guarded pointers that own nothing and read null
 * once their object is destroyed.
 */
#include "lan/lan_session.h"

#include "lan/lan_hub.h"
#include "lan/master_client.h"

namespace tavrin::lan {

MasterClient* LanRegistry::currentClient() const { return currentClient_.data(); }
void LanRegistry::setCurrentClient(MasterClient* client) { currentClient_ = client; }
void LanRegistry::clearCurrentClient(MasterClient* client) {
  // After A is replaced by B, a late clear for A leaves B in place.
  if (currentClient_.data() == client) currentClient_.clear();
}

LanHub* LanRegistry::runningHub() const { return runningHub_.data(); }
void LanRegistry::setRunningHub(LanHub* hub) { runningHub_ = hub; }
void LanRegistry::clearRunningHub(LanHub* hub) {
  if (runningHub_.data() == hub) runningHub_.clear();
}

MasterClient* LanRegistry::peerLink() const { return peerLink_.data(); }
// No compare-and-clear here: null empties it, whichever link is held.
void LanRegistry::setPeerLink(MasterClient* link) { peerLink_ = link; }

}  // namespace tavrin::lan
