#pragma once
// The process's TLS settings: every HTTP client of the process validates server certificates in the standard way
// (trusted chain, matching host name); nothing relaxes that. Loading the TLS backend and the system's certificates
// takes a while, so the settings are put in place just before the first request that needs them (an https
// address), not at start.

class QUrl;

namespace tavrin::tls {

// Puts the settings in place once, before a request to `url` when it is an https address.
void applyBefore(const QUrl& url);

}  // namespace tavrin::tls
