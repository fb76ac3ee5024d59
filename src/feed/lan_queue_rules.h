#pragma once
// The rules of the hub till's LAN order queue and of the standby's mirror that need no state: the board's copy of
// an order the hub took, the cadence of the queue's deliveries, what each answer of the cloud does to the queue,
// reading the stored queue and mirror, and reading a screen's answers during a takeover reconciliation.

#include "core/domain/json.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tavrin::lan_queue {

// What the board's copy of a taken order needs besides the payload.
struct CopyContext {
  QString branchCode;  // "QUEN" when the feed has no session
  QString deviceName;
  QString hubCallout;  // the callout the hub gave the order; empty when it has none
  QDateTime now;
};
// The board row of an order the hub this till runs has just taken ("_id" "lan-" and the client order id).
Json boardCopy(const Json& payload, const QString& clientOrderId, const CopyContext& context);
// The order counts as paid: "alreadyPaid" true, or a "payment", or a "cardRef".
bool paid(const Json& payload);

// Seconds between deliveries for the branch's cloud sync setting: "daily" 86 400, "hourly" 3 600, else 0.
std::int64_t drainEverySeconds(const QString& cloudSync);
// From this many queued orders on, every trigger delivers whatever the cadence.
inline constexpr std::size_t kCadenceIgnoredFrom = 200;

// What one answer of the cloud does to the entry at the head of the queue.
enum class Answer {
  delivered,  // removed; the next entry follows
  refused,    // removed for good, with a log line; the next entry follows
  wait        // stays at the head; the delivery stops
};
// 200 and 201 deliver; 401 and 403 wait (the device is not let in now: nothing is dropped); other 4xx refuse;
// everything else waits.
Answer answerFor(int httpStatus);

// The stored queue: its object entries; none for text that is not a JSON list.
std::vector<Json> readQueue(const Json& stored);
// The stored mirror: client order id to payload for every entry whose value is an object; none when the stored
// value is not an object.
std::optional<Json> readMirror(const Json& stored);

// A screen's "recapList": its client order ids (texts) and whether its journal ends there.
struct RecapPage {
  QStringList cids;
  bool exhausted = false;
};
RecapPage readRecapList(const std::optional<Json>& answer);
// The entries of a "recapPayloads" answer worth queueing: objects with a non-empty "clientOrderId".
std::vector<std::pair<QString, Json>> readRecapPayloads(const std::optional<Json>& answer);

}  // namespace tavrin::lan_queue
