#pragma once
// What travels between the shop hub and the devices of a shop, in one place: the status document that a plain
// HTTP request gets, the welcome, the beacon text, the nonce and the signed hello, the close reasons, and the
// reading of a frame. Pure functions over Qt Core and nlohmann, tested on their own.

#include "core/domain/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QRandomGenerator;

class QWebSocket;

namespace tavrin::lan {

// The WebSocket port the hub listens on and the UDP port its beacon goes to.
inline constexpr quint16 kHubPort = 8787;
inline constexpr quint16 kBeaconPort = 8788;
// The first word of every beacon.
inline constexpr const char* kBeaconWord = "ZIVUVAV";
// A close reason travels at most this many characters, and at most the 123 bytes of UTF-8 a close frame holds.
inline constexpr int kReasonChars = 120;
inline constexpr int kReasonBytes = 123;
// The trading day of the hub turns at this hour, whatever the shop's own day-start setting says.
inline constexpr int kDayStartHour = 4;
// Why a hub that stands by sends a screen's order back: the acting hub, which it can reach, takes the shop's orders.
inline constexpr const char* kStandingByReason = "standing by";

// The plain answer on the hub's port: keys in this order.
struct StatusCounts {
  QString branch;
  std::optional<QString> branchId;
  int attached = 0;
  int orders = 0;
  int tables = 0;
  QString menuVersion;
  int soldOut = 0;
};
Json statusDocument(const StatusCounts& counts);

// The first message on every link.
Json welcome(const QString& branch, const std::optional<QString>& branchId, const QString& nonce, int wsPort,
             const QString& menuVersion, const QStringList& disabledItems);

// "ZIVUVAV|<branch>|<port>|<branch id>" as UTF-8.
QByteArray beaconText(const QString& branch, int port, const std::optional<QString>& branchId);

struct Beacon {
  QString port;      // the third field, as sent
  QString branchId;  // the fourth field, trimmed; empty when there are only three
};
// A datagram read as a beacon; none when it has fewer than three fields or another first word.
std::optional<Beacon> parseBeacon(const QByteArray& datagram);

// The beacon targets for this machine's addresses: 255.255.255.255 first, then a.b.c.255 for every address with
// four dot-separated parts, each once, in the order found.
QStringList broadcastsFor(const QStringList& addresses);

// 12 bytes of the secure random source as 24 lowercase hexadecimal digits.
QString makeNonce(QRandomGenerator& random);

// The lowercase hexadecimal HMAC-SHA256 of "branchId:deviceId:nonce" keyed with the branch key (both UTF-8).
QString signature(const QString& branchKey, const QString& branchId, const QString& deviceId, const QString& nonce);

// Equality of two texts in time that does not depend on where they first differ.
bool sameInConstantTime(const QString& a, const QString& b);

// A close reason cut to its first 120 characters.
QString cutReason(const QString& reason);

// The close code of a socket's close frame. Qt hands it back in an enum that has no values for the codes of
// applications (4000 and up): it is read as the number it is, never loaded as that enum.
int closeCodeOf(const QWebSocket& socket);
// Closes with any close code, those of applications included.
void closeWith(QWebSocket& socket, int code, const QString& reason);

// Reading one incoming frame. Frames bigger than `maxBytes` or nested deeper than `maxDepth` are refused before
// the JSON reader sees them, so no frame can make the reader run out of memory or stack.
struct FrameLimits {
  qsizetype maxBytes = 4 * 1024 * 1024;
  int maxDepth = 64;
};
enum class FrameFault { none, tooBig, tooDeep, notJson, notObject };
struct Frame {
  Json message;  // an object when fault is none
  FrameFault fault = FrameFault::none;
};
Frame readFrame(const QByteArray& utf8, const FrameLimits& limits = {});
const char* frameFaultText(FrameFault fault);

// A text message as the hub's side of a link puts it on the wire: unmasked, cut into frames of at most `frameBytes`
// of payload (the first a text frame, the rest continuations, the last final), each frame's head with the shortest
// length the protocol allows, and each frame ending on a whole character (a frame is shorter by the bytes of a
// character that would straddle the cut). Made once, the same bytes go to every link.
QByteArray serverTextFrames(const QByteArray& utf8, qint64 frameBytes);

// Frames made once and handed to many connections: on Linux they are written once into a file in memory, and each
// connection is handed the file's pages instead of a copy of the bytes of its own, so a long day's list sent to
// twenty screens costs the hub one copy, not twenty. Elsewhere (or when the file cannot be had) nothing is handed
// over and the caller writes the bytes itself.
class SharedFrames {
 public:
  explicit SharedFrames(QByteArray frames) : bytes_(std::move(frames)) {}
  ~SharedFrames();
  SharedFrames(const SharedFrames&) = delete;
  SharedFrames& operator=(const SharedFrames&) = delete;

  const QByteArray& bytes() const { return bytes_; }
  // Hands the frames from their start to the connected, non-blocking socket `socket`, as much as it takes now: the
  // bytes handed over (0 when none could be). A connection whose peer has gone takes nothing more, and the hand-over
  // to it never ends the hub by SIGPIPE; its own socket reports the loss.
  qint64 handTo(qintptr socket) const;

 private:
  QByteArray bytes_;
  mutable int file_ = -1;  // -1: not written yet; -2: cannot be had here
};

// The hub's status ladder: received 0, accepted 1, preparing 2, ready 3, delivered and cancelled 4, any other 0.
int ladderRank(const QString& status);

// "paid" or "unpaid" for an order payload.
QString paidOf(const Json& payload);

// Times as the hub writes them.
QString isoUtc(std::int64_t ms);               // 2026-01-15T12:00:00.000Z
QString isoLocal(const QDateTime& localTime);  // 2026-01-15T12:00:00.000
// An ISO-8601 time written back: UTC with "Z" when the parsed time was UTC or carried an offset, else local.
QString isoOf(const QDateTime& parsed);
// The local date of a moment: YYYY-MM-DD.
QString dayKeyOfMs(std::int64_t ms);
// A "day" of a question: 04:00 local time of the calendar date when the text parses as a date or date-time.
std::optional<QDateTime> dayStartOf(const QString& dayText);

// {"type": "taken", "payment": record}: the message a till sends for each payment it records.
Json takenMessage(const Json& record);

// "x" as text, trimmed; empty for missing or null.
QString trimmedText(const Json& obj, Keys keys);

}  // namespace tavrin::lan
