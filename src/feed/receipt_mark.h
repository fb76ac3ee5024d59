#pragma once
// Tells the shop hub that a customer receipt was printed for a sale or for orders, so that the hub's day book can
// show it. Sent over the device's current hub link only while it is connected; never queued, never retried.

#include "core/domain/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavrin {

namespace lan {
class LanRegistry;
}

namespace receipt_mark {

// The "receiptPrinted" message, or none when there is nothing to mark (no sale reference and no order id).
std::optional<Json> message(const QStringList& orderIds, bool reprint, const QString& saleRef, const QDateTime& now);

}  // namespace receipt_mark

// Sends the mark on the current hub link; nothing when the link is absent or not connected.
void markReceiptPrinted(lan::LanRegistry& registry, const QDateTime& now, const QStringList& orderIds = {},
                        bool reprint = false, const QString& saleRef = {});

}  // namespace tavrin
