#pragma once
// Reading a menu into the records a device sells from. Plain values only, so the work runs on a worker thread:
// a menu of a thousand items is about 3 MB of JSON, far too much to decode while the screen waits.

#include "core/domain/json.h"
#include "core/domain/menu.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

namespace tavrin {

// What a device shows of one menu on its channel.
struct MenuSnapshot {
  QList<Category> categories;  // not hidden on the channel, in the channel's order
  QList<MenuItem> offInPanel;  // switched off in the management panel ("isActive" false)
  QList<MenuItem> items;       // on sale on the channel, in the channel's order
  QSet<QString> offSale;       // switched off for sale at this branch
  int awaitingPrice = 0;       // of `offInPanel`, those off because they have no price yet ("needsPrice")
  // Entries that could not be read and were left out (an item with an option group that cannot be read goes
  // whole, so that it is never sold without its choices), and the first fault.
  int skipped = 0;
  QString skippedFault;
};

// The menu channel of a device role: "kiosk", "till" for "pos" and "mobile-till", "waiter", else the empty text.
QString menuChannelFor(const QString& role);

// Reads a menu object for a channel; throws JsonError when a value has the wrong kind (nothing is half read).
MenuSnapshot readMenu(const Json& menu, const QString& channel);
// The object entries of a staff list (none: empty).
QList<StaffMember> readStaff(const Json* staff);

// The cut time at the start of a version ("s", digits, "-", ten or more digits, "-"); 0 when it has none or the
// digits do not fit.
std::int64_t menuCutTime(const QString& version);

// Decodes a body as the device API's JSON: UTF-8 with malformed sequences replaced (`asReceived` then false).
// Throws JsonError.
Json decodeBody(const QByteArray& body, bool* asReceived = nullptr);

// Decodes a bootstrap as `decodeBody` does, reading a large menu's items in parts on several workers at once.
Json decodeBootstrap(const QByteArray& body, bool* asReceived = nullptr);

// The menu cache file's content.
struct CachedMenu {
  QString menuVersion;
  QString imageVersion;
  MenuSnapshot menu;
  QList<StaffMember> staff;
};
// Reads the cache file's text; throws JsonError when it is not a readable cache.
CachedMenu readCachedMenu(const QByteArray& text, const QString& channel);

// A bootstrap answer, read whole before anything of it is applied.
struct BootstrapMenu {
  QString menuVersion;
  QString branchKey;
  std::optional<int> tradingDayStartHour;  // clamped to 0..23
  QString imageVersion;
  MenuSnapshot menu;
  QList<StaffMember> staff;
  QByteArray cacheText;              // the cache file to write
  std::optional<Json> cacheObject;   // the same as an object, when asked for
};
BootstrapMenu readBootstrap(const QByteArray& body, const QString& channel, bool wantObject);

// A menu relayed by the shop hub.
struct HubMenu {
  QString menuVersion;
  QString imageVersion;
  MenuSnapshot menu;
};
HubMenu readHubMenu(const Json& message, const QString& channel);
// The cache file for a hub menu: the message's staff when it has them, else those of `oldCache` (the current
// cache file's text) when it reads, else none.
QByteArray hubCacheText(const Json& message, const std::optional<QByteArray>& oldCache);

}  // namespace tavrin

// --- the same on a worker thread --------------------------------------------------------------------------------
// Each starts the reading on the thread pool and hands back a future to await; nothing is thrown across threads:
// a reading that fails gives no value and the failure's text.

#include <QCoroFuture>
#include <QFuture>
#include <memory>

namespace tavrin {

template <typename T>
struct Outcome {
  std::optional<T> value;
  QString error;
};

// Waits for a reading and takes its value out of the future. (Awaiting the future itself copies the value and
// leaves the original to be freed wherever the future goes: for a menu, a long free on the UI thread.)
template <typename T>
QCoro::Task<T> takeWhenDone(QFuture<T> future) {
  co_await qCoro(future).waitForFinished();
  co_return future.takeResult();
}

QFuture<Outcome<CachedMenu>> readCachedMenuLater(QByteArray text, QString channel);
QFuture<Outcome<BootstrapMenu>> readBootstrapLater(QByteArray body, QString channel, bool wantObject);
QFuture<Outcome<HubMenu>> readHubMenuLater(std::shared_ptr<const Json> message, QString channel);
// Lets a large JSON tree, or a menu that is no longer shown, go on a worker.
void dropLater(Json tree);
void dropLater(MenuSnapshot snapshot);

}  // namespace tavrin
