#pragma once
// An installed stand-alone shop: its store, its loopback picture server and its own device API, with the
// application-wide HTTP client handing it every request of this device's API.
//
//   auto shop = LocalShop::install(zone, setup);   // opens, sets the shop up once, serves pictures, answers
//   ...
//   shop->uninstall();                              // or drop it: the client first, then the rest
//
// `install` opens (or creates) the account's shop.db, runs the first-run set-up when the shop is new, gives a shop
// with a card-terminal client its Dojo record over the store (unless the setup names one), starts the picture server on the port it had last time (another when that one is taken; without one when none can be had,
// which is logged), builds the device API and sets it as the client's local handler. `uninstall` clears the
// handler first, disposes of the device API (its event streams end), stops the picture server and lets go of the
// store; requests still running keep the store until they end.

#include "solin/local/local_api.h"

#include <QString>
#include <memory>

namespace tavrin {

class ShopDb;
class ShopRandom;
class SolinImageServer;
class ZoneClient;

struct LocalShopSetup {
  // The shop's folder (`ShopDb::folderFor` of the application-support folder and the account id).
  QString folder;
  // This device's id for a new shop ("" makes one) and the menu chosen at registration ("starter" or "empty").
  QString deviceId;
  QString menuChoice = QStringLiteral("empty");
  ShopRandom* random = nullptr;
  // What the shop's device API is built with; its store and picture base are the installation's own. The account
  // is also read once at installation, to set a new shop up.
  LocalApiServices services;
};

class LocalShop {
 public:
  // Throws when the store cannot be opened or set up; nothing is installed then.
  static std::unique_ptr<LocalShop> install(ZoneClient& zone, LocalShopSetup setup);
  ~LocalShop();
  LocalShop(const LocalShop&) = delete;
  LocalShop& operator=(const LocalShop&) = delete;

  void uninstall();
  bool installed() const { return api_ != nullptr; }
  // This installation set a new shop up (its first-run content was written).
  bool seeded() const { return seeded_; }

  ShopDb& db() { return *db_; }
  // The shop's card-terminal client and its Dojo record; none when the shop has no card terminals.
  std::shared_ptr<DojoLocal> dojo() const { return dojo_; }
  std::shared_ptr<DojoShop> dojoShop() const { return dojoShop_; }
  std::shared_ptr<ShopDb> sharedDb() const { return db_; }
  LocalApi& api() { return *api_; }
  // None when no port could be had.
  SolinImageServer* pictures() { return pictures_.get(); }
  // The device token with which this device is paired to its own shop.
  QString deviceToken() const;

 private:
  LocalShop(ZoneClient& zone, std::shared_ptr<ShopDb> db);

  ZoneClient& zone_;
  std::shared_ptr<ShopDb> db_;
  std::unique_ptr<SolinImageServer> pictures_;
  std::unique_ptr<LocalApi> api_;
  std::shared_ptr<DojoLocal> dojo_;
  std::shared_ptr<DojoShop> dojoShop_;
  bool seeded_ = false;
};

}  // namespace tavrin
