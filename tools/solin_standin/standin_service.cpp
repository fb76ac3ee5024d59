/*
 * Runs a small HTTP/1.1 service on the loopback address that keeps shop accounts, gzip backups and
 * photographs as files below one folder. accept() wraps sockets in Connection objects, which cut
 * the incoming bytes into requests, call handle() and write its answer before taking the next
 * request. The routes that need an account read accounts.json afresh, change that copy and write
 * the whole file back, while waiting registrations, resets and counts of failures live in memory
 * and end with the process. Codes go to the terminal and a text file. It all runs in event-loop
 * callbacks of one thread, so reading, changing and saving the accounts needs no lock; a route
 * moved to another thread would need one.
 */
#include "tools/solin_standin/standin_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPasswordDigestor>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <zlib.h>

#include <algorithm>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/socket.h>
#endif
#ifdef Q_OS_WIN
#include <winsock2.h>
#endif

namespace tavrin::standin {

namespace {

// The buffer starts uninitialised, and the loop fills every byte with 0 to 255. The system
// generator matters here: salts, tokens, ids and codes all draw on it, and a seeded generator
// would make them predictable.
QByteArray randomBytes(int n) {
  QByteArray out(n, Qt::Uninitialized);
  for (int i = 0; i < n; ++i) out[i] = char(QRandomGenerator::system()->bounded(256));
  return out;
}

// Hex doubles the length: 12 bytes give the 24 characters that safeId() demands of an account's
// id. Change one without the other and new accounts would be answered 401 on every route that
// takes a token.
QString randomHex(int bytes) { return QString::fromLatin1(randomBytes(bytes).toHex()); }

// The range is 0 to 999999, padded with zeros, so 42 becomes "000042". Codes are compared as text,
// so the zeros count.
QString sixDigits() { return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0')); }

// The digest is lower-case hex and is compared as text, with stored tokens and with the "sha256" a
// backup gives for a photograph. The same digest in capitals would not match.
QString sha256(const QByteArray& data) {
  return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Gathers the differences of all the bytes before deciding, so that the time taken does not tell
// how many leading bytes were right. Two empty arrays count as equal, which callers must keep in
// mind.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (qsizetype i = 0; i < a.size(); ++i) d |= uchar(a[i]) ^ uchar(b[i]);
  return d == 0;
}

std::string u8(const QString& s) { return s.toStdString(); }
// A field that is absent or is not a string comes back empty, so the routes test for emptiness and
// need no separate check of the type.
QString text(const Json& m, const char* key) {
  const Json* v = jr::field(m, key);
  return v && v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString();
}

// QSaveFile writes to a temporary file and puts it in place at commit(), so the old contents stay
// whole until the new are complete. A short write returns before the commit, and the temporary
// file is discarded. A folder that could not be made shows up as a failed open.
bool writeWhole(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

Service::Answer json(int status, const Json& body) {
  Service::Answer a;
  a.status = status;
  a.body = QByteArray::fromStdString(body.dump());
  return a;
}

// "retryAfterSec" is in the body only when a wait is given, so its absence differs from a wait of
// 0.
Service::Answer refuse(int status, const char* error, const char* code, std::optional<int> retryAfter = {}) {
  Json body = {{"error", error}, {"code", code}};
  if (retryAfter) body["retryAfterSec"] = *retryAfter;
  return json(status, body);
}

// One answer for a missing token, an unknown token and an account whose id has the wrong form.
Service::Answer signedOut() { return refuse(401, "Sign in again.", "unauthorized"); }

// Anchored at both ends: "$" alone would let a name end in a line feed.
bool safePhotoName(const QString& name) {
  // The name becomes the last part of a path, so it may hold no slash and no dot but the one
  // before its ending. "abc123.jpg" passes; "ab.jpg" is too short, and "abc123.JPG" fails because
  // the ending must be in lower case.
  static const QRegularExpression safe(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{6,64}\\.(jpg|jpeg|png|webp)")));
  return safe.match(name).hasMatch();
}

// The id names a folder below backups/ and photos/, so an entry in accounts.json with any other
// form of id is turned away before a path is built from it.
bool safeId(const QString& id) {
  static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{24}")));
  return hex.match(id).hasMatch();
}

// A control character, a line or paragraph separator, or anything else that does not print on a line of its own.
bool breaksALine(QChar c) {
  return !c.isPrint() || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph;
}

bool unprintable(const QString& text) { return std::any_of(text.cbegin(), text.cend(), breaksALine); }

// A line for the terminal and the codes file: each such character shown as "?", so that no request can make a line
// of its own.
QString printable(QString line) {
  for (QChar& c : line)
    if (breaksALine(c)) c = QLatin1Char('?');
  return line;
}

// The head of a backup file up to its shop (format, trigger, summary and photographs), read without inflating the
// shop itself; nothing when the file is not a gzip backup.
std::optional<Json> backupHead(const QByteArray& file) {
  z_stream z{};
  // 15 is the largest window, and the added 16 makes zlib accept a gzip header and no other.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data()));
  z.avail_in = uInt(file.size());
  std::string text;
  char block[64 * 1024];
  int rc = Z_OK;
  std::size_t cut = std::string::npos;
  // All the input is handed over at the start, so a truncated file ends the loop with an error
  // code once inflate() can go no further. The limit on the text stops a small file that inflates
  // without end; being tested before each block, it can be passed by less than one block.
  while (rc == Z_OK && cut == std::string::npos && text.size() < 64 * 1024 * 1024) {
    z.next_out = reinterpret_cast<Bytef*>(block);
    z.avail_out = sizeof block;
    rc = inflate(&z, Z_NO_FLUSH);
    text.append(block, sizeof block - z.avail_out);
    // Searches all the text so far and not just the new block, because the marker may lie across
    // two blocks.
    cut = text.find(",\"shop\":");
  }
  inflateEnd(&z);
  if (cut == std::string::npos) return std::nullopt;
  // Cutting before the marker and adding a brace makes a whole object:
  // {"format":"f","photos":[],"shop":{... becomes {"format":"f","photos":[]}. So the writer of a
  // backup must put "shop" after the fields needed here, with no spaces around its comma and
  // colon.
  auto head = jr::parse(text.substr(0, cut) + "}");
  if (!head || !head->is_object() || head->value("format", "") != "tavrin-solin-backup.v1") return std::nullopt;
  return head;
}

}  // namespace

// The salt is new for each call, so equal passwords give different hashes. The rounds are stored
// beside the hash, so a change of options_.hashRounds leaves earlier passwords working.
Json hashPassword(const QString& password, int rounds) {
  const QByteArray salt = randomBytes(16);
  const QByteArray hash =
      QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds, 32);
  return Json{{"salt", salt.toHex().toStdString()}, {"rounds", rounds}, {"hash", hash.toHex().toStdString()}};
}

bool passwordMatches(const QString& password, const Json& stored) {
  if (!stored.is_object()) return false;
  const QByteArray salt = QByteArray::fromHex(QByteArray::fromStdString(stored.value("salt", "")));
  const int rounds = stored.value("rounds", 0);
  // A record without a salt or rounds cannot have come from hashPassword(). It is refused before
  // anything is derived, since sameBytes() would call an empty result and an empty stored hash
  // equal.
  if (salt.isEmpty() || rounds < 1) return false;
  const QByteArray hash =
      QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, rounds, 32);
  return sameBytes(hash.toHex(), QByteArray::fromStdString(stored.value("hash", "")));
}

// A registration or a password reset waiting for its code.
struct Service::Pending {
  Json fields;  // what the request gave (the password as its hash)
  QString code;
  // codeAt starts the life of the code, and sentAt the wait before another may be asked for.
  QDateTime codeAt;
  QDateTime sentAt;
  // Wrong codes since the latest code went out; registerResend() sets it back to 0.
  int tries = 0;
  // Empty when the address given for a reset has no account. Such a reset has no code either, and
  // resetFinish() must refuse it before comparing codes.
  QString accountId;  // resets
};

// --- connections -----------------------------------------------------------------------------------------------

// One client connection: requests read one after another, each head and body within the time-outs and the caps.
// An answer that ends the connection is followed by a half close (nothing more is written) while what the client
// still sends is read and dropped, up to `allowance_` bytes and `lingerMs`; the connection closes when the client
// closes its end, so that an answer is never lost to a reset while the client is still sending.
class Service::Connection : public QObject {
 public:
  Connection(QTcpSocket* socket, Service& service) : QObject(&service), socket_(socket), service_(service) {
    // The socket came as a child of the server; as a child of this object it goes when the
    // connection goes.
    socket_->setParent(this);
    // The socket holds one read's worth at most; this connection takes it at once.
    socket_->setReadBufferSize(kReadChunk);
    connect(this, &QObject::destroyed, &service, [&service, this] { service.connectionEnded(this); });
    connect(socket_, &QTcpSocket::readyRead, this, [this] { read(); });
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] { written(); });
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    // When either timer runs out, the connection closes without an answer.
    for (QTimer* timer : {&timer_, &headTimer_}) {
      timer->setSingleShot(true);
      connect(timer, &QTimer::timeout, this, [this] { end(); });
    }
    // Arriving bytes do not restart this timer, only write() and halfClose() do, so a client that
    // sends a byte now and then gains no time.
    timer_.start(service_.options_.requestTimeoutMs);
    waitForHead();
    // A connection that waited in the server's queue may have brought its request, or its end, already: no signal
    // tells of either again.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Queued because the constructor runs inside accept(), before the connection is in
          // held_; a request should not be handled until that is done.
          if (socket_->bytesAvailable() > 0) read();
          if (socket_->state() == QAbstractSocket::UnconnectedState) deleteLater();
        },
        Qt::QueuedConnection);
  }

  // Waiting for a request's head with nothing of its own in flight: it may make room for another connection.
  bool waitingForHead() const { return waiting_ && !ended_ && socket_->bytesToWrite() == 0; }

  // Closes the connection at once.
  void end() {
    // Several paths can lead here, so a second call does nothing. ended_ is set before abort()
    // because the socket may signal during it, and read() and written() return on the flag.
    // abort() throws away whatever is unsent, so an answer still owed must go through finish().
    if (ended_) return;
    ended_ = true;
    timer_.stop();
    headTimer_.stop();
    socket_->abort();
    deleteLater();
  }

 private:
  void fail(int status, const char* error, const char* code, qint64 allowance = kDropAtLeast) {
    finish(refuse(status, error, code), allowance);
  }
  // Queues the answer; written() hears when it has gone. The length is given for every answer,
  // since on a kept connection the client has no other way to find the end of the body. The values
  // in a.headers go out as they stand, so they must hold no line break.
  void write(const Service::Answer& a, bool keepAlive) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " " + reason(a.status) + "\r\n";
    out += "content-type: " + a.contentType + "\r\n";
    out += "content-length: " + QByteArray::number(a.body.size()) + "\r\n";
    for (const auto& [name, value] : a.headers) out += name + ": " + value + "\r\n";
    out += keepAlive ? "connection: keep-alive\r\n\r\n" : "connection: close\r\n\r\n";
    socket_->write(out);
    socket_->write(a.body);
    // The answer goes, and the next request arrives, within a request's time.
    timer_.start(service_.options_.requestTimeoutMs);
  }
  void send(const Service::Answer& a) {
    write(a, true);
    waitForHead();
  }
  // The last answer on this connection: whatever the client still sends is no request of its own, and is dropped
  // up to `allowance` bytes.
  void finish(const Service::Answer& a, qint64 allowance) {
    // From here read() only drops input. What is left in buffer_ counts as dropped already: with 4
    // KB there, the client has its allowance less 4 KB to go.
    write(a, false);
    closing_ = true;
    waiting_ = false;
    headTimer_.stop();
    head_.reset();
    allowance_ = allowance;
    dropped_ = buffer_.size();
    buffer_ = QByteArray();
  }
  // Once the answer has gone: stops writing, so that the client reads its answer and the end of it.
  void halfClose() {
    halfClosed_ = true;
    // This replaces the request's time, and bytes that arrive do not extend it, so lingerMs bounds
    // the whole wait for the client to close.
    timer_.start(service_.options_.lingerMs);
    // QTcpSocket cannot close its sending side alone, so the system call is made on its
    // descriptor. A descriptor of -1 means the socket has closed already.
    const auto descriptor = socket_->socketDescriptor();
    if (descriptor == -1) return;
#ifdef Q_OS_WIN
    ::shutdown(SOCKET(descriptor), SD_SEND);
#else
    ::shutdown(int(descriptor), SHUT_WR);
#endif
    // The allowance may have been used up while the answer was still going out, when read() had to
    // hold back from ending. No more input need come to prompt read() again, so it is settled
    // here.
    if (dropped_ > allowance_) end();
  }
  void waitForHead() {
    // Calls written() directly, because with nothing left to send no bytesWritten signal would
    // come to start the head's timer.
    waiting_ = true;
    written();
  }
  void written() {
    // The signal comes for each part of an answer that goes; nothing happens until the last part
    // has.
    if (ended_ || socket_->bytesToWrite() > 0) return;
    if (closing_) {
      if (!halfClosed_) halfClose();
    } else if (waiting_ && !headTimer_.isActive()) {
      // The time for a head starts once the former answer has gone, so a slow reader does not use
      // it up, and an active timer is left alone. acceptAgain() is posted and not called, since
      // this can run inside read(), and makeRoom() could then end the very connection that is
      // reading.
      headTimer_.start(service_.options_.headTimeoutMs);
      // It may now make room for a connection waiting at the cap.
      QTimer::singleShot(0, &service_, &Service::acceptAgain);
    }
  }
  // Clients go by the number. A status without its own text, such as the 500 of a failed save, is
  // sent as "Answer".
  static QByteArray reason(int status) {
    switch (status) {
      case 200: return "OK";
      case 400: return "Bad Request";
      case 401: return "Unauthorized";
      case 404: return "Not Found";
      case 409: return "Conflict";
      case 411: return "Length Required";
      case 413: return "Payload Too Large";
      case 429: return "Too Many Requests";
      default: return "Answer";
    }
  }
  void read() {
    if (ended_) return;
    if (closing_) {
      const qint64 taken = socket_->readAll().size();
      service_.holding(taken);
      dropped_ += taken;
      // Past its allowance the connection ends, though not before its answer has been handed to the system.
      if (dropped_ > allowance_ && halfClosed_) end();
      return;
    }
    buffer_ += socket_->readAll();
    service_.holding(buffer_.size());
    // One read may bring several requests, or part of one. Each pass takes a whole request; when
    // the head or the body is incomplete the loop returns, and buffer_, head_ and length_ keep the
    // place for the next signal.
    while (true) {
      if (!head_) {
        const qsizetype end = buffer_.indexOf("\r\n\r\n");
        if (end < 0) {
          if (buffer_.size() > kHeadLimit) fail(400, "The request is too large.", "too_large");
          return;
        }
        // The check above catches a long head whose end has not come yet. This one catches a head
        // that arrived whole, and goes by the position of its end because the buffer may hold body
        // bytes too.
        if (end > kHeadLimit) return fail(400, "The request is too large.", "too_large");
        Service::Request r;
        const QList<QByteArray> lines = buffer_.left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        // The request line must split into exactly three parts at single spaces, so two spaces in
        // a row make a fourth, empty part and are refused.
        if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) return fail(400, "That is not HTTP.", "bad_request");
        r.method = first[0];
        // The query is cut off before decoding, so an encoded question mark stays in the path:
        // "/a%3Fb?c" gives "/a?b". An encoded slash is decoded as well, which is why names are
        // checked by the routes, after this step.
        r.path = QUrl::fromPercentEncoding(first[1].split('?').value(0));
        for (qsizetype i = 1; i < lines.size(); ++i) {
          const QByteArray line = lines[i].trimmed();
          const qsizetype colon = line.indexOf(':');
          // Names are stored in lower case, and look-ups must use that. The split is at the first
          // colon, so "Host: a:80" keeps "a:80" as its value; a line without a name is skipped.
          if (colon > 0) r.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // The 4 is the length of the blank-line marker. The head goes before the refusals below,
        // so that finish() counts only body bytes against their allowance.
        buffer_.remove(0, end + 4);
        // Chunked bodies are not decoded, and without a length the start of the next request could
        // not be found.
        if (r.headers.contains("transfer-encoding"))
          return fail(411, "Send the body with its length.", "length_required");
        bool ok = true;
        // No content-length means no body. A value that is not a number, or is negative, is
        // refused just below.
        length_ = r.headers.value("content-length", "0").toLongLong(&ok);
        if (!ok || length_ < 0) return fail(400, "The length of the body cannot be read.", "bad_request");
        // What follows a refusal here is the body the request announced: it is dropped up to what the route takes.
        const qint64 largest = service_.largestBody(r.path);
        // For a route that takes 10 MB, an announced 4 MB may be dropped in full, but of 50 MB
        // only 10 MB; kDropAtLeast applies when it is more than either.
        const qint64 allowance = std::max(kDropAtLeast, std::min(length_, largest));
        if (length_ > largest) return fail(413, "That is more than this service takes.", "too_large", allowance);
        // Its body is never read for a request that could not be answered anyway.
        if (Service::needsToken(r.path) && !service_.signedIn(r)) return finish(signedOut(), allowance);
        head_ = std::move(r);
        waiting_ = false;
        headTimer_.stop();
      }
      if (buffer_.size() < length_) return;
      // Bytes past length_ belong to the next request and stay in the buffer for the next pass.
      head_->body = buffer_.left(length_);
      buffer_.remove(0, length_);
      const bool keepAlive = head_->headers.value("connection").toLower() != "close";
      Service::Request request = std::move(*head_);
      head_.reset();
      // No timer can fire while this runs, because it holds the event loop, and write() restarts
      // timer_ before the loop turns again. Slow work here delays every other connection.
      const Service::Answer answer = service_.handle(request);
      if (!keepAlive) return finish(answer, kDropAtLeast);
      send(answer);
    }
  }

  QTcpSocket* socket_;
  Service& service_;
  QTimer timer_;      // the request's time, then the time to drop what follows the last answer
  QTimer headTimer_;  // the time for a request's head
  QByteArray buffer_;
  std::optional<Service::Request> head_;
  // The length of the body that head_ announced; it means something only while head_ is set.
  qint64 length_ = 0;
  bool waiting_ = false;  // for a request's head
  // Set when the last answer is queued; halfClosed_ follows once that answer has gone.
  bool closing_ = false;
  bool halfClosed_ = false;
  bool ended_ = false;
  qint64 allowance_ = 0;
  qint64 dropped_ = 0;
};

// --- the service -----------------------------------------------------------------------------------------------

Service::Service(QString folder, Options options, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), options_(std::move(options)) {
  QDir().mkpath(folder_);
#ifdef Q_OS_UNIX
  rlimit descriptors{};
  // With no limit on descriptors, mostConnections_ keeps the value it started with.
  if (getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY) {
    const QDir open(QStringLiteral("/proc/self/fd"));
    // Where the folder under /proc does not exist, 16 is taken as the number of descriptors
    // already open.
    const qint64 held = open.exists() ? qint64(open.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size())
                                      : 16;
    mostConnections_ = connectionCap(qint64(descriptors.rlim_cur), held);
  }
#endif
  // The server takes one connection at a time from the system's queue, so that none waits inside it while at the
  // cap.
  server_.setMaxPendingConnections(1);
  connect(&server_, &QTcpServer::newConnection, this, &Service::accept);
  // Out of file descriptors the server stops accepting by itself; it tries again when a connection of its own ends,
  // or a second later when it holds none (the descriptors went elsewhere in the process).
  retryAccept_.setSingleShot(true);
  retryAccept_.setInterval(1000);
  connect(&retryAccept_, &QTimer::timeout, this, [this] {
    // Cleared first, because accept() does not resume the server while the flag is set.
    acceptFailed_ = false;
    acceptAgain();
  });
  connect(&server_, &QTcpServer::acceptError, this, [this] {
    acceptFailed_ = true;
    server_.pauseAccepting();
    if (held_.isEmpty()) retryAccept_.start();
  });
}

Service::~Service() = default;

// A limit of 256 with 20 open leaves 236, less kSpareDescriptors, and no more than
// kMostConnections. When nothing is left the result is 1, so the service still answers one client
// at a time.
int Service::connectionCap(qint64 descriptorLimit, qint64 descriptorsOpen) {
  return int(std::clamp<qint64>(descriptorLimit - descriptorsOpen - kSpareDescriptors, 1, kMostConnections));
}

// Binds to the loopback address, so only programs on this computer can connect. Port 0 lets the
// system choose.
bool Service::listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }

QString Service::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

QString Service::codesFile() const { return QDir(folder_).filePath(QStringLiteral("codes.txt")); }

void Service::accept() {
  // A nested call can leave at once: the loop already running takes whatever is pending.
  if (accepting_) return;
  accepting_ = true;
  while (server_.hasPendingConnections()) {
    if (int(held_.size()) >= mostConnections_ && !makeRoom()) break;
    // The service owns the connection as its QObject parent. held_ keeps plain pointers in order
    // of arrival, and an entry must leave it before its connection is deleted or, at the latest,
    // in connectionEnded().
    held_.append(new Connection(server_.nextPendingConnection(), *this));
  }
  accepting_ = false;
  // It goes on accepting while it has room, or a connection that would make room; otherwise the rest wait in the
  // system's queue until a connection ends or waits for a head again.
  const bool room = int(held_.size()) < mostConnections_ ||
                    std::any_of(held_.cbegin(), held_.cend(), [](const Connection* c) { return c->waitingForHead(); });
  if (room && !acceptFailed_)
    server_.resumeAccepting();
  else
    server_.pauseAccepting();
}

// Ends the connection held longest among those waiting for a head, which need not be the one that
// has waited longest. It leaves held_ before end(), because the deletion comes later and accept()
// would count it until then.
bool Service::makeRoom() {
  const auto oldest =
      std::find_if(held_.begin(), held_.end(), [](const Connection* c) { return c->waitingForHead(); });
  if (oldest == held_.end()) return false;
  Connection* connection = *oldest;
  held_.erase(oldest);
  connection->end();
  return true;
}

int Service::connectionsWaitingForHead() const {
  return int(std::count_if(held_.cbegin(), held_.cend(), [](const Connection* c) { return c->waitingForHead(); }));
}

// Runs on the destroyed signal, when the Connection part of the object is already gone, so the
// pointer may be compared but not followed.
void Service::connectionEnded(const Connection* connection) {
  // A connection made to make room is no longer held.
  if (!held_.removeOne(connection)) return;
  // A descriptor has just come free, so a failure to accept for lack of one can be taken as over.
  acceptFailed_ = false;
  acceptAgain();
}

void Service::acceptAgain() { accept(); }

// The life of codes and the waits between tries go by this clock, so one given in the options can
// move them. The time-outs of connections are QTimers and run in real time.
QDateTime Service::now() const { return options_.now ? options_.now() : QDateTime::currentDateTimeUtc(); }

void Service::say(const QString& given) const {
  const QString line = printable(given);
  if (options_.say) {
    options_.say(line);
    return;
  }
  QTextStream(stdout) << line << Qt::endl;
}

// Keep this in step with the routes that call accountByToken(). A route left out would have its
// whole body read before it refused, and a route listed here without need would be refused to
// anyone not signed in.
bool Service::needsToken(const QString& path) {
  return path == QLatin1String("/api/solin/backup") || path == QLatin1String("/api/solin/backup/latest") ||
         path == QLatin1String("/api/solin/account") || path.startsWith(QLatin1String("/api/solin/photos/"));
}

// Asked when the head has come, before the body. The route looks the token up again, because a
// password reset may have ended it while the body was arriving.
bool Service::signedIn(const Request& head) {
  QString id;
  return !accountByToken(head, &id).is_null() && safeId(id);
}

// read() uses this both to refuse a body and to decide how much of a refused one to drop. Unknown
// paths get the limit for JSON.
qint64 Service::largestBody(const QString& path) const {
  if (path == QLatin1String("/api/solin/backup")) return options_.largestBackup;
  if (path.startsWith(QLatin1String("/api/solin/photos/"))) return options_.largestPhoto;
  return options_.largestJson;
}

// Returns a copy read from the disk, so a change to it lasts only if saveAccounts() is called. A
// missing file, as on the first run, gives an empty list.
Json Service::accounts() const {
  QFile f(QDir(folder_).filePath(QStringLiteral("accounts.json")));
  if (!f.open(QIODevice::ReadOnly)) return Json{{"accounts", Json::array()}};
  auto all = jr::parse(f.readAll().toStdString());
  if (!all || !all->is_object() || !all->contains("accounts")) return Json{{"accounts", Json::array()}};
  return *all;
}

// Replaces the whole file, so it must be given the full document from accounts(), read within the
// same request; an older copy would undo what other requests saved since.
bool Service::saveAccounts(const Json& all) {
  return writeWhole(QDir(folder_).filePath(QStringLiteral("accounts.json")), QByteArray::fromStdString(all.dump(2)));
}

// Makes a code and shows it, for no message is sent anywhere. The life is given in whole minutes,
// so 600 seconds read as 10 and 599 as 9.
QString Service::newCode(const QString& what, const QString& email) {
  const QString code = sixDigits();
  const QString line = QStringLiteral("%1  %2 code for %3: %4 (it works for %5 minutes)")
                           .arg(now().toString(Qt::ISODate), what, email, code)
                           .arg(options_.codeLifeSeconds / 60);
  say(line);
  // say() cleans its own copy of the line, so the one kept for the file is cleaned here as well.
  codeLines_ << printable(line);
  while (codeLines_.size() > 50) codeLines_.removeFirst();
  // Written anew from the lines in memory, of which the newest 50 are kept. A failure is let pass
  // because say() has already given the code.
  writeWhole(codesFile(), codeLines_.join(QLatin1Char('\n')).toUtf8() + '\n');
  return code;
}

namespace {

// Copies named fields only, so the password's hash and the tokens stay inside, and a new field
// stays inside too until it is named here. A field the account lacks is sent as null, so the
// client finds the same keys every time.
Json publicAccount(const Json& a) {
  Json out = Json::object();
  for (const char* key : {"id", "businessName", "kind", "postcode", "email", "phone", "usesDojo", "dojoMid",
                          "cardProvider", "createdAt"})
    out[key] = a.contains(key) ? a[key] : Json(nullptr);
  return out;
}

// The pointer leads into `all`: it lets a caller change the account in place, and it holds only
// while `all` lives and its list does not grow.
Json* findAccount(Json& all, const std::function<bool(const Json&)>& match) {
  for (Json& a : all["accounts"])
    if (match(a)) return &a;
  return nullptr;
}

}  // namespace

Service::Answer Service::handle(const Request& r) {
  const QString p = r.path;
  const QString photos = QStringLiteral("/api/solin/photos/");
  // Photographs and backups are routed before the body is parsed, because their bodies are not
  // JSON.
  if (p.startsWith(photos)) {
    const QString name = p.mid(photos.size());
    if (r.method == "PUT") return putPhoto(r, name);
    if (r.method == "GET") return photo(r, name);
  }
  if (r.method == "GET" && p == QLatin1String("/api/solin/backup/latest")) return latestBackup(r);
  if (r.method == "POST" && p == QLatin1String("/api/solin/backup")) return backup(r);
  // An empty body counts as an empty object, so each route gives its own refusal for the fields it
  // misses.
  Json body = Json::object();
  if (!r.body.isEmpty()) {
    auto parsed = jr::parse(r.body.toStdString());
    if (!parsed || !parsed->is_object()) return refuse(400, "The request is not JSON.", "bad_request");
    body = std::move(*parsed);
  }
  if (r.method == "POST") {
    if (p == QLatin1String("/api/solin/register/start")) return registerStart(body);
    if (p == QLatin1String("/api/solin/register/verify")) return registerVerify(body);
    if (p == QLatin1String("/api/solin/register/resend")) return registerResend(body);
    if (p == QLatin1String("/api/solin/signin")) return signIn(body);
    if (p == QLatin1String("/api/solin/password/reset/start")) return resetStart(body);
    if (p == QLatin1String("/api/solin/password/reset/finish")) return resetFinish(body);
  }
  if (r.method == "PATCH" && p == QLatin1String("/api/solin/account")) return updateAccount(r, body);
  return refuse(404, "This service has no such request.", "not_found");
}

Service::Answer Service::registerStart(const Json& body) {
  // signIn() and resetStart() trim and lower the address in the same way; a difference would keep
  // a shop from being found. The password is taken as typed, spaces included.
  const QString email = text(body, "email").trimmed().toLower();
  const QString password = text(body, "password");
  if (text(body, "businessName").trimmed().isEmpty() || !email.contains(QLatin1Char('@')) || unprintable(email))
    return refuse(400, "Enter the name of your business and an e-mail address.", "bad_request");
  if (password.size() < 8) return refuse(400, "The password needs at least 8 characters.", "weak_password");
  if (body.value("acceptedTerms", false) != true) return refuse(400, "Agree to the Terms first.", "terms");
  // Nothing is saved yet: the account enters accounts.json in registerVerify(), once the code has
  // come back.
  Json all = accounts();
  if (findAccount(all, [&](const Json& a) { return a.value("email", "") == u8(email); }))
    return refuse(409, "That e-mail already has a shop. Sign in instead.", "email_taken");
  auto pending = std::make_shared<Pending>();
  pending->fields = Json::object();
  for (const char* key : {"businessName", "kind", "postcode", "phone"}) pending->fields[key] = u8(text(body, key));
  pending->fields["email"] = u8(email);
  // Hashed at once, so the password itself is not kept while the registration waits.
  pending->fields["password"] = hashPassword(password, options_.hashRounds);
  pending->code = newCode(QStringLiteral("registration e-mail"), email);
  pending->codeAt = pending->sentAt = now();
  const QString id = randomHex(12);
  registrations_.insert(id, pending);
  return json(200, Json{{"registrationId", u8(id)}, {"smsRequired", false}});
}

Service::Answer Service::registerVerify(const Json& body) {
  const QString id = text(body, "registrationId");
  auto it = registrations_.find(id);
  if (it == registrations_.end())
    return refuse(400, "That registration has run out. Start again.", "no_registration");
  Pending& p = **it;
  // A code still works at exactly codeLifeSeconds. The registration stays after its code runs out,
  // so registerResend() can give it a new one.
  if (p.codeAt.secsTo(now()) > options_.codeLifeSeconds) return refuse(400, "That code has run out. Ask for a new one.", "expired");
  if (!sameBytes(text(body, "emailCode").toUtf8(), p.code.toUtf8())) {
    // With codeTries at 5, four wrong codes get "wrong_code" and the fifth ends the registration.
    if (++p.tries >= options_.codeTries) {
      registrations_.erase(it);
      return refuse(400, "Too many wrong codes. Start again.", "too_many_tries");
    }
    return refuse(400, "That code is not right. Check the e-mail and try again.", "wrong_code");
  }
  Json all = accounts();
  // Two registrations for one address can wait side by side. The first to be verified gets it, and
  // the other is refused here.
  if (findAccount(all, [&](const Json& a) { return a.value("email", "") == p.fields.value("email", ""); })) {
    registrations_.erase(it);
    return refuse(409, "That e-mail already has a shop. Sign in instead.", "email_taken");
  }
  Json account = p.fields;
  const QString accountId = randomHex(12);
  account["id"] = u8(accountId);
  account["createdAt"] = u8(now().toString(Qt::ISODateWithMs));
  const QString token = randomHex(32);
  // Only the hash of the token is stored; the token itself goes out once, in this answer.
  account["tokens"] = Json::array({u8(sha256(token.toUtf8()))});
  all["accounts"].push_back(account);
  // This frees what p refers to, so p must not be used below; its fields were copied into account
  // first. As it comes before the save, a failed save means starting the registration again.
  registrations_.erase(it);
  if (!saveAccounts(all)) return refuse(500, "The account could not be kept. Please try again.", "storage");
  say(QStringLiteral("A new shop was registered: %1").arg(text(account, "businessName")));
  return json(200, Json{{"token", u8(token)}, {"account", publicAccount(account)}});
}

Service::Answer Service::registerResend(const Json& body) {
  auto it = registrations_.find(text(body, "registrationId"));
  if (it == registrations_.end()) return refuse(400, "That registration has run out. Start again.", "no_registration");
  Pending& p = **it;
  // With a wait of 60 seconds and 45 gone, the answer asks for 15 more.
  const int waited = int(p.sentAt.secsTo(now()));
  if (waited < options_.resendWaitSeconds)
    return refuse(429, "A code went a moment ago. Wait a little before asking again.", "too_many",
                  options_.resendWaitSeconds - waited);
  if (text(body, "channel") != QLatin1String("email")) return refuse(400, "Codes go by e-mail only here.", "bad_channel");
  // Overwrites the old code, which stops working; the registration keeps its id and begins again
  // with a full life and no tries used.
  p.code = newCode(QStringLiteral("registration e-mail"), QString::fromStdString(p.fields.value("email", "")));
  p.codeAt = p.sentAt = now();
  p.tries = 0;
  return json(200, Json{{"retryAfterSec", options_.resendWaitSeconds}});
}

Service::Answer Service::signIn(const Json& body) {
  const QString email = text(body, "email").trimmed().toLower();
  // Failures of the last 600 seconds, by address, whether or not it has a shop. Ten of them block
  // the address, even for the right password. Blocked tries are not added, so the block lifts as
  // soon as the oldest failure passes out of the window.
  QList<QDateTime>& failures = failedSignIns_[email];
  while (!failures.isEmpty() && failures.first().secsTo(now()) > 600) failures.removeFirst();
  if (failures.size() >= 10) return refuse(429, "Too many tries. Wait ten minutes.", "too_many", 600);
  Json all = accounts();
  Json* account = findAccount(all, [&](const Json& a) { return a.value("email", "") == u8(email); });
  // An unknown address and a wrong password get the same answer and count alike.
  if (!account || !passwordMatches(text(body, "password"), (*account)["password"])) {
    failures << now();
    return refuse(401, "That e-mail and password do not match.", "bad_credentials");
  }
  failures.clear();
  const QString token = randomHex(32);
  Json& tokens = (*account)["tokens"];
  if (!tokens.is_array()) tokens = Json::array();
  // New tokens go to the end and the oldest leave from the front, so the 21st sign-in ends the
  // first, whose holder must then sign in again.
  tokens.push_back(u8(sha256(token.toUtf8())));
  while (tokens.size() > 20) tokens.erase(tokens.begin());
  if (!saveAccounts(all)) return refuse(500, "The sign-in could not be kept. Please try again.", "storage");
  return json(200, Json{{"token", u8(token)}, {"account", publicAccount(*account)}});
}

Service::Answer Service::resetStart(const Json& body) {
  const QString email = text(body, "email").trimmed().toLower();
  if (unprintable(email)) return refuse(400, "Enter the e-mail address of your shop.", "bad_request");
  const Json all = accounts();
  auto pending = std::make_shared<Pending>();
  for (const Json& a : all["accounts"])
    if (a.value("email", "") == u8(email)) pending->accountId = QString::fromStdString(a.value("id", ""));
  // Resets that ran out are forgotten; a new one for an account ends the one before, whose code stops working.
  const QDateTime at = now();
  // erase() returns the next entry, so the loop moves on either by that or by std::next(), never
  // by both.
  for (auto it = resets_.begin(); it != resets_.end();) {
    const Pending& p = **it;
    const bool over = p.codeAt.secsTo(at) > options_.codeLifeSeconds;
    const bool replaced = !pending->accountId.isEmpty() && p.accountId == pending->accountId;
    it = over || replaced ? resets_.erase(it) : std::next(it);
  }
  // The answer is the same whether or not the address has a shop.
  if (!pending->accountId.isEmpty()) pending->code = newCode(QStringLiteral("password reset"), email);
  pending->codeAt = pending->sentAt = at;
  const QString id = randomHex(12);
  resets_.insert(id, pending);
  return json(200, Json{{"resetId", u8(id)}});
}

Service::Answer Service::resetFinish(const Json& body) {
  auto it = resets_.find(text(body, "resetId"));
  const QString password = text(body, "newPassword");
  // Comes before the code is looked at, so a password that is too short uses up no try.
  if (password.size() < 8) return refuse(400, "The new password needs at least 8 characters.", "weak_password");
  // The empty accountId must be caught here: such a reset has an empty code, which a request
  // without a code would match.
  if (it == resets_.end() || (*it)->accountId.isEmpty() || (*it)->codeAt.secsTo(now()) > options_.codeLifeSeconds)
    return refuse(400, "That code is not right or has run out. Ask for a new one.", "wrong_code");
  Pending& p = **it;
  // Wrong codes count for the account whatever reset they were sent for: a new reset gives no fresh tries.
  QList<QDateTime>& wrong = wrongResetCodes_[p.accountId];
  while (!wrong.isEmpty() && wrong.first().secsTo(now()) > options_.codeLifeSeconds) wrong.removeFirst();
  // Counted over the life of a code: with codeTries at 5, after five wrong codes even the right
  // one is refused until the oldest of them drops out.
  if (wrong.size() >= options_.codeTries)
    return refuse(429, "Too many tries. Wait ten minutes.", "too_many", options_.codeLifeSeconds);
  if (!sameBytes(text(body, "code").toUtf8(), p.code.toUtf8())) {
    wrong << now();
    // Erasing the entry ends both p and `it`, so nothing may follow but the return.
    if (++p.tries >= options_.codeTries) resets_.erase(it);
    return refuse(400, "That code is not right or has run out. Ask for a new one.", "wrong_code");
  }
  wrongResetCodes_.remove(p.accountId);
  Json all = accounts();
  Json* account = findAccount(all, [&](const Json& a) { return a.value("id", "") == u8(p.accountId); });
  // Comes after the look-up above, which still reads p.accountId. The code is spent even if the
  // save below fails.
  resets_.erase(it);
  if (!account) return refuse(400, "That code is not right or has run out. Ask for a new one.", "wrong_code");
  (*account)["password"] = hashPassword(password, options_.hashRounds);
  (*account)["tokens"] = Json::array();  // every till signs in again with the new password
  if (!saveAccounts(all)) return refuse(500, "The password could not be kept. Please try again.", "storage");
  return json(200, Json::object());
}

// Finds the account whose stored hashes include that of the bearer token, and gives null when
// there is none; id is set only on a match. The result is a copy, so a route that changes the
// account must find it again in accounts() and save that.
Json Service::accountByToken(const Request& r, QString* id) {
  const QByteArray auth = r.headers.value("authorization");
  if (!auth.startsWith("Bearer ")) return Json();
  const std::string hashed = u8(sha256(auth.mid(7).trimmed()));
  const Json all = accounts();
  for (const Json& a : all["accounts"]) {
    if (!a.contains("tokens") || !a["tokens"].is_array()) continue;
    for (const Json& t : a["tokens"])
      if (t.is_string() && sameBytes(QByteArray::fromStdString(t.get<std::string>()), QByteArray::fromStdString(hashed))) {
        if (id) *id = QString::fromStdString(a.value("id", ""));
        return a;
      }
  }
  return Json();
}

Service::Answer Service::updateAccount(const Request& r, const Json& body) {
  QString id;
  if (accountByToken(r, &id).is_null() || !safeId(id)) return signedOut();
  Json all = accounts();
  // Nothing in this service can change the accounts between the two reads of one request, so the
  // id just found by its token is found again here.
  Json* account = findAccount(all, [&](const Json& a) { return a.value("id", "") == u8(id); });
  const QString provider = text(body, "cardProvider");
  if (provider != QLatin1String("dojo") && provider != QLatin1String("zettle") && provider != QLatin1String("other"))
    return refuse(400, "Choose how the shop takes cards.", "bad_request");
  (*account)["cardProvider"] = u8(provider);
  (*account)["usesDojo"] = provider == QLatin1String("dojo");
  // An absent or blank "dojoMid" stores null, so each call replaces the former value and does not
  // keep it.
  const QString mid = text(body, "dojoMid").trimmed();
  (*account)["dojoMid"] = mid.isEmpty() ? Json(nullptr) : Json(u8(mid));
  if (!saveAccounts(all)) return refuse(500, "The account could not be kept. Please try again.", "storage");
  return json(200, Json{{"account", publicAccount(*account)}});
}

Service::Answer Service::backup(const Request& r) {
  QString id;
  const Json account = accountByToken(r, &id);
  if (account.is_null() || !safeId(id)) return signedOut();
  // Checks the start of the file up to the shop; the rest is stored as it came.
  const auto head = backupHead(r.body);
  if (!head) return refuse(400, "That is not a backup.", "bad_backup");
  const QString dir = QDir(folder_).filePath(QStringLiteral("backups/") + id);
  const QString at = now().toString(Qt::ISODateWithMs);
  // One backup is kept for each account, and this replaces it. The time is written second, so that
  // when the backup itself fails to be written, latest.json still tells the time of the one on the
  // disk.
  if (!writeWhole(QDir(dir).filePath(QStringLiteral("latest.gz")), r.body) ||
      !writeWhole(QDir(dir).filePath(QStringLiteral("latest.json")),
                  QByteArray::fromStdString(Json{{"backupAt", u8(at)}, {"bytes", r.body.size()}}.dump())))
    return refuse(500, "The backup could not be kept. It goes again next time.", "storage");
  Json missing = Json::array();
  if (const Json* list = jr::field(*head, "photos"); list && list->is_array()) {
    for (const Json& photo : *list) {
      const QString name = text(photo, "name");
      // putPhoto() would refuse such a name, so asking the client for it would lead nowhere.
      if (!safePhotoName(name)) continue;
      QFile stored(QDir(folder_).filePath(QStringLiteral("photos/%1/%2").arg(id, name)));
      const QString want = text(photo, "sha256");
      bool have = stored.open(QIODevice::ReadOnly);
      // A photograph listed without a hash needs only to exist. With one, a stored file of other
      // contents counts as missing, so that the client sends it again.
      if (have && !want.isEmpty()) have = sha256(stored.readAll()) == want;
      if (!have) missing.push_back(u8(name));
    }
  }
  say(QStringLiteral("A backup of %1 was kept (%2 KB, %3).")
          .arg(QString::fromStdString(account.value("businessName", "")))
          .arg(r.body.size() / 1024)
          .arg(QString::fromStdString(head->value("trigger", ""))));
  return json(200, Json{{"notice", u8(QStringLiteral("Backups and photographs are kept on this computer, in %1. "
                                                      "Nothing leaves it.").arg(QDir::toNativeSeparators(folder_)))},
                        {"missingPhotos", missing},
                        {"account", publicAccount(account)}});
}

Service::Answer Service::latestBackup(const Request& r) {
  QString id;
  if (accountByToken(r, &id).is_null() || !safeId(id)) return signedOut();
  const QString dir = QDir(folder_).filePath(QStringLiteral("backups/") + id);
  QFile file(QDir(dir).filePath(QStringLiteral("latest.gz")));
  QFile info(QDir(dir).filePath(QStringLiteral("latest.json")));
  if (!file.open(QIODevice::ReadOnly)) return refuse(404, "This shop has no backup yet.", "no_backup");
  Answer a;
  // This is the type of the file itself and no content-encoding is set, so the client receives the
  // compressed backup as it was stored.
  a.contentType = "application/gzip";
  a.body = file.readAll();
  // Without a readable latest.json the backup is still sent, just without its time.
  if (info.open(QIODevice::ReadOnly))
    if (auto meta = jr::parse(info.readAll().toStdString()); meta && meta->is_object())
      a.headers.append({"x-backup-at", QByteArray::fromStdString(meta->value("backupAt", ""))});
  return a;
}

Service::Answer Service::putPhoto(const Request& r, const QString& name) {
  QString id;
  if (accountByToken(r, &id).is_null() || !safeId(id)) return signedOut();
  if (!safePhotoName(name)) return refuse(400, "That is not a photograph's name.", "bad_name");
  if (r.body.isEmpty()) return refuse(400, "The photograph is empty.", "bad_photo");
  // A photograph of the same name is replaced, which is how one that backup() found to differ is
  // put right.
  if (!writeWhole(QDir(folder_).filePath(QStringLiteral("photos/%1/%2").arg(id, name)), r.body))
    return refuse(500, "The photograph could not be kept.", "storage");
  return json(200, Json::object());
}

Service::Answer Service::photo(const Request& r, const QString& name) {
  QString id;
  if (accountByToken(r, &id).is_null() || !safeId(id)) return signedOut();
  if (!safePhotoName(name)) return refuse(400, "That is not a photograph's name.", "bad_name");
  QFile f(QDir(folder_).filePath(QStringLiteral("photos/%1/%2").arg(id, name)));
  if (!f.open(QIODevice::ReadOnly)) return refuse(404, "No such photograph.", "not_found");
  Answer a;
  const QString lower = name.toLower();
  // safePhotoName() let four endings through, so what is neither .png nor .webp here is .jpg or
  // .jpeg.
  a.contentType = lower.endsWith(QLatin1String(".png"))    ? "image/png"
                  : lower.endsWith(QLatin1String(".webp")) ? "image/webp"
                                                           : "image/jpeg";
  a.body = f.readAll();
  return a;
}

}  // namespace tavrin::standin
