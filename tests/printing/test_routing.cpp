// Routing a ticket to the printers of a station, against fake network printers on 127.0.0.1: which printer gets
// the ticket, the status probe, backups, the own roll's unconfirmed print, stalled printers and the drawer.

#include "printing/escpos.h"
#include "printing_env.h"
#include "support/fake_tcp_printer.h"
#include "support/held_port.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>

using namespace tavrin;
using tavrin::test::FakeTcpPrinter;
using Status = FakeTcpPrinter::Status;

namespace {

const QByteArray kPaperQuery = QByteArray::fromHex("100404");
const QByteArray kStatusQuery = QByteArray::fromHex("100401");

Receipt ticket() {
  return Receipt({ReceiptLine{.text = QStringLiteral("TABLE 4"), .align = LineAlign::center, .bold = true, .scale = 2},
                  ReceiptLine::rule(),
                  ReceiptLine{.text = QStringLiteral("2 x Burger"), .right = QStringLiteral("£12.50")},
                  ReceiptLine{.text = QStringLiteral("✎ no onions"), .group = 1}});
}

Receipt blankTicket() {
  return Receipt({ReceiptLine::spacer(2), ReceiptLine{.text = QStringLiteral("   "), .right = QStringLiteral("x")}});
}

struct ChannelCall {
  QString method;
  QVariantMap args;
};

class RoutingTest : public tavrin::test::PrintingTest {
 protected:
  void SetUp() override { printers.load(); }

  void addNet(const QString& station, const FakeTcpPrinter& printer, StationPrinterOptions o = {}) {
    o.port = printer.port();
    printers.add(StationPrinter(station, printer.host(), true, std::move(o)));
  }
  // A port on 127.0.0.1 that refuses connections, held for the whole test.
  quint16 closedPort() { return closed_.emplace_back().port(); }
  void addNetAt(const QString& station, quint16 port, StationPrinterOptions o = {}) {
    o.port = port;
    printers.add(StationPrinter(station, QStringLiteral("127.0.0.1"), true, std::move(o)));
  }
  bool printFor(const QString& station, const Receipt& receipt = ticket()) {
    return QCoro::waitFor(printers.printFor(station, receipt));
  }
  // The own roll answers as scripted and records every call.
  void ownRollAnswers(QVariant printReceiptAnswer, QVariant printBytesAnswer) {
    channels.setHandler(QStringLiteral("tavrin/printer"), [this, printReceiptAnswer, printBytesAnswer](
                                                              const QString& method, const QVariant& args) {
      rollCalls.push_back({method, args.toMap()});
      if (method == QLatin1String("printReceipt")) return MethodResult::success(printReceiptAnswer);
      if (method == QLatin1String("printBytes")) return MethodResult::success(printBytesAnswer);
      return MethodResult::notImplemented();
    });
  }
  int rollCallsOf(const QString& method) const {
    return int(std::count_if(rollCalls.begin(), rollCalls.end(), [&](const auto& c) { return c.method == method; }));
  }

  static QByteArray rendered(int dots = 576) { return EscPos::render(ticket(), dots, 0); }

  std::vector<ChannelCall> rollCalls;

 private:
  std::deque<tavrin::test::HeldPort> closed_;
};

}  // namespace

// ---- which printers get the ticket ---------------------------------------------------------------------------

TEST_F(RoutingTest, EveryPrinterOfTheStationGetsTheTicketAfterItsStatusProbe) {
  FakeTcpPrinter kitchenA, kitchenB, backup, bar;
  addNet(QStringLiteral("Kitchen"), kitchenA);
  addNet(QStringLiteral("kitchen"), kitchenB, {.roles = QStringList{QStringLiteral("KITCHEN"), QStringLiteral("pass")}});
  addNet(QStringLiteral("Kitchen"), backup, {.backup = true});
  addNet(QStringLiteral("Bar"), bar);

  EXPECT_TRUE(printFor(QStringLiteral(" Kitchen ")));
  ASSERT_TRUE(kitchenA.waitForFinished(2));
  ASSERT_TRUE(kitchenB.waitForFinished(2));
  for (const FakeTcpPrinter* p : {&kitchenA, &kitchenB}) {
    ASSERT_EQ(p->connections().size(), 2);
    EXPECT_EQ(p->connections()[0], kPaperQuery + kStatusQuery) << "the probe comes first, on its own connection";
    EXPECT_EQ(p->connections()[1], rendered());
  }
  ASSERT_TRUE(backup.settle());
  ASSERT_TRUE(bar.settle());
  EXPECT_TRUE(backup.connections().isEmpty()) << "a backup waits until every other printer refused";
  EXPECT_TRUE(bar.connections().isEmpty());

  const auto sending = findLog(QStringLiteral("sending to the network"));
  ASSERT_TRUE(sending);
  EXPECT_EQ(*sending->detail, QStringLiteral("station \"kitchen\" -> 127.0.0.1:%1, 127.0.0.1:%2, 127.0.0.1:%3")
                                  .arg(kitchenA.port())
                                  .arg(kitchenB.port())
                                  .arg(backup.port()));
  EXPECT_EQ(countLog(QStringLiteral("took it: 127.0.0.1"), LogLevel::info), 2);
}

TEST_F(RoutingTest, AStationNoPrinterServesGoesToEveryPrinterThatIsNotABackup) {
  FakeTcpPrinter kitchen, backup;
  addNet(QStringLiteral("Kitchen"), kitchen);
  addNet(QStringLiteral("Kitchen"), backup, {.backup = true});
  EXPECT_TRUE(printFor(QStringLiteral("bar")));
  ASSERT_TRUE(kitchen.waitForFinished(2));
  EXPECT_EQ(kitchen.jobs(), QList<QByteArray>{rendered()});
  EXPECT_TRUE(backup.connections().isEmpty());
}

TEST_F(RoutingTest, ANarrowPrinterGetsThe384DotRaster) {
  FakeTcpPrinter narrow;
  printers.add(StationPrinter(QStringLiteral("Bar"), narrow.host(), false, {.port = narrow.port()}));
  EXPECT_TRUE(printFor(QStringLiteral("bar")));
  ASSERT_TRUE(narrow.waitForFinished(2));
  EXPECT_EQ(narrow.jobs(), QList<QByteArray>{rendered(384)});
}

// What each of the two kitchen printers does, and whether the backup then gets the ticket.
struct BackupCase {
  const char* name;
  std::optional<Status> first;   // none: the connection is refused
  std::optional<Status> second;
  bool firstPrints;
  bool secondPrints;
  bool backupPrints;
};

class BackupRouting : public RoutingTest, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(BackupRouting, TheBackupPrintsOnlyWhenEveryOtherPrinterRefused) {
  const BackupCase& c = GetParam();
  FakeTcpPrinter first, second, backup;
  if (c.first) first.setStatus(*c.first);
  if (c.second) second.setStatus(*c.second);
  if (c.first) {
    addNet(QStringLiteral("Kitchen"), first);
  } else {
    addNetAt(QStringLiteral("Kitchen"), closedPort());
  }
  if (c.second) {
    addNet(QStringLiteral("Kitchen"), second);
  } else {
    addNetAt(QStringLiteral("Kitchen"), closedPort());
  }
  addNet(QStringLiteral("Kitchen"), backup, {.backup = true});

  EXPECT_TRUE(printFor(QStringLiteral("kitchen")));
  ASSERT_TRUE(first.settle());
  ASSERT_TRUE(second.settle());
  ASSERT_TRUE(backup.settle());
  EXPECT_EQ(first.jobs().size(), c.firstPrints ? 1 : 0);
  EXPECT_EQ(second.jobs().size(), c.secondPrints ? 1 : 0);
  EXPECT_EQ(backup.jobs().size(), c.backupPrints ? 1 : 0);
  if (c.backupPrints && backup.jobs().size() == 1) {
    EXPECT_EQ(backup.jobs()[0], rendered());
  }
  // A printer that is out of paper or off line is asked, and then nothing is sent to it.
  for (const FakeTcpPrinter* p : {&first, &second}) {
    if (!p->jobs().isEmpty()) continue;
    for (const QByteArray& bytes : p->connections()) EXPECT_TRUE(FakeTcpPrinter::onlyStatusQueries(bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, BackupRouting,
    ::testing::Values(BackupCase{"PaperEndAndOffline", Status::paperEnd, Status::offline, false, false, true},
                      BackupCase{"PaperEndAndRefused", Status::paperEnd, std::nullopt, false, false, true},
                      BackupCase{"ReadyAndPaperEnd", Status::ready, Status::paperEnd, true, false, false},
                      BackupCase{"SilentAndOffline", Status::silent, Status::offline, true, false, false},
                      BackupCase{"BothReady", Status::ready, Status::ready, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The status probe against answers that a plain printer does not give: paper near its end (bits 2 and 3, which
// do not stop printing) and a paper answer that comes in two writes, a stray byte first and the real answer a
// moment later. The status is the last byte of an answer, and the printer status is read only from the answer
// to its own query.
struct ProbeCase {
  const char* name;
  Status status;
  std::optional<char> stray;  // the paper answer's stray first byte, 15 ms before the real one
  bool prints;
};

class StatusProbe : public RoutingTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(StatusProbe, ReadsThePrinterStatusFromTheLastByteOfTheAnswerToItsOwnQuery) {
  const ProbeCase& c = GetParam();
  // A settle long enough that a loaded machine still sees the 15 ms split within it.
  auto list = makePrinters({.paperAnswerMs = 1000, .statusAnswerMs = 300, .settleMs = 150});
  list->load();
  FakeTcpPrinter out;
  out.setStatus(c.status);
  if (c.stray) out.setSplitPaperAnswer(QByteArray(1, *c.stray), 15);
  list->add(StationPrinter(QStringLiteral("Kitchen"), out.host(), true, {.port = out.port()}));

  EXPECT_EQ(QCoro::waitFor(list->printFor(QStringLiteral("kitchen"), ticket())), c.prints);
  ASSERT_TRUE(out.settle());
  ASSERT_FALSE(out.connections().isEmpty());
  EXPECT_EQ(out.connections()[0], kPaperQuery + kStatusQuery);
  // The late byte 0x1E has bit 3 set: read as the answer to DLE EOT 1 it would say "off line".
  EXPECT_EQ(out.jobs().size(), c.prints ? 1 : 0) << "a printer out of paper gets no bytes of the ticket";
}

INSTANTIATE_TEST_SUITE_P(
    Answers, StatusProbe,
    ::testing::Values(ProbeCase{"PaperNearItsEnd", Status::paperLow, std::nullopt, true},
                      ProbeCase{"SplitPaperNearItsEnd", Status::paperLow, '\x00', true},
                      ProbeCase{"SplitReady", Status::ready, '\x00', true},
                      ProbeCase{"SplitOffline", Status::offline, '\x00', false},
                      // A stray byte that would read as "ready" (the first byte of a status back block), then
                      // paper end: the printer is out of paper.
                      ProbeCase{"StrayThenPaperEnd", Status::paperEnd, '\x10', false},
                      ProbeCase{"NullThenPaperEnd", Status::paperEnd, '\x00', false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutingTest, EveryRefusalEndsOnTheOwnRollWithTheWarnings) {
  FakeTcpPrinter out;
  out.setStatus(Status::paperEnd);
  addNet(QStringLiteral("Kitchen"), out);
  addNetAt(QStringLiteral("Kitchen"), closedPort(), {.backup = true});

  EXPECT_FALSE(printFor(QStringLiteral("kitchen")));
  EXPECT_EQ(countLog(QStringLiteral("refused it: 127.0.0.1"), LogLevel::warn), 1) << "backups are not logged one by one";
  const auto roll = findLog(QStringLiteral("every network printer refused — trying the roll"));
  ASSERT_TRUE(roll);
  EXPECT_EQ(*roll->detail, QStringLiteral("2 address(es) tried for \"kitchen\""));
  const auto none = findLog(QStringLiteral("no printer took the ticket"));
  ASSERT_TRUE(none);
  EXPECT_EQ(none->level, LogLevel::warn);
  EXPECT_EQ(*none->detail, QStringLiteral("2 on the network refused it; this machine’s roll said: No printer on this device"));
}

TEST_F(RoutingTest, WithoutPrintersTheTicketGoesToTheOwnRoll) {
  EXPECT_FALSE(printFor(QStringLiteral("kitchen")));
  const auto warning = findLog(QStringLiteral("nothing took the ticket"));
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->level, LogLevel::warn);
  EXPECT_EQ(*warning->detail,
            QStringLiteral("no printer on the network, and this machine’s own roll said: No printer on this device"));

  // With a roll that confirms, the same ticket prints there, at the integrated printer's width.
  ownRollAnswers(QVariantMap{{"ok", false}}, QVariantMap{{"ok", true}});
  EXPECT_TRUE(printFor(QStringLiteral("kitchen")));
  ASSERT_EQ(rollCallsOf(QStringLiteral("printBytes")), 1);
  EXPECT_EQ(rollCalls.back().args.value("bytes").toByteArray(), rendered(384));
}

TEST_F(RoutingTest, AnEmptyTicketReachesNoNetworkPrinter) {
  FakeTcpPrinter kitchen;
  addNet(QStringLiteral("Kitchen"), kitchen);
  ownRollAnswers(QVariantMap{{"ok", true}}, QVariant());
  // The own roll does not test for emptiness; it is the last step.
  EXPECT_TRUE(printFor(QStringLiteral("kitchen"), blankTicket()));
  ASSERT_TRUE(kitchen.settle());
  EXPECT_TRUE(kitchen.connections().isEmpty());
  EXPECT_EQ(rollCallsOf(QStringLiteral("printReceipt")), 1);
}

TEST_F(RoutingTest, ASpoolerPrinterWithoutRolesTakesTheCounterAndStationsNobodyServes) {
  auto spooler = installSpooler({QStringLiteral("POS-80")});
  printers.add(
      StationPrinter(QStringLiteral("Till"), QStringLiteral("POS-80"), true, {.local = true, .roles = QStringList{}}));
  EXPECT_TRUE(printFor(QStringLiteral("counter")));
  EXPECT_TRUE(printFor(QStringLiteral("")));
  EXPECT_TRUE(printFor(QStringLiteral("bar")));
  ASSERT_EQ(spooler->jobs.size(), 3);
  for (const QByteArray& job : spooler->jobs) EXPECT_EQ(job, rendered());
  EXPECT_TRUE(spooler->calls.contains(QStringLiteral("open:POS-80")));
}

// ---- the own roll and the Star printer ------------------------------------------------------------------------

TEST_F(RoutingTest, AnUnconfirmedOwnRollPrintStopsTheChain) {
  FakeTcpPrinter backup;
  printers.add(
      StationPrinter(QStringLiteral("Kitchen"), QString(), true, {.local = true, .integrated = true}));
  addNet(QStringLiteral("Kitchen"), backup, {.backup = true});
  // The head will not draw the lines, and takes the raster without confirming.
  ownRollAnswers(QVariantMap{{"ok", false}}, QVariantMap{{"ok", false}});

  EXPECT_FALSE(printFor(QStringLiteral("kitchen")));
  ASSERT_TRUE(backup.settle());
  EXPECT_TRUE(backup.connections().isEmpty()) << "the ticket may be on paper: no backup";
  EXPECT_EQ(rollCallsOf(QStringLiteral("printBytes")), 1) << "and no second try on the roll";
  EXPECT_EQ(countLog(QStringLiteral("every network printer refused — trying the roll")), 0);
  EXPECT_EQ(countLog(QStringLiteral("sent, no confirmation — NOT trying anywhere else"), LogLevel::warn), 1);
}

TEST_F(RoutingTest, AnUnconfirmedOwnRollPrintDoesNotUndoAnotherPrinterThatTookIt) {
  FakeTcpPrinter kitchen, backup;
  printers.add(
      StationPrinter(QStringLiteral("Kitchen"), QString(), true, {.local = true, .integrated = true}));
  addNet(QStringLiteral("Kitchen"), kitchen);
  addNet(QStringLiteral("Kitchen"), backup, {.backup = true});
  ownRollAnswers(QVariantMap{{"ok", false}}, QVariant());

  EXPECT_TRUE(printFor(QStringLiteral("kitchen")));
  ASSERT_TRUE(kitchen.waitForFinished(2));
  EXPECT_EQ(kitchen.jobs().size(), 1);
  EXPECT_TRUE(backup.connections().isEmpty());
}

TEST_F(RoutingTest, AnUnconfirmedBackupOnTheOwnRollEndsTheRouting) {
  FakeTcpPrinter out;
  out.setStatus(Status::offline);
  addNet(QStringLiteral("Kitchen"), out);
  printers.add(StationPrinter(QStringLiteral("Kitchen"), QString(), true,
                                             {.local = true, .integrated = true, .backup = true}));
  ownRollAnswers(QVariantMap{{"ok", false}}, QVariantMap{});

  EXPECT_FALSE(printFor(QStringLiteral("kitchen")));
  EXPECT_EQ(rollCallsOf(QStringLiteral("printBytes")), 1);
  EXPECT_EQ(countLog(QStringLiteral("every network printer refused — trying the roll")), 0);
}

TEST_F(RoutingTest, ACounterTicketThatTheStarPrinterTookGoesNowhereElse) {
  prefs().setString(StarPrinting::kIdentifierKey, QStringLiteral("00:11:22:33:44:55"));
  int starPrints = 0;
  channels.setHandler(QStringLiteral("starxpand"), [&starPrints](const QString& method, const QVariant&) {
    if (method == QLatin1String("printDocument")) ++starPrints;
    return MethodResult::success(true);
  });
  FakeTcpPrinter counter;
  addNet(QStringLiteral("Counter"), counter);

  EXPECT_TRUE(printFor(QStringLiteral(" COUNTER")));
  EXPECT_EQ(starPrints, 1);
  ASSERT_TRUE(counter.settle());
  EXPECT_TRUE(counter.connections().isEmpty());
  EXPECT_EQ(countLog(QStringLiteral("receipt printed on the till's own Star unit")), 1);

  // A kitchen ticket does not go to the Star printer first.
  EXPECT_TRUE(printFor(QStringLiteral("kitchen")));
  EXPECT_EQ(starPrints, 1);
}

TEST_F(RoutingTest, TheOwnRollStepPrefersThePairedStarPrinter) {
  prefs().setString(StarPrinting::kIdentifierKey, QStringLiteral("TSP-1"));
  channels.setHandler(QStringLiteral("starxpand"),
                            [](const QString&, const QVariant&) { return MethodResult::success(true); });
  ownRollAnswers(QVariantMap{{"ok", true}}, QVariant());
  EXPECT_TRUE(printFor(QStringLiteral("kitchen")));
  EXPECT_TRUE(rollCalls.empty());
  EXPECT_EQ(countLog(QStringLiteral("the till’s paired Star took it")), 1);
}

// ---- sending -------------------------------------------------------------------------------------------------

TEST_F(RoutingTest, APortOutsideTheTcpRangeIsNeverDialled) {
  FakeTcpPrinter printer;
  // Narrowed to 16 bits, the first two would reach the fake printer's own port.
  const int ports[] = {65536 + printer.port(), printer.port() - 65536, 0, -1, 70000};
  for (int port : ports) {
    // The status probe answers "not ready" without connecting, so the printer is refused.
    auto list = makePrinters();
    list->add(StationPrinter(QStringLiteral("Kitchen"), printer.host(), true, {.port = port}));
    EXPECT_FALSE(QCoro::waitFor(list->printFor(QStringLiteral("kitchen"), ticket()))) << port;
  }
  EXPECT_EQ(countLog(QStringLiteral("refused it: 127.0.0.1"), LogLevel::warn), int(std::size(ports)));
  ASSERT_TRUE(printer.settle());
  EXPECT_TRUE(printer.connections().isEmpty());
}

// Printers reached through the spooler: the integrated printer that a spooler printer drives, at its own width,
// and a narrow spooler printer.
struct SpoolerCase {
  const char* name;
  bool integrated;
  bool wide;
  int dots;
};

class SpoolerSend : public RoutingTest, public ::testing::WithParamInterface<SpoolerCase> {};

TEST_P(SpoolerSend, TheRasterAtThePrintersWidthGoesToTheSpoolerPrinterOfItsName) {
  const SpoolerCase& c = GetParam();
  auto spooler = installSpooler({QStringLiteral("Other"), QStringLiteral("POS-58")});
  ownRollAnswers(QVariantMap{{"ok", true}}, QVariantMap{{"ok", true}});
  printers.add(StationPrinter(QStringLiteral("Kitchen"), QStringLiteral("POS-58"), c.wide,
                                             {.local = true, .integrated = c.integrated}));

  EXPECT_TRUE(printFor(QStringLiteral("kitchen")));
  ASSERT_EQ(spooler->jobs.size(), 1);
  EXPECT_EQ(spooler->jobs[0], EscPos::render(ticket(), c.dots, 0));
  EXPECT_TRUE(spooler->calls.contains(QStringLiteral("open:POS-58")));
  EXPECT_TRUE(rollCalls.empty()) << "a printer with a spooler name never goes to the own roll";
}

INSTANTIATE_TEST_SUITE_P(Printers, SpoolerSend,
                         ::testing::Values(SpoolerCase{"IntegratedWide", true, true, 576},
                                           SpoolerCase{"IntegratedNarrow", true, false, 384},
                                           SpoolerCase{"LocalNarrow", false, false, 384}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutingTest, AStalledPrinterCountsAsRefusingAndTheBackupPrints) {
  FakeTcpPrinter stalled, backup;
  stalled.setStalled(true);
  addNet(QStringLiteral("Kitchen"), stalled);
  addNet(QStringLiteral("Kitchen"), backup, {.backup = true});
  // A ticket whose raster (some 4.7 MB, close to the tallest one raster holds) is larger than what the stalled
  // connection can buffer: a long blank stretch is cheap to draw.
  const Receipt big({ReceiptLine{.text = QStringLiteral("TABLE 9")}, ReceiptLine::spacer(2720),
                     ReceiptLine{.text = QStringLiteral("end")}});

  EXPECT_TRUE(QCoro::waitFor(printers.printFor(QStringLiteral("kitchen"), big)));
  ASSERT_TRUE(backup.waitForFinished(2));
  EXPECT_EQ(backup.jobs().size(), 1);
  EXPECT_EQ(countLog(QStringLiteral("refused it: 127.0.0.1"), LogLevel::warn), 1);
}

TEST_F(RoutingTest, ATicketTooLongForOneRasterIsRefusedNotSentEmpty) {
  FakeTcpPrinter kitchen;
  addNet(QStringLiteral("Kitchen"), kitchen);
  // At 576 dots a blank line is 24 dots: 2800 of them make more than 65,535.
  std::vector<ReceiptLine> lines{ReceiptLine{.text = QStringLiteral("TABLE 9")}};
  lines.resize(2801, ReceiptLine::spacer());
  EXPECT_FALSE(printFor(QStringLiteral("kitchen"), Receipt(lines)));
  ASSERT_TRUE(kitchen.settle());
  EXPECT_TRUE(kitchen.jobs().isEmpty());
  EXPECT_EQ(countLog(QStringLiteral("refused it: 127.0.0.1"), LogLevel::warn), 1);
  const auto tooLong = findLog(QStringLiteral("the ticket is too long to print"));
  ASSERT_TRUE(tooLong) << "the routing says why";
  EXPECT_EQ(tooLong->level, LogLevel::warn);
  EXPECT_TRUE(tooLong->detail->endsWith(QStringLiteral("one raster holds at most 65535")));
}

// ---- the drawer ----------------------------------------------------------------------------------------------

TEST_F(RoutingTest, TheDrawerPulseGoesToEveryCounterAndSpoolerPrinter) {
  auto spooler = installSpooler({QStringLiteral("POS-80")});
  FakeTcpPrinter counter, kitchen;
  addNetAt(QStringLiteral("Counter"), closedPort());
  addNet(QStringLiteral(" counter "), counter, {.roles = QStringList{QStringLiteral("bar")}});
  addNet(QStringLiteral("Kitchen"), kitchen, {.roles = QStringList{QStringLiteral("counter")}});
  printers.add(StationPrinter(QStringLiteral("Till"), QStringLiteral("POS-80"), true, {.local = true}));

  EXPECT_TRUE(QCoro::waitFor(printers.kickDrawer()));
  ASSERT_TRUE(counter.waitForFinished(1));
  EXPECT_EQ(counter.connections(), QList<QByteArray>{QByteArray::fromHex("1b700019fa1b700119fa")})
      << "the pulse alone, without a status query";
  ASSERT_EQ(spooler->jobs.size(), 1);
  EXPECT_EQ(spooler->jobs[0], StationPrinters::kDrawerPulse);
  ASSERT_TRUE(kitchen.settle());
  EXPECT_TRUE(kitchen.connections().isEmpty()) << "the drawer goes by station, not by roles";
}

TEST_F(RoutingTest, WithoutCounterPrintersTheDrawerUsesPrintersWithoutAStation) {
  FakeTcpPrinter plain, backup, kitchen;
  addNet(QStringLiteral("  "), plain);
  addNet(QString(), backup, {.backup = true});
  addNet(QStringLiteral("Kitchen"), kitchen);
  EXPECT_TRUE(QCoro::waitFor(printers.kickDrawer()));
  ASSERT_TRUE(plain.waitForFinished(1));
  ASSERT_TRUE(backup.settle());
  ASSERT_TRUE(kitchen.settle());
  EXPECT_TRUE(backup.connections().isEmpty());
  EXPECT_TRUE(kitchen.connections().isEmpty());
}

TEST_F(RoutingTest, TheDrawerFailsWhenNoPrinterTakesThePulse) {
  auto spooler = installSpooler({QStringLiteral("POS-80")});
  spooler->failAt = tavrin::test::FakeSpooler::Fail::Open;
  addNetAt(QStringLiteral("Counter"), closedPort());
  printers.add(StationPrinter(QStringLiteral("Till"), QStringLiteral("POS-80"), true, {.local = true}));
  EXPECT_FALSE(QCoro::waitFor(printers.kickDrawer()));
  EXPECT_EQ(countLog(QStringLiteral("drawer kick failed on 127.0.0.1"), LogLevel::warn), 1);
  EXPECT_EQ(countLog(QStringLiteral("drawer kick failed on POS-80"), LogLevel::warn), 1);
  EXPECT_FALSE(QCoro::waitFor(makePrinters()->kickDrawer())) << "no printers at all";
}

TEST_F(RoutingTest, PrintsAndDrawerKicksAreCountedUnderWayUntilTheyEnd) {
  // Whoever lets the printing services go waits for this count: a print that ended uncounted would go on with
  // services that are gone.
  FakeTcpPrinter counter;
  counter.setStatus(FakeTcpPrinter::Status::silent);  // the status probe waits out its time-outs
  addNet(QStringLiteral("Counter"), counter);
  EXPECT_EQ(printers.printsUnderWay(), 0);
  QCoro::Task<bool> print = printers.printFor(QStringLiteral("counter"), ticket());
  QCoro::Task<bool> kick = printers.kickDrawer();
  EXPECT_EQ(printers.printsUnderWay(), 2);
  EXPECT_TRUE(QCoro::waitFor(std::move(print)));
  EXPECT_TRUE(QCoro::waitFor(std::move(kick)));
  EXPECT_EQ(printers.printsUnderWay(), 0);
}
