#pragma once
// The stand-alone shop's own device API. While a stand-alone shop is installed, the application-wide HTTP client
// offers it every "/api/" request; it answers those for this device or a configured API host inside the process,
// from the shop's document store, with the cloud's paths, statuses and JSON shapes, so that no screen or service
// can tell who answered. It never listens on a socket: answers reach the caller as ordinary streamed replies (the
// event stream is one held open).
//
// Every request holds the shop (its store, its card-terminal client) for as long as it runs, so a request that
// resumes after `dispose` (a card route waiting for the terminal when the shop is uninstalled) still books what
// happened there, into a store that closes only when the last request lets it go; it opens no event stream.

#include "core/domain/json.h"
#include "net/zone_client.h"
#include "services/api_bases.h"
#include "solin/solin_account.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class Clock;
class DevLog;
class DojoLocal;
class DojoShop;
class ShopDb;
class StaffPin;

namespace local {
class Core;
}  // namespace local

struct LocalApiServices {
  std::shared_ptr<ShopDb> db;
  // The stand-alone account, or none; a getter that throws counts as none.
  std::function<std::optional<SolinAccount>()> account;
  // The shop's card-terminal client and its settings; none when the shop has no card terminals.
  std::shared_ptr<DojoLocal> dojo;
  std::shared_ptr<DojoShop> dojoShop;
  // "http://127.0.0.1:<port>" of the loopback picture server, "" while it is not running.
  std::function<QString()> pictureBase;
  // Started after a new cash-up has been stored (the end-of-day backup).
  std::function<void()> dayClosed;
  // Whether an in-app card reader is present (never on this platform).
  std::function<bool()> zettleHere;
  // The device API's bases: a request to one of their hosts (or this device) is the shop's.
  ApiBases bases;
  const Clock* clock = nullptr;
  DevLog* log = nullptr;
  const StaffPin* pins = nullptr;
};

class LocalApi : public LocalHandler {
 public:
  using Services = LocalApiServices;
  static constexpr int kRouteCount = 89;
  static constexpr qsizetype kLargestBody = 32 * 1024 * 1024;
  static constexpr int kDeepestBody = 64;

  explicit LocalApi(Services services);
  ~LocalApi() override;
  LocalApi(const LocalApi&) = delete;
  LocalApi& operator=(const LocalApi&) = delete;

  // The answer to a request of this device's API; nullptr for any other request (it goes to the network). Never
  // throws for a request it takes: a failure is answered 500 and logged.
  QCoro::Task<std::unique_ptr<HttpStream>> handle(HttpRequest request) override;
  // Closes every open event stream; later requests open none.
  void dispose();

  // The host of `uri` is this device or one of the configured API hosts.
  static bool isTavrinHost(const QUrl& uri, const ApiBases& bases);

  // The device profile, the bootstrap and the menu version as the routes answer them.
  Json me();
  Json bootstrap();
  QString menuVersion();
  // Event streams handed out and not yet closed.
  int openEventStreams() const;

 private:
  std::shared_ptr<local::Core> core_;
};

}  // namespace tavrin
