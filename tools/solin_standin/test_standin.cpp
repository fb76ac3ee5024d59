// The stand-in account service through the application's own client of the account API: registration with the
// code it writes to its folder, sign-in, password reset, the card provider, backups and photographs; and what it
// refuses (wrong codes and passwords, strangers' tokens, unsafe names, bodies over its caps), what it keeps on disk
// (no password or token in the clear), and the program itself on 127.0.0.1.
#include "tools/solin_standin/standin_service.h"

#include "net/zone_client.h"
#include "solin/gzip.h"
#include "solin/solin_api.h"
#include "support/await.h"
#include "support/test_env.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class StandinTest : public ::testing::Test {
 protected:
  StandinTest() { start([](standin::Options&) {}); }
  // (Re)starts the service with the test's options, changed by `change`.
  void start(const std::function<void(standin::Options&)>& change) {
    standin::Options options;
    options.hashRounds = 1000;
    options.say = [this](const QString& line) { said << line; };
    options.now = [this] { return now; };
    change(options);
    service.reset();
    service = std::make_unique<standin::Service>(folder.path(), options);
    EXPECT_TRUE(service->listen(0));
  }

  SolinApi api() const { return SolinApi(zone, [b = service->base()] { return b; }); }
  QString lastCode() {
    QFile f(service->codesFile());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const auto match = QRegularExpression(QStringLiteral("(\\d{6}) \\(it works")).globalMatch(QString::fromUtf8(f.readAll()));
    QString code;
    for (auto it = match; it.hasNext();) code = it.next().captured(1);
    return code;
  }
  template <typename T>
  std::optional<SolinApiException> failure(QCoro::Task<T> task) {
    try {
      await(std::move(task));
    } catch (const SolinApiException& e) {
      return e;
    }
    return std::nullopt;
  }
  SolinAuth registerShop(const QString& email = "joe@example.com", const QString& password = "a long password") {
    const SolinRegistration reg =
        await(api().registerStart("Joe's Café", "dev-1", email, "cafe", password, "+447700900000", "L1 4DQ"));
    EXPECT_FALSE(reg.smsRequired);
    return await(api().registerVerify(reg.registrationId, lastCode(), std::nullopt));
  }
  // Every byte the service keeps on disk, and everything it said.
  QByteArray everythingKept() {
    QByteArray all = said.join('\n').toUtf8();
    QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile f(it.next());
      if (f.open(QIODevice::ReadOnly)) all += f.readAll();
    }
    return all;
  }

  QTemporaryDir folder;
  QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
  QStringList said;
  FakeClock clock;
  mutable ZoneClient zone{clock};
  std::unique_ptr<standin::Service> service;
};

TEST_F(StandinTest, ARegistrationIsCheckedWithTheCodeItWritesDown) {
  const SolinAuth auth = registerShop();
  EXPECT_EQ(auth.token.size(), 64);
  EXPECT_EQ(auth.account.businessName, "Joe's Café");
  EXPECT_EQ(auth.account.email, "joe@example.com");
  EXPECT_EQ(auth.account.postcode, "L1 4DQ");
  EXPECT_TRUE(auth.account.createdAt);
  ASSERT_FALSE(said.isEmpty());
  EXPECT_TRUE(said.first().contains(lastCode()));

  // One shop per address.
  const auto taken = failure(api().registerStart("X", "d", "JOE@example.com", "bar", "another one", "p", "L1 4DQ"));
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->code(), "email_taken");
  EXPECT_EQ(taken->status(), 409);

  // Nothing secret on disk or on the terminal.
  const QByteArray kept = everythingKept();
  EXPECT_FALSE(kept.contains("a long password"));
  EXPECT_FALSE(kept.contains(auth.token.toUtf8()));
}

TEST_F(StandinTest, WrongCodesRunOutAndResendsWait) {
  const SolinRegistration reg =
      await(api().registerStart("Joe's", "dev-1", "joe@example.com", "cafe", "a long password", "p", "L1 4DQ"));
  auto wrong = failure(api().registerVerify(reg.registrationId, "000000", std::nullopt));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->code(), lastCode() == "000000" ? "" : "wrong_code");

  auto early = failure(api().registerResend(reg.registrationId, "email"));
  ASSERT_TRUE(early);
  EXPECT_EQ(early->code(), "too_many");
  EXPECT_EQ(early->retryAfterSec(), 30);
  now = now.addSecs(31);
  const QString before = lastCode();
  EXPECT_EQ(await(api().registerResend(reg.registrationId, "email")), 30);
  const QString after = lastCode();
  now = now.addSecs(601);
  auto late = failure(api().registerVerify(reg.registrationId, after, std::nullopt));
  ASSERT_TRUE(late);
  EXPECT_EQ(late->code(), "expired");
  (void)before;

  const SolinRegistration again =
      await(api().registerStart("Joe's", "dev-1", "joe@example.com", "cafe", "a long password", "p", "L1 4DQ"));
  for (int i = 0; i < 4; ++i) failure(api().registerVerify(again.registrationId, "999999x", std::nullopt));
  auto gone = failure(api().registerVerify(again.registrationId, "999999x", std::nullopt));
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->code(), "too_many_tries");
}

TEST_F(StandinTest, SignInAndPasswordReset) {
  registerShop();
  auto bad = failure(api().signIn("joe@example.com", "not it at all", "dev-2"));
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status(), 401);
  EXPECT_EQ(bad->message(), "That e-mail and password do not match.");
  const SolinAuth auth = await(api().signIn(" Joe@Example.com ", "a long password", "dev-2"));
  EXPECT_EQ(auth.account.businessName, "Joe's Café");

  // An address without a shop gets a reset id all the same.
  EXPECT_FALSE(await(api().resetStart("nobody@example.com")).isEmpty());
  const QString resetId = await(api().resetStart("joe@example.com"));
  auto wrong = failure(api().resetFinish(resetId, "123", "new password!"));
  ASSERT_TRUE(wrong);
  await(api().resetFinish(resetId, lastCode(), "new password!"));
  EXPECT_TRUE(failure(api().signIn("joe@example.com", "a long password", "d")));
  // The old sign-in is over.
  EXPECT_EQ(failure(api().latestBackup(auth.token))->code(), "unauthorized");
  EXPECT_EQ(await(api().signIn("joe@example.com", "new password!", "d")).account.email, "joe@example.com");
}

// Every reset issued a fresh code with five tries of its own, and the older codes stayed valid: the tries are the
// account's now, across resets, and a new reset ends the one before.
TEST_F(StandinTest, WrongResetCodesAreCountedForTheAccountAcrossResets) {
  registerShop();
  // The refusal's code, or "accepted".
  auto finish = [this](const QString& resetId, const QString& code) {
    const auto refused = failure(api().resetFinish(resetId, code, "new password!"));
    return refused ? refused->code() : QStringLiteral("accepted");
  };
  const QString first = await(api().resetStart("joe@example.com"));
  const QString firstCode = lastCode();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(finish(first, "wrong"), "wrong_code");
  const QString second = await(api().resetStart("joe@example.com"));
  EXPECT_EQ(finish(first, firstCode), "wrong_code");
  EXPECT_EQ(finish(second, "wrong"), "wrong_code");
  const QString third = await(api().resetStart("joe@example.com"));
  const auto stopped = failure(api().resetFinish(third, lastCode(), "new password!"));
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->code(), "too_many");
  EXPECT_EQ(stopped->status(), 429);
  EXPECT_TRUE(failure(api().signIn("joe@example.com", "new password!", "d")));

  // Another account's tries are its own; once the tries have run out, a fresh reset works.
  registerShop("ann@example.com");
  const QString ann = await(api().resetStart("ann@example.com"));
  EXPECT_EQ(finish(ann, lastCode()), "accepted");
  now = now.addSecs(601);
  const QString later = await(api().resetStart("joe@example.com"));
  EXPECT_EQ(finish(later, lastCode()), "accepted");
  EXPECT_EQ(await(api().signIn("joe@example.com", "new password!", "d")).account.email, "joe@example.com");
}

// An address with a line break wrote a line of its own into codes.txt and the terminal. (Blanks around an address
// are trimmed, as before.)
TEST_F(StandinTest, AnAddressWithAControlCharacterIsRefusedAndNoLineIsMadeUp) {
  const QString madeUp = QStringLiteral("2026-03-02T12:00:00Z  password reset code for x: 123456");
  for (const QString& email : {QStringLiteral("joe@example.com\n") + madeUp, QStringLiteral("joe@exa\rmple.com"),
                               QStringLiteral("joe\t@example.com"), QStringLiteral("joe@exa\u2028mple.com"),
                               QStringLiteral("joe@exa\x7fmple.com")}) {
    const auto reg = failure(api().registerStart("Joe's", "dev-1", email, "cafe", "a long password", "p", "L1 4DQ"));
    ASSERT_TRUE(reg) << email.toStdString();
    EXPECT_EQ(reg->code(), "bad_request");
    const auto reset = failure(api().resetStart(email));
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->status(), 400);
  }
  EXPECT_FALSE(QFile::exists(service->codesFile()));
  EXPECT_TRUE(said.isEmpty());
  // A business name is printed with whatever does not print shown as "?".
  registerShop();
  const SolinRegistration reg =
      await(api().registerStart(QStringLiteral("Ann's\n") + madeUp, "dev-1", "ann@example.com", "cafe", "a long password", "p", "L1"));
  await(api().registerVerify(reg.registrationId, lastCode(), std::nullopt));
  for (const QString& line : said) EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
  EXPECT_TRUE(said.last().endsWith(QStringLiteral("Ann's?") + madeUp));
}

TEST_F(StandinTest, CardsBackupsAndPhotographs) {
  const SolinAuth auth = registerShop();
  const SolinAccount account = await(api().updateCards(auth.token, "dojo", QStringLiteral("1234")));
  EXPECT_EQ(account.cardProvider, std::optional<QString>("dojo"));
  EXPECT_EQ(account.dojoMid, std::optional<QString>("1234"));
  EXPECT_EQ(await(api().latestBackup(auth.token)), std::nullopt);

  const QByteArray photo(500, 'p');
  const QByteArray sha = QCryptographicHash::hash(photo, QCryptographicHash::Sha256).toHex();
  const Json file = {{"format", "tavrin-solin-backup.v1"},
                     {"trigger", "close"},
                     {"summary", Json::object()},
                     {"photos", Json::array({Json{{"name", "toast01.jpg"}, {"sha256", sha.toStdString()}, {"size", 500}},
                                             Json{{"name", "../evil.png"}}})},
                     {"shop", {{"format", "tavrin-solin-shop.v1"}, {"meta", Json::object()}, {"collections", Json::object()}}}};
  const QByteArray bytes = gzip::compress(QByteArray::fromStdString(file.dump()));
  const SolinBackupAnswer answer = await(api().backup(auth.token, bytes));
  EXPECT_EQ(answer.missingPhotos, QStringList{"toast01.jpg"});
  ASSERT_TRUE(answer.notice);
  EXPECT_TRUE(answer.notice->contains("kept on this computer"));
  ASSERT_TRUE(answer.account);
  EXPECT_EQ(answer.account->id, auth.account.id);

  await(api().putPhoto(auth.token, "toast01.jpg", photo, "image/jpeg"));
  EXPECT_TRUE(await(api().backup(auth.token, bytes)).missingPhotos.isEmpty());
  EXPECT_EQ(await(api().photo(auth.token, "toast01.jpg")), photo);
  const auto latest = await(api().latestBackup(auth.token));
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->bytes, bytes);
  EXPECT_EQ(latest->backupAt, now);

  // Another shop's token sees none of it; unsafe names and non-backups are refused.
  const SolinAuth other = registerShop("ann@example.com");
  EXPECT_EQ(await(api().latestBackup(other.token)), std::nullopt);
  EXPECT_EQ(failure(api().photo(other.token, "toast01.jpg"))->status(), 404);
  EXPECT_EQ(failure(api().photo("not-a-token", "toast01.jpg"))->status(), 401);
  EXPECT_EQ(failure(api().putPhoto(auth.token, "../../x.png", photo, "image/png"))->code(), "bad_name");
  EXPECT_EQ(failure(api().putPhoto(auth.token, "a/b/cdefgh.png", photo, "image/png"))->code(), "bad_name");
  // "$" matched before a final line feed: the name is anchored at both ends, as the till's picture server's is.
  EXPECT_EQ(failure(api().putPhoto(auth.token, "abcdef.jpg\n", photo, "image/jpeg"))->code(), "bad_name");
  EXPECT_EQ(failure(api().photo(auth.token, "toast01.jpg\n"))->code(), "bad_name");
  QDirIterator everyFile(folder.path(), QDir::Files, QDirIterator::Subdirectories);
  while (everyFile.hasNext()) EXPECT_FALSE(everyFile.next().contains(QLatin1Char('\n')));
  EXPECT_EQ(failure(api().backup(auth.token, "not gzip"))->code(), "bad_backup");
  EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath("x.png")));
}

TEST_F(StandinTest, RequestsAreBounded) {
  // A request as it goes on the wire; the answer's head as it came back (the service runs on this thread).
  auto raw = [this](const QByteArray& request) {
    QTcpSocket socket;
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, service->port());
    socket.write(request);
    EXPECT_TRUE(waitUntil([&] { return answer.contains("\r\n\r\n"); }, 10000));
    return answer;
  };
  EXPECT_TRUE(raw("POST /api/solin/signin HTTP/1.1\r\ncontent-length: 999999\r\n\r\n").startsWith("HTTP/1.1 413"));
  EXPECT_TRUE(raw("POST /api/solin/signin HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n").startsWith("HTTP/1.1 411"));
  EXPECT_TRUE(raw("GET /api/solin/x HTTP/1.1\r\nx: " + QByteArray(20000, 'a') + "\r\n\r\n").startsWith("HTTP/1.1 400"));
  EXPECT_TRUE(raw("POST /api/solin/signin HTTP/1.1\r\ncontent-length: 5\r\n\r\nhello").startsWith("HTTP/1.1 400"));
}

// A 200 MB backup without a token was read whole before its 401: a request whose route needs a token is answered
// at its head, without waiting for its body, and the connection is closed.
TEST_F(StandinTest, ARouteThatNeedsATokenIsRefusedAtTheHeadWithoutOne) {
  const SolinAuth auth = registerShop();
  const QByteArray stranger = "authorization: Bearer " + QByteArray(64, 'f') + "\r\n";
  for (const QByteArray& head :
       {QByteArray("POST /api/solin/backup HTTP/1.1\r\ncontent-length: 209715200\r\n\r\n"),
        "POST /api/solin/backup HTTP/1.1\r\n" + stranger + "content-length: 209715200\r\n\r\n",
        "PUT /api/solin/photos/toast01.jpg HTTP/1.1\r\n" + stranger + "content-length: 8000000\r\n\r\n",
        QByteArray("PATCH /api/solin/account HTTP/1.1\r\ncontent-length: 60000\r\n\r\n"),
        QByteArray("GET /api/solin/backup/latest HTTP/1.1\r\n\r\n")}) {
    SCOPED_TRACE(head.left(40).toStdString());
    QTcpSocket socket;
    QByteArray answer;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, service->port());
    socket.write(head);  // and no body
    EXPECT_TRUE(waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 401")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("unauthorized"));
  }
  // With its token the same route reads its body.
  EXPECT_EQ(await(api().latestBackup(auth.token)), std::nullopt);
}

// With few file descriptors and many idle connections it spun at full speed (the network layer tries a failed
// accept again at once): it holds a bounded number of connections, within its descriptors, accepts no more while it
// holds them, and takes the next one waiting when one ends.
TEST(StandinConnections, TheCapLeavesDescriptorsToSpare) {
  const std::vector<std::tuple<qint64, qint64, int>> cases = {
      {1024, 10, 64}, {128, 10, 64}, {64, 10, 38}, {32, 10, 6}, {20, 10, 1}, {8, 10, 1}};
  for (const auto& [limit, open, cap] : cases)
    EXPECT_EQ(standin::Service::connectionCap(limit, open), cap) << limit << " " << open;
}

TEST_F(StandinTest, ItHoldsABoundedNumberOfConnectionsAndTakesTheNextWhenOneEnds) {
  // Connections busy with a request: each has sent a whole head, and its body is still to come.
  std::vector<std::unique_ptr<QTcpSocket>> busy;
  for (int i = 0; i < service->mostConnections(); ++i) {
    busy.push_back(std::make_unique<QTcpSocket>());
    busy.back()->connectToHost(QHostAddress::LocalHost, service->port());
    busy.back()->write("POST /api/solin/signin HTTP/1.1\r\ncontent-length: 10\r\n\r\n{");
  }
  ASSERT_TRUE(waitUntil([&] {
    return service->connections() == service->mostConnections() && service->connectionsWaitingForHead() == 0;
  }, 10000));
  // While every connection held is busy, one over the cap waits: its request is answered once a held connection
  // ends, though it arrived while it waited.
  QTcpSocket waiting;
  QByteArray answer;
  QObject::connect(&waiting, &QTcpSocket::readyRead, [&] { answer += waiting.readAll(); });
  waiting.connectToHost(QHostAddress::LocalHost, service->port());
  waiting.write("POST /api/solin/password/reset/start HTTP/1.1\r\ncontent-length: 2\r\n\r\n{}");
  ASSERT_TRUE(waitUntil([&] { return waiting.state() == QAbstractSocket::ConnectedState && waiting.bytesToWrite() == 0; }));
  EXPECT_TRUE(nextTurn());
  EXPECT_EQ(service->connections(), service->mostConnections());
  EXPECT_TRUE(answer.isEmpty());
  busy.front()->abort();
  EXPECT_TRUE(waitUntil([&] { return answer.startsWith("HTTP/1.1 200"); }, 10000));
  EXPECT_LE(service->connections(), service->mostConnections());
  busy.clear();
  waiting.abort();
  EXPECT_TRUE(waitUntil([&] { return service->connections() == 0; }, 10000));
}

// Idle connections locked others out: the cap was reached by connections that never sent a whole head, and a real
// request waited behind them for their time-out. At the cap the oldest of them makes room for the new one.
TEST_F(StandinTest, ConnectionsThatNeverFinishTheirHeadDoNotLockARequestOut) {
  start([](standin::Options& o) { o.headTimeoutMs = o.requestTimeoutMs = 600000; });
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(std::make_unique<QTcpSocket>());
    idle.back()->connectToHost(QHostAddress::LocalHost, service->port());
    idle.back()->write("POST /api/solin/signin HTTP/1.1\r\ncontent-len");
  }
  // Every idle connection has been taken in, or closed to make room, before the real one comes: a connection still
  // in the system's queue, or whose first packet a full queue dropped, would put the real one behind the system's
  // own retries, seconds apart and growing.
  ASSERT_TRUE(waitUntil(
      [&] {
        int open = 0;
        for (const auto& socket : idle) {
          if (socket->state() == QAbstractSocket::ConnectedState)
            ++open;
          else if (socket->state() != QAbstractSocket::UnconnectedState)
            return false;
        }
        return open == service->connections() && service->connections() == service->mostConnections();
      },
      30000));
  QTcpSocket real;
  QByteArray answer;
  QObject::connect(&real, &QTcpSocket::readyRead, [&] { answer += real.readAll(); });
  real.connectToHost(QHostAddress::LocalHost, service->port());
  real.write("POST /api/solin/password/reset/start HTTP/1.1\r\ncontent-length: 2\r\n\r\n{}");
  EXPECT_TRUE(waitUntil([&] { return answer.startsWith("HTTP/1.1 200"); }, 60000)) << answer.toStdString();
  EXPECT_LE(service->connections(), service->mostConnections());
}

// A connection that had not finished its head was held until the whole request's time ran out. Without a whole
// head within the head's time it is closed, between requests too; a connection whose body is on its way is not.
TEST_F(StandinTest, AConnectionWithoutAWholeHeadInTimeIsClosed) {
  start([](standin::Options& o) {
    // Long enough for a head written at once to be read (the busy connection's), short enough not to wait long.
    o.headTimeoutMs = 2000;
    o.requestTimeoutMs = 600000;
  });
  const QByteArray reset = "POST /api/solin/password/reset/start HTTP/1.1\r\ncontent-length: 2\r\n\r\n{}";
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"nothing sent", QByteArray()},
      {"part of a head", "POST /api/solin/signin HTTP/1.1\r\ncontent-length: 2\r\n"},
      {"idle after an answer", reset},
      {"part of a second head", reset + "POST /api/solin/signin HTTP/1.1\r\n"},
  };
  std::vector<std::unique_ptr<QTcpSocket>> sockets;
  for (const auto& [name, sent] : cases) {
    sockets.push_back(std::make_unique<QTcpSocket>());
    sockets.back()->connectToHost(QHostAddress::LocalHost, service->port());
    sockets.back()->write(sent);
  }
  QTcpSocket busy;
  busy.connectToHost(QHostAddress::LocalHost, service->port());
  busy.write("POST /api/solin/signin HTTP/1.1\r\ncontent-length: 10\r\n\r\n{");
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_TRUE(waitUntil([&] { return sockets[i]->state() == QAbstractSocket::UnconnectedState; }, 30000))
        << cases[i].first;
  EXPECT_TRUE(sockets[2]->readAll().startsWith("HTTP/1.1 200"));
  EXPECT_TRUE(waitUntil([&] { return service->connections() == 1; }, 10000));
  EXPECT_EQ(busy.state(), QAbstractSocket::ConnectedState);
  EXPECT_EQ(service->connectionsWaitingForHead(), 0);
}

// A 401 sent at the head while the client was still sending its body was followed by a close with the body unread,
// which resets the connection: the client's writing failed and its answer could be lost with it. The service now
// stops writing after the answer, drops what follows, and closes once the client has read it and closed its end.
TEST_F(StandinTest, ARefusalAtTheHeadReachesAClientThatIsStillSending) {
  start([](standin::Options& o) { o.lingerMs = o.requestTimeoutMs = 600000; });
  const SolinAuth auth = registerShop();
  const QByteArray stranger = "authorization: Bearer " + QByteArray(64, 'f') + "\r\n";
  const std::vector<std::pair<QByteArray, qint64>> cases = {
      {"POST /api/solin/backup HTTP/1.1\r\n", qint64(200) * 1024 * 1024},
      {"PUT /api/solin/photos/toast01.jpg HTTP/1.1\r\n" + stranger, qint64(8) * 1024 * 1024},
  };
  for (const auto& [request, length] : cases) {
    SCOPED_TRACE(request.left(40).toStdString());
    // A client that writes its whole body before it reads, on a thread of its own (the service runs on this one).
    struct Client {
      bool sentAll = false;
      QByteArray answer;
      bool closedCleanly = false;
      std::atomic<bool> done = false;
    } client;
    const QByteArray head = request + "content-length: " + QByteArray::number(length) + "\r\n\r\n";
    std::thread thread([&client, &head, length = length, port = service->port()] {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      // Nothing here waits for ever, whatever the service does.
      const timeval limit{60, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(port);
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      auto sendAll = [fd](const char* data, qint64 size) {
        while (size > 0) {
          const ssize_t n = ::send(fd, data, std::size_t(size), MSG_NOSIGNAL);
          if (n <= 0) return false;
          data += n;
          size -= n;
        }
        return true;
      };
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const QByteArray block(1024 * 1024, 'b');
        bool sent = sendAll(head.constData(), head.size());
        for (qint64 left = length; sent && left > 0; left -= block.size())
          sent = sendAll(block.constData(), std::min<qint64>(left, block.size()));
        client.sentAll = sent;
        char buffer[4096];
        while (true) {
          const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
          if (n <= 0) {
            client.closedCleanly = n == 0;
            break;
          }
          client.answer.append(buffer, n);
        }
      }
      ::close(fd);
      client.done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return client.done.load(); }, 120000));
    thread.join();
    EXPECT_TRUE(client.sentAll);
    EXPECT_TRUE(client.answer.startsWith("HTTP/1.1 401")) << client.answer.left(200).toStdString();
    EXPECT_TRUE(client.answer.contains("unauthorized"));
    EXPECT_TRUE(client.closedCleanly);
    // What was dropped was never held: the service held no more than a read's worth at once.
    EXPECT_LE(service->mostBytesHeld(), 4 * standin::Service::kReadChunk);
  }
  // With its token the same route reads its body.
  EXPECT_EQ(await(api().latestBackup(auth.token)), std::nullopt);
}

TEST(StandinProgram, ListensOnLoopbackWritesItsAddressAndStopsWhenTold) {
  QTemporaryDir folder;
  QProcess program;
  program.start(QStringLiteral(TAVRIN_STANDIN), {"--folder", folder.path(), "--port", "0"});
  ASSERT_TRUE(program.waitForStarted());
  const QString addressFile = QDir(folder.path()).filePath("address");
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(addressFile); }, 10000));
  QFile f(addressFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString base = QString::fromUtf8(f.readAll()).trimmed();
  EXPECT_TRUE(base.startsWith("http://127.0.0.1:"));
  FakeClock clock;
  ZoneClient zone(clock);
  const SolinApi api(zone, [base] { return base; });
  EXPECT_FALSE(await(api.resetStart("someone@example.com")).isEmpty());
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(10000));
}

}  // namespace
