#pragma once
// Ending a network reply that is no longer wanted.

class QNetworkReply;

namespace tavrin {

// Ends a reply that is no longer wanted and deletes it at once: aborted while still under way (which ends its
// transfer), and gone before anything the network thread had already sent it arrives. Its end may be on the way
// in (a 404's failure, say): delivered after an abort, it would fail the reply a second time ("must only be called
// once"). Never from inside one of the reply's own signals.
void letGo(QNetworkReply* reply);

}  // namespace tavrin
