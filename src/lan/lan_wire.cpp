/*
 * Builds, cuts, checks and reads the messages and texts a hub and its devices exchange. Incoming
 * bytes go through readFrame, which gives back either a JSON object or a fault that frameFaultText
 * puts into words. Outgoing text is cut by serverTextFrames into finished WebSocket frames, which
 * a SharedFrames object can keep and hand to many sockets. For the signed hello, makeNonce
 * supplies the nonce that welcome carries, signature covers it, and sameInConstantTime compares
 * two results. Only SharedFrames keeps state between calls; the rest work from their arguments,
 * plus the local time zone for dates.
 */
#include "lan/lan_wire.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QSet>
#include <QTimeZone>
#include <QWebSocket>

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace tavrin::lan {

using jr::qs;
using jr::ss;

// A missing branch id is written as null, so the key is there either way.
Json statusDocument(const StatusCounts& c) {
  Json doc = Json::object();
  doc["service"] = "tavrin-master";
  doc["branch"] = ss(c.branch);
  doc["branchId"] = c.branchId ? Json(ss(*c.branchId)) : Json(nullptr);
  doc["attached"] = c.attached;
  doc["orders"] = c.orders;
  doc["tables"] = c.tables;
  doc["menuVersion"] = ss(c.menuVersion);
  doc["soldOut"] = c.soldOut;
  return doc;
}

// The list of disabled items is sent even when empty, as an empty array, and a missing branch id
// as null.
Json welcome(const QString& branch, const std::optional<QString>& branchId, const QString& nonce, int wsPort,
             const QString& menuVersion, const QStringList& disabledItems) {
  Json m = Json::object();
  m["type"] = "welcome";
  m["role"] = "client";
  m["branch"] = ss(branch);
  m["branchId"] = branchId ? Json(ss(*branchId)) : Json(nullptr);
  m["nonce"] = ss(nonce);
  m["wsPort"] = wsPort;
  m["menuVersion"] = ss(menuVersion);
  Json ids = Json::array();
  for (const QString& id : disabledItems) ids.push_back(ss(id));
  m["disabledItems"] = std::move(ids);
  return m;
}

// Without a branch id the text still ends in "|", so the fourth field exists but is empty, and
// parseBeacon gives back an empty branchId.
QByteArray beaconText(const QString& branch, int port, const std::optional<QString>& branchId) {
  return (QString::fromLatin1(kBeaconWord) + u'|' + branch + u'|' + QString::number(port) + u'|' +
          branchId.value_or(QString()))
      .toUtf8();
}

// Fields are taken by position and the branch name is not handed back. The port stays text and is
// not checked here, so whoever uses it must convert it and check its range.
std::optional<Beacon> parseBeacon(const QByteArray& datagram) {
  const QStringList parts = QString::fromUtf8(datagram).split(u'|');
  if (parts.size() < 3 || parts.at(0) != QLatin1String(kBeaconWord)) return std::nullopt;
  return Beacon{parts.at(2), parts.size() > 3 ? parts.at(3).trimmed() : QString()};
}

QStringList broadcastsFor(const QStringList& addresses) {
  QStringList out{QStringLiteral("255.255.255.255")};
  for (const QString& a : addresses) {
    const QStringList p = a.split(u'.');
    if (p.size() != 4) continue;
    const QString target = p.at(0) + u'.' + p.at(1) + u'.' + p.at(2) + QStringLiteral(".255");
    if (!out.contains(target)) out.push_back(target);
  }
  return out;
}

// The nonce is only as unpredictable as the generator passed in; nothing here seeds or checks it.
QString makeNonce(QRandomGenerator& random) {
  QByteArray bytes(12, Qt::Uninitialized);
  for (char& b : bytes) b = static_cast<char>(random.bounded(256));
  return QString::fromLatin1(bytes.toHex());
}

// Both ends must join the three parts in this order with the same colons, and write the digits in
// lowercase: sameInConstantTime compares the texts byte by byte, so a difference in case counts as
// a mismatch.
QString signature(const QString& branchKey, const QString& branchId, const QString& deviceId, const QString& nonce) {
  const QByteArray message = (branchId + u':' + deviceId + u':' + nonce).toUtf8();
  return QString::fromLatin1(
      QMessageAuthenticationCode::hash(message, branchKey.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool sameInConstantTime(const QString& a, const QString& b) {
  const QByteArray x = a.toUtf8();
  const QByteArray y = b.toUtf8();
  // The length is not secret (a signature is always 64 digits); the contents are compared without an early exit.
  if (x.size() != y.size()) return false;
  unsigned char diff = 0;
  // Differing bits pile up in diff and are never cleared, so one unequal byte anywhere leaves it
  // non-zero.
  for (qsizetype i = 0; i < x.size(); ++i) diff |= static_cast<unsigned char>(x[i] ^ y[i]);
  return diff == 0;
}

QString cutReason(const QString& reason) {
  // At most kReasonChars characters and kReasonBytes bytes of UTF-8, cut between characters (never inside a
  // surrogate pair), so that the close frame stays valid UTF-8 whatever the language of the text.
  qsizetype end = 0;
  // `end` counts UTF-16 units while `chars` counts whole characters, so a surrogate pair moves
  // `end` by 2 and `chars` by 1.
  int chars = 0;
  int bytes = 0;
  while (end < reason.size() && chars < kReasonChars) {
    const char32_t c = reason.at(end).unicode();
    const bool pair = QChar::isHighSurrogate(c) && end + 1 < reason.size() && reason.at(end + 1).isLowSurrogate();
    // The bytes this character takes in UTF-8. With two-byte letters the byte limit bites first:
    // 61 letters make 122 bytes and a 62nd would make 124, over 123. A surrogate without its
    // partner counts 3, the size of the replacement character it is encoded as.
    const int width = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    if (bytes + width > kReasonBytes) break;
    bytes += width;
    end += pair ? 2 : 1;
    ++chars;
  }
  return end == reason.size() ? reason : reason.left(end);
}

Frame readFrame(const QByteArray& utf8, const FrameLimits& limits) {
  if (utf8.size() > limits.maxBytes) return {Json(), FrameFault::tooBig};
  // The size was checked above, so the reader gets no byte limit of its own, only the depth limit.
  // It reads through a view of `utf8`, which must stay alive until the parse is over.
  jr::Parsed parsed = jr::read(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                               jr::ParseLimits{std::numeric_limits<std::size_t>::max(), limits.maxDepth});
  // Asked before the missing-JSON test, so that excessive depth is reported as itself and not as
  // notJson.
  if (parsed.refusal == jr::Refusal::tooDeep) return {Json(), FrameFault::tooDeep};
  if (!parsed.json) return {Json(), FrameFault::notJson};
  if (!parsed.json->is_object()) return {Json(), FrameFault::notObject};
  return {std::move(*parsed.json), FrameFault::none};
}

// For example "aéb" (4 bytes) with frameBytes 2: the first cut would fall inside "é", so the
// frames carry "a", "é" and "b", with first bytes 0x01, 0x00 and 0x80. An empty text still gives
// one final frame of length 0, as the loop body runs once before its test.
QByteArray serverTextFrames(const QByteArray& utf8, qint64 frameBytes) {
  const qint64 total = utf8.size();
  // At least 1, so a zero or negative size neither divides by zero below nor stops the loop from
  // advancing.
  const qint64 step = std::max<qint64>(1, frameBytes);
  QByteArray out;
  // Ten bytes is the longest head written here: one for the opcode, one for the length mark and
  // eight for the length.
  out.reserve(total + (total / step + 1) * 10);
  qint64 at = 0;
  // True on a UTF-8 continuation byte (10xxxxxx), where no cut may fall. The end of the text
  // counts as a boundary.
  const auto within = [&](qint64 i) { return i < total && (quint8(utf8[i]) & 0xc0) == 0x80; };
  do {
    qint64 n = std::min(step, total - at);
    // A frame ends on a whole character: a screen reads each frame's text as it comes and drops a link whose frame
    // ends inside one.
    while (n > 0 && within(at + n)) --n;
    if (n == 0 && at < total) {  // a frame smaller than the character: the character whole
      n = 1;
      while (within(at + n)) ++n;
    }
    const bool last = at + n >= total;
    // Opcode 1 marks the first frame as text and 0 a continuation; 0x80 marks the final one. A
    // text that fits in one frame starts with 0x81.
    out.append(char((at == 0 ? 0x1 : 0x0) | (last ? 0x80 : 0x00)));
    if (n <= 125) {
      out.append(char(n));
    } else if (n <= 0xffff) {
      // A length of 126 to 65535 follows in two bytes, high byte first: 300 becomes 126, 1, 44.
      out.append(char(126)).append(char((n >> 8) & 0xff)).append(char(n & 0xff));
    } else {
      out.append(char(127));
      for (int shift = 56; shift >= 0; shift -= 8) out.append(char((quint64(n) >> shift) & 0xff));
    }
    out.append(utf8.constData() + at, n);
    at += n;
  } while (at < total);
  return out;
}

SharedFrames::~SharedFrames() {
#ifdef Q_OS_LINUX
  // Both negative marks mean there is no descriptor to close.
  if (file_ >= 0) ::close(file_);
#endif
}

// The first call with something to send creates the file and later calls reuse it. `file_` changes
// here without a lock although the method is const, so calls on one object must not overlap. A
// result shorter than bytes() means the caller still has the rest to send, starting at that
// offset.
qint64 SharedFrames::handTo(qintptr socket) const {
#ifdef Q_OS_LINUX
  if (socket < 0 || bytes_.isEmpty()) return 0;
  if (file_ == -1) {
    // Written once; never changed after, as the connections may still be sending its pages.
    file_ = ::memfd_create("tavrin-frames", MFD_CLOEXEC);
    if (file_ < 0) {
      // The failure is remembered, so later calls return 0 at once instead of trying again.
      file_ = -2;
    } else {
      qint64 at = 0;
      while (at < bytes_.size()) {
        const ssize_t n = ::write(file_, bytes_.constData() + at, std::size_t(bytes_.size() - at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += n;
      }
      // A partly written file must not be used: every connection would get a truncated message.
      if (at != bytes_.size()) {
        ::close(file_);
        file_ = -2;
      }
    }
  }
  if (file_ < 0) return 0;
  // Handing pages to a connection whose peer has gone raises SIGPIPE, whose default ends the process: it is held
  // back while the pages are handed over, and taken off again when this hand-over raised it.
  sigset_t pipe, before, pending;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigemptyset(&pending);
  // A SIGPIPE already waiting before the hand-over belongs to someone else and must stay pending.
  const bool pendingBefore = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
  ::pthread_sigmask(SIG_BLOCK, &pipe, &before);
  off_t at = 0;
  bool broken = false;
  while (at < bytes_.size()) {
    // sendfile reads from `at` and advances it, leaving the file's own position alone, so each
    // connection starts at the first byte. A full socket ends the loop and the count so far is
    // returned.
    const ssize_t n = ::sendfile(int(socket), file_, &at, std::size_t(bytes_.size() - at));
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    broken = n < 0 && errno == EPIPE;
    break;
  }
  if (broken && !pendingBefore) {
    const timespec none{0, 0};
    // Takes the signal off without waiting, thanks to the zero time-out. This has to happen before
    // the old mask returns, or the signal would be delivered then.
    while (::sigtimedwait(&pipe, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return qint64(at);
#else
  Q_UNUSED(socket);
  return 0;
#endif
}

const char* frameFaultText(FrameFault fault) {
  switch (fault) {
    case FrameFault::none: return "";
    case FrameFault::tooBig: return "a frame larger than this hub takes";
    case FrameFault::tooDeep: return "a frame nested deeper than this hub reads";
    case FrameFault::notJson: return "a frame that is not JSON";
    case FrameFault::notObject: return "a frame that is not a JSON object";
  }
  return "";
}

// The comparison is case-sensitive, so "Ready" ranks 0 like any unknown text. Delivered and
// cancelled share a rank, so neither stands above the other.
int ladderRank(const QString& status) {
  if (status == QLatin1String("received")) return 0;
  if (status == QLatin1String("accepted")) return 1;
  if (status == QLatin1String("preparing")) return 2;
  if (status == QLatin1String("ready")) return 3;
  if (status == QLatin1String("delivered") || status == QLatin1String("cancelled")) return 4;
  return 0;
}

// Any one of four signs is enough, tried in turn; a providerRef counts only inside a `payment`
// that is an object.
QString paidOf(const Json& payload) {
  if (!payload.is_object()) return QStringLiteral("unpaid");
  if (jr::textOr(payload, {"paymentStatus"}) == QLatin1String("paid")) return QStringLiteral("paid");
  if (jr::trueOnly(payload, {"alreadyPaid"})) return QStringLiteral("paid");
  if (const Json* p = jr::field(payload, "payment"); p && p->is_object() && jr::field(*p, "providerRef"))
    return QStringLiteral("paid");
  if (jr::field(payload, "cardRef")) return QStringLiteral("paid");
  return QStringLiteral("unpaid");
}

QString isoUtc(std::int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z';
}

QString isoLocal(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

// A time of 14:00 at offset +02:00 is written as 12:00:00.000Z, while a local time keeps its clock
// digits and gets no zone mark.
QString isoOf(const QDateTime& parsed) {
  if (parsed.timeSpec() == Qt::UTC || parsed.timeSpec() == Qt::OffsetFromUTC || parsed.timeSpec() == Qt::TimeZone)
    return isoUtc(parsed.toMSecsSinceEpoch());
  return parsed.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

// This is the calendar date, without kDayStartHour: 02:00 on the 16th gives the 16th, though the
// trading day begun on the 15th runs until 04:00.
QString dayKeyOfMs(std::int64_t ms) {
  return QDateTime::fromMSecsSinceEpoch(ms).date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Only the date counts and any time of day is dropped: "2026-01-15T02:30:00" gives 04:00 on the
// 15th, not on the 14th. Empty or unreadable text gives none.
std::optional<QDateTime> dayStartOf(const QString& dayText) {
  const QString t = dayText.trimmed();
  if (t.isEmpty()) return std::nullopt;
  QDate date = QDate::fromString(t, Qt::ISODate);
  if (!date.isValid()) {
    auto dt = jr::parseTime(t);
    if (!dt) return std::nullopt;
    date = dt->date();
  }
  if (!date.isValid()) return std::nullopt;
  return QDateTime(date, QTime(kDayStartHour, 0));
}

Json takenMessage(const Json& record) {
  Json m = Json::object();
  m["type"] = "taken";
  m["payment"] = record;
  return m;
}

QString trimmedText(const Json& obj, Keys keys) { return jr::textOr(obj, keys).trimmed(); }

int closeCodeOf(const QWebSocket& socket) {
  const QWebSocketProtocol::CloseCode code = socket.closeCode();
  std::underlying_type_t<QWebSocketProtocol::CloseCode> number{};
  std::memcpy(&number, &code, sizeof number);  // the bytes, not a load of an enum value it may not have
  return int(number);
}

void closeWith(QWebSocket& socket, int code, const QString& reason) {
  // Made from the number and handed straight on: the value is never loaded as the enum on this side.
  socket.close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
}

}  // namespace tavrin::lan
