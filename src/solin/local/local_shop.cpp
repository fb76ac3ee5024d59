/*
 * Puts a stand-alone shop together and takes it apart again. Installing opens the store first,
 * since the set-up, the picture server and the device API all work on it, and hands the API to the
 * client last. A picture server that fails to start is logged and passed over. Uninstalling
 * detaches the handler before anything is released, and the destructor does the same, so the
 * client must outlive the shop.
 */
#include "solin/local/local_shop.h"

#include "core/platform/dev_log.h"
#include "solin/local/dojo_shop.h"
#include "net/zone_client.h"
#include "solin/local/seed_shop.h"
#include "solin/local/shop_db.h"
#include "solin/local/solin_image_server.h"

#include <QPointer>

namespace tavrin {

LocalShop::LocalShop(ZoneClient& zone, std::shared_ptr<ShopDb> db) : zone_(zone), db_(std::move(db)) {}

LocalShop::~LocalShop() { uninstall(); }

std::unique_ptr<LocalShop> LocalShop::install(ZoneClient& zone, LocalShopSetup setup) {
  LocalApiServices& services = setup.services;
  Q_ASSERT(setup.random && services.clock && services.log && services.pins);
  auto db = ShopDb::openIn(setup.folder, *services.clock, *setup.random);
  // Without an account callback, or when it gives nothing, the set-up runs with a default
  // SolinAccount.
  const SolinAccount account = (services.account ? services.account() : std::nullopt).value_or(SolinAccount{});
  const bool seeded = seedShop(*db, account, setup.deviceId, setup.menuChoice);

  std::unique_ptr<LocalShop> shop(new LocalShop(zone, db));
  shop->seeded_ = seeded;
  try {
    shop->pictures_ = SolinImageServer::start(db->imagesDir(), int(db->metaInt(QStringLiteral("imagePort"))));
    // Written only when it changed: a shop started again on its port writes nothing to its disk for it.
    const QString port = QString::number(shop->pictures_->port());
    if (db->meta(QStringLiteral("imagePort")) != port) db->setMeta(QStringLiteral("imagePort"), port);
  } catch (const std::exception& e) {
    services.log->add(QStringLiteral("solin"), QStringLiteral("the shop's pictures could not be served"),
                      QString::fromUtf8(e.what()), LogLevel::warn);
  }

  services.db = db;
  if (services.dojo && !services.dojoShop) services.dojoShop = std::make_shared<ShopDojoRecord>(db, services.log);
  // Copied out here because services is moved into the device API below and must not be read after
  // that.
  shop->dojo_ = services.dojo;
  shop->dojoShop_ = services.dojoShop;
  // A request still running after the shop is uninstalled finds no picture server rather than a stale one.
  QPointer<SolinImageServer> pictures(shop->pictures_.get());
  services.pictureBase = [pictures] { return pictures && pictures->isListening() ? pictures->base() : QString(); };
  if (!services.zettleHere) services.zettleHere = [] { return false; };
  shop->api_ = std::make_unique<LocalApi>(std::move(services));
  zone.setLocalHandler(shop->api_.get());
  return shop;
}

void LocalShop::uninstall() {
  // A null api_ marks a shop already uninstalled, so the destructor can follow an explicit call.
  if (!api_) return;
  // A handler that has since replaced this one stays in place.
  if (zone_.localHandler() == api_.get()) zone_.clearLocalHandler();
  api_->dispose();
  api_.reset();
  if (pictures_) pictures_->stop();
  pictures_.reset();
  db_.reset();
  dojo_.reset();
  dojoShop_.reset();
}

QString LocalShop::deviceToken() const {
  return db_ ? db_->meta(QStringLiteral("deviceToken")).value_or(QString()) : QString();
}

}  // namespace tavrin
