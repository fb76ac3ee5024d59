// The printer stand-in: status queries answered and never taken for a ticket, each job's bytes in a file of its
// own (numbered on across restarts), and the readable text of the usual ticket bytes.
#include "tools/fake_printer/fake_printer.h"

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;
using tavrin::fakeprinter::FakePrinter;

namespace {

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sends `bytes` on a connection of its own, reads what comes back until `answers` bytes came, and closes.
QByteArray send(const FakePrinter& printer, const QByteArray& bytes, int answers) {
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, printer.port());
  EXPECT_TRUE(waitUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }));
  s.write(bytes);
  QByteArray got;
  EXPECT_TRUE(waitUntil([&] {
    got += s.readAll();
    return got.size() >= answers;
  }));
  s.disconnectFromHost();
  EXPECT_TRUE(waitUntil([&] { return s.state() == QAbstractSocket::UnconnectedState; }));
  return got;
}

TEST(FakePrinter, AnswersStatusQueriesAndWritesEachJobToAFileOfItsOwn) {
  QTemporaryDir folder;
  auto printer = std::make_unique<FakePrinter>(folder.path());
  ASSERT_TRUE(printer->listen(0));
  // Status queries alone are no ticket.
  EXPECT_EQ(send(*printer, QByteArray("\x10\x04\x04\x10\x04\x01", 6), 2), QByteArray("\x12\x12"));
  const QByteArray job = QByteArray("\x10\x04\x04", 3) + "\x1b@Table 4\n\x1b!\x30" + "2 x Steak\n" +
                         QByteArray("\x1dV\x42\x00", 4);
  EXPECT_EQ(send(*printer, job, 1), QByteArray("\x12"));
  ASSERT_TRUE(waitUntil([&] { return printer->tickets() == 1; }));
  EXPECT_EQ(readFile(QDir(folder.path()).filePath("ticket-0001.bin")), job);
  EXPECT_EQ(readFile(QDir(folder.path()).filePath("ticket-0001.txt")), "Table 4\n2 x Steak\n\n-- cut --\n");
  EXPECT_EQ(QDir(folder.path()).entryList({"ticket-*"}, QDir::Files).size(), 2);

  // Started again on the same folder, it numbers on.
  printer = std::make_unique<FakePrinter>(folder.path());
  ASSERT_TRUE(printer->listen(0));
  send(*printer, "Bar\n", 0);
  ASSERT_TRUE(waitUntil([&] { return printer->tickets() == 2; }));
  EXPECT_EQ(readFile(QDir(folder.path()).filePath("ticket-0002.bin")), "Bar\n");
}

TEST(FakePrinter, TheTextOfATicketLeavesOutControlSequencesAndPictures) {
  const QByteArray raster = QByteArray("\x1dv0\x00\x02\x00\x02\x00", 8) + QByteArray("\x41\x42\x43\x44", 4);
  const QByteArray qr = QByteArray("\x1d(k\x05\x00", 5) + "1P0ab";
  struct Case {
    const char* what;
    QByteArray bytes;
    QByteArray text;
  };
  const Case cases[] = {
      {"plain lines", "A\nB\n", "A\nB\n"},
      {"print modes", QByteArray("\x1b!\x08Hot\x1b\x45\x01X", 10), "HotX"},
      {"a raster picture", "a" + raster + "b", "ab"},
      {"a QR code", qr + "c", "c"},
      {"a drawer kick", QByteArray("\x1bp\x00\x19\xfa", 5) + "d", "d"},
      {"a bar code", QByteArray("\x1dk\x04", 3) + "1234" + QByteArray(1, '\0') + "e", "e"},
      {"bytes past the end", QByteArray("\x1dv0\x00\xff\xff\xff\xff", 8), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FakePrinter::textOf(c.bytes), c.text) << c.what;
  int queries = 0;
  EXPECT_EQ(FakePrinter::withoutQueries(QByteArray("x\x10\x04\x02y\x10\x04", 7), &queries), QByteArray("xy\x10\x04", 4));
  EXPECT_EQ(queries, 1);
}

}  // namespace
