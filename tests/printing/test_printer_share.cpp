// Sharing the till's spooler printer: the listener that behaves like a network printer, its status answers, the
// job it prints when the peer closes, the printer it chooses, and its limits (peers, size, silence).

#include "printing/printer_share.h"
#include "printing_env.h"
#include "support/held_port.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::test::FakeSpooler;
using tavrin::test::waitUntil;

namespace {

// DLE EOT 4 and DLE EOT 1. They share their first two bytes, so a parser that has seen 10 04 must
// hold both back until a third byte arrives.
const QByteArray kPaperQuery = QByteArray::fromHex("100404");
const QByteArray kStatusQuery = QByteArray::fromHex("100401");

class PrinterShareTest : public tavrin::test::PrintingTest {
 protected:
  // One installed printer is enough for the share to print without any configured one. Tests about
  // choosing a printer replace this list before they send a job.
  PrinterShareTest() { spooler = installSpooler({QStringLiteral("POS-80")}); }

  // The share of this device, listening on loopback on a port of the system's choosing unless told otherwise.
  PrinterShare& share(PrinterShare::Options options = {.port = 0,
                                                      .listenAddress = QHostAddress(QHostAddress::LocalHost)}) {
    // The share is built on the first call and the options count only then; later calls return the
    // same object and ignore theirs. A test with its own cap, time-out or port must therefore call
    // share({...}) before startSharing(), which would otherwise build it with the defaults.
    if (!share_) share_ = std::make_unique<PrinterShare>(log(), rawPrinter, printers, options);
    return *share_;
  }

  void startSharing() {
    share().apply(true);
    // ASSERT leaves this helper alone, not the test that called it, so a failed start is recorded
    // and the test still runs on.
    ASSERT_TRUE(share().running());
    ASSERT_NE(share().listeningPort(), 0);
  }

  // A peer that connects to the shared printer.
  std::unique_ptr<QTcpSocket> connectPeer() {
    auto peer = std::make_unique<QTcpSocket>();
    peer->connectToHost(QHostAddress::LocalHost, share().listeningPort());
    // Connected here is the peer's view: the system completes the handshake for a listening port,
    // so the share may not have taken the connection yet. A test that depends on that has to wait
    // for an answer from it.
    EXPECT_TRUE(waitUntil([&] { return peer->state() == QAbstractSocket::ConnectedState; }, 2000));
    return peer;
  }
  // Sends a job in pieces, reads what came back and closes.
  QByteArray sendJob(const QList<QByteArray>& pieces, int expectedAnswers) {
    auto peer = connectPeer();
    QByteArray answers;
    for (const QByteArray& piece : pieces) {
      peer->write(piece);
      peer->flush();
      waitUntil([&] { return peer->bytesToWrite() == 0; });  // each piece leaves on its own
    }
    // The answers are collected before the close. With expectedAnswers 0 the condition holds at
    // the first look, so nothing is waited for. A wait that runs out is not reported here; it
    // shows as too few bytes in the result.
    waitUntil([&] {
      answers += peer->readAll();
      return answers.size() >= expectedAnswers;
    }, 2000);
    // Closing is what turns the bytes into a job, so the caller can expect a print only from here
    // on, and still has to wait for it.
    peer->disconnectFromHost();
    waitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, 2000);
    return answers;
  }

  std::shared_ptr<FakeSpooler> spooler;

 private:
  // Declared last so that it is destroyed first, while the fake spooler and the base fixture's log
  // and printer list still exist.
  std::unique_ptr<PrinterShare> share_;
};

}  // namespace

// ---- status queries inside a job -----------------------------------------------------------------------------

struct FeedCase {
  const char* name;
  QByteArray in;
  QByteArray job;
  // Bytes held back at the end of the input because they may be the start of a query.
  QByteArray pending;
  int answers;
};

class ShareFeed : public ::testing::TestWithParam<FeedCase> {};

TEST_P(ShareFeed, SplitsTheJobFromItsStatusQueries) {
  const auto& c = GetParam();
  QByteArray pending, job, answers;
  // One byte at a time, with all state between calls kept in pending. The result therefore cannot
  // depend on how the network cut the stream into reads.
  for (char b : c.in) PrinterShare::feed(b, pending, job, answers);
  EXPECT_EQ(job.toHex(), c.job.toHex());
  EXPECT_EQ(pending.toHex(), c.pending.toHex());
  // Both kinds of query get the same ready byte, so a count is enough to describe the expected
  // answers.
  EXPECT_EQ(answers, QByteArray(c.answers, PrinterShare::kReadyStatus));
}

// For 41 10 04 09, 41 goes to the job, 10 and 04 wait in pending, and 09 completes the query: one
// answer, job "A", pending empty. For 41 10 1b 42, the 1b shows that 10 began no query, so both
// are put into the job and nothing is answered.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ShareFeed,
    ::testing::Values(
        FeedCase{"PlainBytes", "ABC", "ABC", "", 0},
        FeedCase{"BothQueriesAnsweredAndLeftOut", "AB" + kPaperQuery + "CD" + kStatusQuery + "E", "ABCDE", "", 2},
        FeedCase{"AnyThirdByteCompletesAQuery", QByteArray::fromHex("41100409"), "A", "", 1},
        FeedCase{"DleWithoutEotPrintsBoth", QByteArray::fromHex("41101b42"), QByteArray::fromHex("41101b42"), "", 0},
        FeedCase{"DleDle", QByteArray::fromHex("1010"), QByteArray::fromHex("1010"), "", 0},
        FeedCase{"AnUnfinishedQueryWaits", QByteArray::fromHex("411004"), "A", QByteArray::fromHex("1004"), 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct PeerCase {
  const char* address;
  bool allowed;
};

class SharePeers : public ::testing::TestWithParam<PeerCase> {};

TEST_P(SharePeers, OnlyTheShopsNetworkAndThisMachineAreServed) {
  EXPECT_EQ(PrinterShare::peerAllowed(QHostAddress(QString::fromUtf8(GetParam().address))), GetParam().allowed)
      << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(Addresses, SharePeers,
                         ::testing::Values(PeerCase{"127.0.0.1", true}, PeerCase{"127.8.9.10", true},
                                           PeerCase{"::1", true}, PeerCase{"10.20.30.40", true},
                                           PeerCase{"172.16.0.1", true}, PeerCase{"172.31.255.254", true},
                                           PeerCase{"172.32.0.1", false}, PeerCase{"172.15.0.1", false},
                                           PeerCase{"192.168.1.50", true}, PeerCase{"::ffff:192.168.1.50", true},
                                           PeerCase{"192.169.1.1", false}, PeerCase{"8.8.8.8", false},
                                           PeerCase{"169.254.1.1", true}, PeerCase{"::ffff:169.254.200.7", true},
                                           PeerCase{"169.253.255.255", false}, PeerCase{"169.255.0.1", false},
                                           PeerCase{"2001:db8::1", false},
                                           PeerCase{"fe80::1", false}));

// ---- serving -------------------------------------------------------------------------------------------------

TEST_F(PrinterShareTest, AnswersStatusQueriesAndPrintsTheJobWhenThePeerCloses) {
  startSharing();
  // The status query is cut after its first byte, which travels with "world"; the rest comes in
  // the next piece. The share must carry the unfinished query over from one read to the next.
  const QByteArray answers = sendJob({"\x1b@Hello ", kPaperQuery, "world" + kStatusQuery.left(1), kStatusQuery.mid(1)}, 2);
  EXPECT_EQ(answers, QByteArray("\x12\x12"));
  ASSERT_TRUE(waitUntil([&] { return spooler->jobs.size() == 1; }, 2000));
  EXPECT_EQ(spooler->jobs[0], QByteArray("\x1b@Hello world"));
  EXPECT_TRUE(spooler->calls.contains(QStringLiteral("open:POS-80")));
  const auto took = findLog(QStringLiteral("shared printer took a job"));
  ASSERT_TRUE(took);
  // ESC @ and "Hello " make 8 bytes and "world" 5. The six query bytes are not counted.
  EXPECT_EQ(*took->detail, QStringLiteral("13 bytes from 127.0.0.1"));
}

TEST_F(PrinterShareTest, AJobEndingInsideAQueryPrintsThoseBytesToo) {
  startSharing();
  sendJob({QByteArray("AB\x10\x04", 4)}, 0);
  ASSERT_TRUE(waitUntil([&] { return spooler->jobs.size() == 1; }, 2000));
  // 10 04 was still waiting for its third byte when the peer closed. What is pending at the close
  // belongs to the job, or the end of a print would be lost.
  EXPECT_EQ(spooler->jobs[0], QByteArray("AB\x10\x04", 4));
}

TEST_F(PrinterShareTest, NothingPrintsWhileThePeerKeepsItsConnectionOpenOrSendsOnlyQueries) {
  startSharing();
  auto open = connectPeer();
  open->write("not yet");
  open->flush();
  sendJob({kPaperQuery + kStatusQuery}, 2);
  // This check alone could pass too early, since a print may follow the close with some delay. The
  // full list at the end settles it: a job made from the queries would stand before "last".
  EXPECT_TRUE(spooler->jobs.isEmpty());
  open->disconnectFromHost();
  // Jobs print in the order their peers closed: a job of the queries alone would come first.
  ASSERT_TRUE(waitUntil([&] { return spooler->jobs.size() == 1; }, 2000));
  sendJob({"last"}, 0);
  ASSERT_TRUE(waitUntil([&] { return spooler->jobs.size() >= 2; }, 2000));
  EXPECT_EQ(spooler->jobs, (QList<QByteArray>{"not yet", "last"}));
}

TEST_F(PrinterShareTest, JobsPrintInTheOrderTheirPeersClose) {
  startSharing();
  auto first = connectPeer();
  auto second = connectPeer();
  first->write("first");
  second->write("second");
  first->flush();
  second->flush();
  second->disconnectFromHost();
  // Waiting for the print before the other peer closes fixes the order of the two closes, so the
  // result does not hang on timing.
  ASSERT_TRUE(waitUntil([&] { return spooler->jobs.size() == 1; }, 2000));
  first->disconnectFromHost();
  ASSERT_TRUE(waitUntil([&] { return spooler->jobs.size() == 2; }, 2000));
  EXPECT_EQ(spooler->jobs, (QList<QByteArray>{"second", "first"}));
}

TEST_F(PrinterShareTest, TheConfiguredSpoolerPrinterIsUsedFirst) {
  spooler->printerNames = {QStringLiteral("A"), QStringLiteral("B")};
  printers.load();
  printers.add(StationPrinter(QStringLiteral("Kitchen"), QStringLiteral("10.0.0.5"), true));
  printers.add(StationPrinter(QStringLiteral("Till"), QStringLiteral("  "), true, {.local = true}));
  // The entries added before it are passed over: Kitchen is neither local nor integrated, and the
  // local Till has a blank name. B is also second in the spooler's list, so taking the first
  // installed printer would show as open:A.
  printers.add(StationPrinter(QStringLiteral("Till"), QStringLiteral("B"), true, {.integrated = true}));
  startSharing();
  sendJob({"job"}, 0);
  ASSERT_TRUE(waitUntil([&] { return spooler->jobs.size() == 1; }, 2000));
  EXPECT_TRUE(spooler->calls.contains(QStringLiteral("open:B")));
}

TEST_F(PrinterShareTest, WithoutAChosenPrinterAndTwoInstalledNothingPrints) {
  spooler->printerNames = {QStringLiteral("A"), QStringLiteral("B")};
  startSharing();
  sendJob({"job"}, 0);
  // The warning marks the end of the attempt. Only after it does an empty job list mean that
  // nothing was printed.
  ASSERT_TRUE(waitUntil([this] { return countLog(QStringLiteral("shared printer could not print a job"), LogLevel::warn) == 1; },
                        2000));
  EXPECT_TRUE(spooler->jobs.isEmpty());
}

TEST_F(PrinterShareTest, AJobOverTheSizeCapIsDroppedUnprinted) {
  share({.port = 0, .listenAddress = QHostAddress(QHostAddress::LocalHost), .maxJobBytes = 1000});
  startSharing();
  auto peer = connectPeer();
  peer->write(QByteArray(1500, 'x'));
  peer->flush();
  // The peer never closes by itself here, so reaching this state shows that the share ended the
  // connection.
  ASSERT_TRUE(waitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, 2000))
      << "the till closes the connection";
  EXPECT_TRUE(spooler->jobs.isEmpty());
  const auto dropped = findLog(QStringLiteral("shared printer dropped a job"));
  ASSERT_TRUE(dropped);
  EXPECT_EQ(dropped->level, LogLevel::warn);
  EXPECT_EQ(*dropped->detail, QStringLiteral("over 1000 bytes from 127.0.0.1"));

  // A job within the cap still prints, and it is the only one.
  sendJob({QByteArray(1000, 'y')}, 0);
  ASSERT_TRUE(waitUntil([&] { return spooler->jobs.size() == 1; }, 2000));
  // Exactly 1000 bytes still fit: the cap is the largest size allowed, and only a job above it is
  // dropped.
  EXPECT_EQ(spooler->jobs, QList<QByteArray>{QByteArray(1000, 'y')});
}

TEST_F(PrinterShareTest, ASilentConnectionIsDroppedUnprinted) {
  share({.port = 0, .listenAddress = QHostAddress(QHostAddress::LocalHost), .idleTimeoutMs = 150});
  startSharing();
  auto peer = connectPeer();
  peer->write("half a job");
  peer->flush();
  // A close by the share after the silence discards what was received, whereas a close by the peer
  // prints it. Half a job must not come out as if it were complete.
  ASSERT_TRUE(waitUntil([&] { return peer->state() == QAbstractSocket::UnconnectedState; }, 2000));
  EXPECT_EQ(countLog(QStringLiteral("shared printer dropped a job"), LogLevel::warn), 1);
  // A job after it prints, and it is the only one.
  sendJob({"after"}, 0);
  ASSERT_TRUE(waitUntil([&] { return spooler->jobs.size() >= 1; }, 2000));
  EXPECT_EQ(spooler->jobs, QList<QByteArray>{"after"});
}

// ---- switching on and off ------------------------------------------------------------------------------------

TEST_F(PrinterShareTest, SwitchingOnTwiceKeepsOneListenerAndOffStopsIt) {
  startSharing();
  const quint16 port = share().listeningPort();
  share().apply(true);
  // With port 0 a second listener would most likely get another number, so an unchanged port shows
  // the first one was kept.
  EXPECT_EQ(share().listeningPort(), port);
  EXPECT_EQ(countLog(QStringLiteral("sharing this printer on the network"), LogLevel::info), 1);
  EXPECT_EQ(*findLog(QStringLiteral("sharing this printer on the network"))->detail,
            QStringLiteral("listening on port %1").arg(port));

  share().apply(false);
  EXPECT_FALSE(share().running());
  EXPECT_FALSE(share().wanted());
  EXPECT_EQ(countLog(QStringLiteral("stopped sharing this printer"), LogLevel::info), 1);
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, port);
  // A refused connection falls back to this state; one that was accepted would stay connected
  // until the wait ran out.
  EXPECT_TRUE(waitUntil([&] { return peer.state() == QAbstractSocket::UnconnectedState; }, 2000));
  share().apply(false);
  EXPECT_EQ(countLog(QStringLiteral("stopped sharing this printer"), LogLevel::info), 1);
}

TEST_F(PrinterShareTest, ConnectionsAlreadyTakenFinishAfterSharingStops) {
  startSharing();
  auto peer = connectPeer();
  peer->write(kPaperQuery);  // answered once the share has taken the connection
  // The answer proves the share holds this connection. Without it, sharing could stop while the
  // peer was still queued at the listener, and the job would have no one to receive it.
  ASSERT_TRUE(waitUntil([&] { return peer->bytesAvailable() >= 1; }, 2000));
  peer->write("late job");
  peer->flush();
  share().apply(false);
  peer->disconnectFromHost();
  ASSERT_TRUE(waitUntil([&] { return spooler->jobs.size() == 1; }, 2000));
  EXPECT_EQ(spooler->jobs[0], QByteArray("late job"));
}

TEST_F(PrinterShareTest, ATakenPortIsReportedAndTriedAgainOnTheNextSwitchOn) {
  // The port is held here throughout: once the listener that takes it has gone, it is free for the share alone.
  const tavrin::test::HeldPort held;
  ASSERT_TRUE(held.held());
  auto blocker = std::make_unique<QTcpServer>();
  ASSERT_TRUE(blocker->listen(QHostAddress::LocalHost, held.port()));
  const quint16 port = blocker->serverPort();
  share({.port = port, .listenAddress = QHostAddress(QHostAddress::LocalHost)});

  share().apply(true);
  EXPECT_FALSE(share().running());
  // wanted() keeps what was asked for and running() tells what was achieved, so the two differ
  // after a failed start.
  EXPECT_TRUE(share().wanted());
  const auto warning = findLog(QStringLiteral("could not share this printer"));
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->level, LogLevel::warn);
  EXPECT_TRUE(warning->detail->startsWith(QStringLiteral("port %1: ").arg(port))) << warning->detail->toStdString();

  blocker.reset();
  // Sharing is already wanted at this point, so apply(true) may skip its work only when the
  // listener is running, not merely because it was asked for before.
  share().apply(true);
  EXPECT_TRUE(share().running());
  EXPECT_EQ(share().listeningPort(), port);
}

TEST_F(PrinterShareTest, TheFirewallRuleIsAskedForAtMostOnce) {
  startSharing();
  share().apply(false);
  startSharing();
  share().apply(false);
  startSharing();
  // Three starts of the same share object, with a stop between each, and the count stays at one.
  EXPECT_EQ(share().firewallRuns(), 1);
}
