#pragma once
// A stand-in of the shop cloud for a whole shop on one machine: project tooling, never part of the application. It
// holds one branch (a restaurant with the starter menu, priced, its staff with their PINs, ten tables and the
// station printers it is given) in the stand-alone shop's store, answers the device API on 127.0.0.1 only, and
// pairs one device per role by a six-digit code that it prints and writes to "codes.txt" in its folder.
//
// The device API is the stand-alone shop's own (`LocalApi` over `ShopDb`): every request passes it, except what
// only a shop of several devices asks, which is answered here: the claim of a code, each device's own profile and
// bootstrap, the hub till's address and the peer list, and the event stream, which carries what each device
// changed to all the others.
//
// Bounded like any peer: a request head within 16 KB and `Options::headTimeoutMs`, a body within
// `Options::largestBody` (refused with 413 at the head), at most `Options::mostConnections` connections (at the cap
// the oldest connection waiting for a head makes room; new ones wait in the system's queue while every one held is
// busy). A request without the token of a paired device is refused 401 at its head, before its body is read; a body
// that is not JSON is refused 400 before the shop sees it; unknown routes are answered 404. Tokens are kept as
// their SHA-256 only.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

namespace tavrin {
class Clock;
class DevLog;
class HttpStream;
class LocalShop;
class Preferences;
class ShopDb;
class ShopRandom;
class StaffPin;
class ZoneClient;
}  // namespace tavrin

namespace tavrin::shopcloud {

// A network printer of the branch: the tickets of `station` go to host:port.
struct Printer {
  QString station;
  QString host;
  int port = 9100;
  // "kitchen=127.0.0.1:9100"; none when it does not read.
  static std::optional<Printer> parse(const QString& text);
};

struct Options {
  int headTimeoutMs = 10000;
  int requestTimeoutMs = 30000;
  // After a refusal that ends the connection, how long what the client still sends is read and dropped.
  int lingerMs = 5000;
  qint64 largestBody = 1024 * 1024;
  int mostConnections = 128;
  // A comment line on every event stream this often, so that a stream nobody reads is found closed.
  int eventPingMs = 15000;
  std::vector<Printer> printers;
  // How long the acting hub may go unheard before the standby acts as the hub. Five minutes by default: a device
  // beats once a minute, and a device last seen five minutes ago is no longer counted online.
  qint64 masterQuietMs = 5 * 60 * 1000;
  // The time it reads (its own clock when none).
  const Clock* clock = nullptr;
  // Where its notices go (the terminal by default).
  std::function<void(const QString&)> say;
};

// The roles the shop has a device for, in the order they are listed.
struct Role {
  const char* code;     // the name in the codes file: "till", "till2", "kitchen", ...
  const char* role;     // the device role of its profile
  const char* name;     // the device's name
};
const std::vector<Role>& roles();

class ShopCloud : public QObject {
  Q_OBJECT

 public:
  static constexpr int kHeadLimit = 16 * 1024;
  static constexpr qint64 kReadChunk = 64 * 1024;
  static constexpr qint64 kDropAtLeast = 64 * 1024;
  // The event streams one device may hold at once: a newer one closes its oldest, so that a device that leaves its
  // streams behind never fills the connections.
  static constexpr int kStreamsPerDevice = 8;
  // The events kept for a stream that reconnects with "since".
  static constexpr int kEventsKept = 512;

  // Opens (or sets up) the shop in `folder`; throws when its store cannot be opened.
  explicit ShopCloud(QString folder, Options options = {}, QObject* parent = nullptr);
  ~ShopCloud() override;

  bool listen(quint16 port);
  quint16 port() const { return server_.serverPort(); }
  // "http://127.0.0.1:<port>"
  QString base() const;
  const QString& folder() const { return folder_; }
  QString codesFile() const;
  // The pairing code of a role ("till", "kitchen", ...), "" for none.
  QString codeOf(const QString& role) const;
  ShopDb& db();
  // Every order the store in `folder` holds, in the order they were first written, read by another process while
  // the stand-in runs: the device API lists only the newest 300 and the orders still live, so a long day's closed
  // tables are in neither. Throws when the store cannot be read.
  static std::vector<Json> ordersIn(const QString& folder);

  int connections() const { return int(held_.size()); }
  int openEventStreams() const;
  // The most bytes of a request one connection has held at once.
  qint64 mostBytesHeld() const { return mostBytesHeld_; }

  struct Request {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QString path;       // decoded, without the query
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
  };
  struct Answer {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
  };
  // The hosting till that acts as the shop's hub now ("till" or "till2").
  QString actingHub() const;

  // The paired device a request's head names by its token; -1 for none. The claim needs none (`open`).
  int deviceOf(const Request& head) const;
  static bool open(const Request& head);

 private:
  class Connection;
  struct Device {
    QString role;  // the name in the codes file
    QString id;
    QString code;
    QStringList tokens;  // SHA-256, hexadecimal
  };
  struct Peer {
    QString host;
    int port = 0;
  };

  void setUp();
  QString pictureOf(const QString& id, const QString& name) const;
  void loadDevices();
  void saveDevices();
  void writeCodes();
  void say(const QString& line) const;
  void accept();
  bool makeRoom();
  void connectionEnded(const Connection* connection);
  // Writes an event frame to `connection` when it holds an event stream.
  static void streamWrite(Connection* connection, const QByteArray& frame);
  static void endConnection(Connection* connection);
  // Before device `device` opens another event stream: closes its oldest while it holds its share.
  void makeRoomForStream(int device);
  void holding(qint64 bytes) { mostBytesHeld_ = std::max(mostBytesHeld_, bytes); }

  // The answer to a whole request of device `device` (-1 for the claim); an event stream is opened by the
  // connection itself.
  QCoro::Task<Answer> answer(Request request, int device);
  Answer claim(const Json& body);
  // The stand-alone shop's orders come from its one till: a new order is given the name of the device that sent it.
  void nameTheDevice(Answer& answer, int device);
  Json profileOf(int device);
  // A hosting till's index in `devices_`: "till" and "till2"; -1 for any other.
  static int hostingIndex(const QString& role);
  // A hosting till was heard from.
  void heard(int device);
  // Hands the acting hub's part to the standby once the acting hub has gone quiet and the standby has not.
  void reviewActing();
  bool quiet(int device) const;
  // The other hosting till.
  int otherHub(int device) const { return device == hostingIndex(QStringLiteral("till")) ? hostingIndex(QStringLiteral("till2")) : hostingIndex(QStringLiteral("till")); }
  Json bootstrapOf(int device);
  // Whether the kiosk takes payment before the kitchen sees its orders: the file "kiosk-pays-first" in the folder.
  bool kioskPaysFirst() const;
  Answer tellLan(int device, const Json& body);
  Json peers();
  // What a signage screen calls: the order made ready last, and how many are still being made.
  Json signageBoard();
  // The shop's card machines: one per device that takes payment, approving every sale at once except one whose
  // pence are 13, which it declines.
  QString terminalOf(int device) const;
  Answer terminalSale(int device, const Json& body);
  Answer terminalStatus(int device, const QString& at);
  void saveSales();
  // After a change a device made: the event the others are told of, when it is one they care about.
  void noteChange(const Request& request, const Answer& answer, const Json& body);
  void publish(Json event);
  // The events after stream position `since`, when it is one of those kept.
  std::vector<QByteArray> eventsSince(const QString& since) const;

  QString folder_;
  Options options_;
  std::unique_ptr<Clock> clock_;
  std::unique_ptr<ShopRandom> random_;
  std::unique_ptr<Preferences> prefs_;
  std::unique_ptr<DevLog> log_;
  std::unique_ptr<ZoneClient> zone_;
  std::unique_ptr<StaffPin> pins_;
  std::unique_ptr<LocalShop> shop_;
  std::vector<Device> devices_;
  const Clock& now() const { return options_.clock ? *options_.clock : static_cast<const Clock&>(*clock_); }
  // The LAN address each hosting till reported, by its index.
  QHash<int, Peer> hubAddress_;
  // When each hosting till was last heard from (epoch ms); before it is, the moment this service started.
  QHash<int, qint64> heardAt_;
  qint64 startedAt_ = 0;
  // The index of the acting hub.
  int acting_ = 0;
  struct Sale {
    QString at;
    int device = -1;
    QString terminalId;
    double amount = 0;
    QString currency;
    QString reference;
    bool approved = false;
    QString ref;
    QString time;
    QString toldAt;  // when the device that asked was first told the sale's outcome, epoch ms ("" before that)
  };
  std::vector<Sale> sales_;
  QSet<QString> unknownSaid_;
  QTcpServer server_;
  QList<Connection*> held_;  // oldest first
  bool accepting_ = false;
  qint64 mostBytesHeld_ = 0;
  std::int64_t eventSerial_ = 0;
  std::deque<std::pair<std::int64_t, QByteArray>> events_;  // the frames kept, oldest first
  QTimer ping_;
  // What its answers wait through; closed first as it goes.
  TaskScope scope_;
};

}  // namespace tavrin::shopcloud
