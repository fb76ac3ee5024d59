#pragma once
// The words an order's status is written in, on the wire and in the store.

#include <QString>

namespace tavrin::order_status {

inline const QString kReceived = QStringLiteral("received");
inline const QString kAccepted = QStringLiteral("accepted");
inline const QString kPreparing = QStringLiteral("preparing");
inline const QString kReady = QStringLiteral("ready");
inline const QString kOutForDelivery = QStringLiteral("out_for_delivery");
inline const QString kDelivered = QStringLiteral("delivered");
inline const QString kCancelled = QStringLiteral("cancelled");
inline const QString kRefunded = QStringLiteral("refunded");

}  // namespace tavrin::order_status
