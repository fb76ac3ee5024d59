#pragma once
// A stand-in of the stand-alone account service for a first run on one machine, where no account service can be
// reached: project tooling, never part of the application. It answers the account API ("/api/solin/...") on
// 127.0.0.1 only, keeps accounts, backups and photographs in one folder on this computer, and sends nothing
// anywhere: the six-digit codes that the real service would e-mail are printed on its terminal and written to
// "codes.txt" in its folder.
//
// Passwords are kept as salted PBKDF2-SHA256 hashes, bearer tokens as their SHA-256 (a token is shown only to the
// till that signed in), every file is written to a temporary name and renamed into place, and every request is
// bounded in time and size; a request whose route needs a token is refused at its head without one that signs in,
// before its body is read. No password or token is ever printed or written in the clear, and nothing it prints or
// writes down carries a control character from a request. Wrong reset codes are counted per account across resets
// (a new reset ends the one before). An answer that ends its connection (a refusal at the head among them) reaches a
// client that is still sending: the service stops writing after it, reads and drops what follows up to a bound in
// bytes and time, and closes only then, so that the client is never reset under its answer.
//
// It holds at most `mostConnections()` connections, so that it never runs out of file descriptors for them (an
// accept that fails for want of one is tried again at once by the network layer, for ever). A connection that has
// not sent a whole request head within `Options::headTimeoutMs` is closed, and at the cap the oldest connection
// still waiting for a head makes room for a new one: idle connections never lock a request out. Only while every
// connection it holds is busy with a request do new ones wait in the system's queue.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include "core/domain/json.h"
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>

namespace tavrin::standin {

struct Options {
  // How long a code works, how long before a code may be sent again, how many wrong tries a code allows.
  int codeLifeSeconds = 600;
  int resendWaitSeconds = 30;
  int codeTries = 5;
  // PBKDF2 rounds (fewer in tests).
  int hashRounds = 210000;
  // A request's head must arrive within the first, and its head and body within the second, counted from the
  // connection's start or from the answer before on the same connection (the head's from when that answer has gone).
  int headTimeoutMs = 5000;
  int requestTimeoutMs = 30000;
  // After an answer that ends its connection, how long what the client still sends is read and dropped.
  int lingerMs = 10000;
  // What a request body may carry: a backup, a photograph, anything else.
  qint64 largestBackup = qint64(512) * 1024 * 1024;
  qint64 largestPhoto = 8 * 1024 * 1024;
  qint64 largestJson = 64 * 1024;
  // Where its notices go (the terminal by default).
  std::function<void(const QString&)> say;
  // "now"; the system clock by default.
  std::function<QDateTime()> now;
};

class Service : public QObject {
  Q_OBJECT

 public:
  static constexpr int kHeadLimit = 16 * 1024;
  // What a connection's socket takes in at one read.
  static constexpr qint64 kReadChunk = 64 * 1024;
  // What is dropped, at least, after an answer that ends a connection; after a refusal at the head, up to the body
  // the request announced, within what its route takes.
  static constexpr qint64 kDropAtLeast = 64 * 1024;
  // One till and its set-up screens use a handful; each one held takes a file descriptor.
  static constexpr int kMostConnections = 64;
  // Descriptors kept for the files a request reads and writes, beyond what the process holds already.
  static constexpr int kSpareDescriptors = 16;
  // The connections it may hold when the process may open `descriptorLimit` and has `descriptorsOpen` open: at most
  // `kMostConnections`, and never so many that the spare descriptors run out; at least one.
  static int connectionCap(qint64 descriptorLimit, qint64 descriptorsOpen);
  int mostConnections() const { return mostConnections_; }

  Service(QString folder, Options options = {}, QObject* parent = nullptr);
  ~Service() override;

  // Listens on 127.0.0.1 at `port` (0: any free port); false when it cannot.
  bool listen(quint16 port);
  quint16 port() const { return server_.serverPort(); }
  // "http://127.0.0.1:<port>"
  QString base() const;
  const QString& folder() const { return folder_; }
  // The codes file.
  QString codesFile() const;

  struct Answer {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
  };
  struct Request {
    QByteArray method;
    QString path;
    QHash<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
  };
  // One request, as the connections hand them over (tests call it too).
  Answer handle(const Request& request);
  // What a request to `path` may carry.
  qint64 largestBody(const QString& path) const;
  // Whether a request to `path` needs the bearer token of an account, and whether the head carries one.
  static bool needsToken(const QString& path);
  bool signedIn(const Request& head);
  // The connections held now.
  int connections() const { return int(held_.size()); }
  // The connections held now that wait for a request's head.
  int connectionsWaitingForHead() const;
  // The most bytes of requests that one connection has held at once.
  qint64 mostBytesHeld() const { return mostBytesHeld_; }

 private:
  class Connection;
  struct Pending;
  void accept();
  // Closes the oldest connection still waiting for a request's head; false when there is none.
  bool makeRoom();
  void connectionEnded(const Connection* connection);
  void acceptAgain();
  void holding(qint64 bytes) { mostBytesHeld_ = std::max(mostBytesHeld_, bytes); }
  Json accounts() const;
  bool saveAccounts(const Json& all);
  Json accountByToken(const Request& r, QString* id);
  QString newCode(const QString& what, const QString& email);
  void say(const QString& line) const;
  QDateTime now() const;

  Answer registerStart(const Json& body);
  Answer registerVerify(const Json& body);
  Answer registerResend(const Json& body);
  Answer signIn(const Json& body);
  Answer resetStart(const Json& body);
  Answer resetFinish(const Json& body);
  Answer updateAccount(const Request& r, const Json& body);
  Answer backup(const Request& r);
  Answer latestBackup(const Request& r);
  Answer putPhoto(const Request& r, const QString& name);
  Answer photo(const Request& r, const QString& name);

  QString folder_;
  Options options_;
  QTcpServer server_;
  QHash<QString, std::shared_ptr<Pending>> registrations_;
  QHash<QString, std::shared_ptr<Pending>> resets_;
  QHash<QString, QList<QDateTime>> failedSignIns_;
  QHash<QString, QList<QDateTime>> wrongResetCodes_;  // by account id
  QList<Connection*> held_;  // oldest first
  bool accepting_ = false;
  bool acceptFailed_ = false;
  int mostConnections_ = kMostConnections;
  qint64 mostBytesHeld_ = 0;
  QTimer retryAccept_;
  QStringList codeLines_;
};

// The salted PBKDF2-SHA256 hash of a password: {"salt", "rounds", "hash"} (hexadecimal).
Json hashPassword(const QString& password, int rounds);
bool passwordMatches(const QString& password, const Json& stored);

}  // namespace tavrin::standin
