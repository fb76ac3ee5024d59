// The loopback picture server: names, methods and paths it answers, its port, and connections that misbehave.

#include "net/http_client.h"
#include "solin/local/solin_image_server.h"
#include "support/await.h"
#include "support/held_port.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Runs the picture server on a loopback port over a temporary folder and checks what clients get
// back. The fixture starts the server, then writes two pictures into its folder. Tests ask through
// `fetch`, which gives a parsed response, or through `exchange`, which gives the raw bytes up to
// the close. Tests about ports and time limits start further servers on the same folder.
class Pictures : public ::testing::Test {
 protected:
  Pictures() {
    folder = QDir(dir.path()).filePath("images");
    // Must come before the writes: nothing here creates `images` and QFile makes no folders, so
    // they rely on `start` having made it. Port 0 leaves the choice of port to the system.
    server = SolinImageServer::start(folder, 0);
    write("abcdef123456.png", QByteArray("\x89PNG") + QByteArray(300 * 1024, 'p'));
    write("abcdef.jpeg", "jpeg");
  }
  void write(const QString& name, const QByteArray& bytes) {
    QFile f(QDir(folder).filePath(name));
    // A failed ASSERT leaves only this helper: the failure is recorded, but the caller carries on
    // without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Sends raw bytes and reads until the server closes the connection.
  QByteArray exchange(const QByteArray& request, bool* closed = nullptr) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server->port());
    EXPECT_TRUE(s.waitForConnected(5000));
    s.write(request);
    QByteArray got;
    waitUntil([&] {
      got += s.readAll();
      return s.state() == QAbstractSocket::UnconnectedState;
    }, 15000);
    got += s.readAll();
    // Tells a dropped connection from a wait that ran out, since both can return no bytes.
    if (closed) *closed = s.state() == QAbstractSocket::UnconnectedState;
    return got;
  }
  HttpResponse fetch(const QByteArray& method, const QString& path) {
    HttpRequest r;
    r.method = method;
    // QUrl keeps `%2F` as an escape, so the server receives it encoded and not as a path
    // separator.
    r.url = QUrl(server->base() + path);
    r.timeoutMs = 5000;
    return await(http.send(r));
  }

  QTemporaryDir dir;
  QString folder;
  std::unique_ptr<SolinImageServer> server;
  NetworkHttpClient http;
};

TEST_F(Pictures, ServesThePicturesOfItsFolder) {
  EXPECT_TRUE(server->base().startsWith("http://127.0.0.1:"));
  const HttpResponse png = fetch("GET", "/solinimg/abcdef123456.png");
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.header("content-type"), "image/png");
  EXPECT_EQ(png.header("cache-control"), "public, max-age=604800");
  EXPECT_EQ(png.body.size(), 4 + 300 * 1024);
  EXPECT_EQ(fetch("GET", "/solinimg/abcdef.jpeg").header("content-type"), "image/jpeg");

  const HttpResponse head = fetch("HEAD", "/solinimg/abcdef123456.png");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-type"), "image/png");
  EXPECT_TRUE(head.body.isEmpty());
}

TEST_F(Pictures, AnswersEverythingElseWithAnEmptyNotFound) {
  // Puts the upper-case name on disk, so its 404 below is not for want of a file.
  write("ABCDEF.JPG", "x");
  struct Case {
    const char* method;
    const char* path;
  } cases[] = {{"GET", "/solinimg/abc.jpg"},         {"GET", "/solinimg/ABCDEF.JPG"},
               {"GET", "/solinimg/abcdef.jpg/"},     {"GET", "/solinimg/missing1.png"},
               {"POST", "/solinimg/abcdef123456.png"}, {"GET", "/other/abcdef123456.png"},
               {"GET", "/solinimg/..%2Fabcdef.jpeg"}, {"GET", "/solinimg/abcdef.gif"},
               {"GET", "/solinimg/abcdef123456.png%0A"}};
  for (const Case& c : cases) {
    const HttpResponse r = fetch(c.method, c.path);
    EXPECT_EQ(r.status, 404) << c.method << " " << c.path;
    EXPECT_TRUE(r.body.isEmpty()) << c.path;
  }
  // Only the name is judged: no `abcdef.webp` was ever written here.
  EXPECT_TRUE(SolinImageServer::isSafeFile("abcdef.webp"));
  EXPECT_FALSE(SolinImageServer::isSafeFile("abcdef.webp\n"));
  EXPECT_FALSE(SolinImageServer::isSafeFile("a\\bcdef.png"));
  EXPECT_EQ(SolinImageServer::contentTypeOf("X.WEBP"), "image/webp");
  // Types outside the known ones fall back to JPEG.
  EXPECT_EQ(SolinImageServer::contentTypeOf("x.gif"), "image/jpeg");
}

TEST_F(Pictures, KeepsItsPortWhenFreeAndMovesWhenTaken) {
  // The port asked for is held here, so that nobody else takes it while the server lets it go and asks again.
  const HeldPort held;
  ASSERT_TRUE(held.held());
  const quint16 port = held.port();
  server = SolinImageServer::start(folder, port);
  ASSERT_EQ(server->port(), port);
  // The assignment below destroys the old server only after the new `start` has returned, so the
  // port has to be let go here first.
  server->stop();
  server = SolinImageServer::start(folder, port);
  EXPECT_EQ(server->port(), port);
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost));
  // The squatter is still listening, so the server has to settle for another port rather than
  // fail.
  auto moved = SolinImageServer::start(folder, squatter.serverPort());
  EXPECT_NE(moved->port(), squatter.serverPort());
  EXPECT_EQ(moved->base(), "http://127.0.0.1:" + QString::number(moved->port()));
}

TEST_F(Pictures, DropsOversizedAndSlowRequestHeads) {
  bool closed = false;
  // The padding alone takes the head past 9000 bytes; the server closes without sending even an
  // error status.
  const QByteArray big = "GET /solinimg/abcdef.jpeg HTTP/1.1\r\nX-Pad: " + QByteArray(9000, 'a') + "\r\n\r\n";
  EXPECT_TRUE(exchange(big, &closed).isEmpty());
  EXPECT_TRUE(closed);

  auto quick = SolinImageServer::start(folder, 0, SolinImageServer::Options{200});
  QTcpSocket slow;
  slow.connectToHost(QHostAddress::LocalHost, quick->port());
  ASSERT_TRUE(slow.waitForConnected(5000));
  // Ends the request line but sends no blank line, so the head stays unfinished until the server
  // gives up.
  slow.write("GET /solinimg/abcdef.jpeg HTTP/1.1\r\n");
  ASSERT_TRUE(waitUntil([&] { return slow.state() == QAbstractSocket::UnconnectedState; }, 10000));
  EXPECT_TRUE(slow.readAll().isEmpty());
  // The client may see the close before the server has updated its count, hence the wait.
  EXPECT_TRUE(waitUntil([&] { return quick->openConnections() == 0; }));

  // A whole head arriving in pieces is answered.
  const QByteArray answer = exchange("GET /solinimg/abcdef.jpeg HTTP/1.0\r\nHost: x\r\n\r\n");
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(answer.endsWith("\r\n\r\njpeg"));
}

TEST_F(Pictures, StoppingDropsOpenConnections) {
  QTcpSocket idle;
  idle.connectToHost(QHostAddress::LocalHost, server->port());
  ASSERT_TRUE(idle.waitForConnected(5000));
  // A client can be connected before the server has accepted it; without this wait `stop` might
  // find nothing to drop.
  ASSERT_TRUE(waitUntil([&] { return server->openConnections() == 1; }));
  server->stop();
  EXPECT_FALSE(server->isListening());
  // Zero as soon as `stop` returns, whereas the client learns of the close later.
  EXPECT_EQ(server->openConnections(), 0);
  EXPECT_TRUE(waitUntil([&] { return idle.state() == QAbstractSocket::UnconnectedState; }));
}

}  // namespace
