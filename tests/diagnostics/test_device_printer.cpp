// This device's printer screen against the fake cloud, fake printers on 127.0.0.1, the recording spooler behind
// the runner's channel and a Star bridge without a handler (as on this platform): what it shows, choosing,
// replacing and adding a printer, the search, test prints and the two switches.
#include "diagnostics_env.h"

#include "printing/escpos.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "support/fake_tcp_printer.h"
#include "support/held_port.h"

#include <QTcpServer>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The screen shows these values as "mC-Print3" with "bluetooth · 00:11:62:aa" below it.
const StarXpandPrinter kStar{StarXpandPrinterModel::mCPrint3, QStringLiteral("00:11:62:aa"),
                             StarXpandInterface::bluetooth};

StationPrinter panelPrinter() {
  return *StationPrinter::fromCloud(Json{{"host", "10.9.9.9"}, {"station", "kitchen"}, {"wide", true}});
}

// Shared by the tests of this screen: it scripts the cloud's list, waits for it to be read and
// builds the answer of the address dialog. The dialogs are played by asks, which also counts how
// often each question was put.
class DevicePrinter : public DiagnosticsTest {
 protected:
  // Script the answer before the screen is made, since the screen reads the list as it opens.
  void answerKnown(const Json& list) {
    cloud.respond("GET", "/api/device/known-printers", ScriptedResponse::json(list));
  }
  // The screen, with the cloud's known printers read.
  DevicePrinterState& screenWithKnown() {
    DevicePrinterState& s = printerScreen();
    // Waits for a list that is not empty, so it suits only answers with at least one usable
    // printer; with an empty or refused answer it would run into the timeout and fail.
    EXPECT_TRUE(waitUntil([&] { return !s.known().isEmpty(); }));
    return s;
  }
  // A wide roll is the default, which the configured list shows as 80mm; pass false for 58mm.
  AddressAnswer typed(const QString& address, const QString& port, bool wide = true) {
    return AddressAnswer{address, port, wide};
  }
  // Needs the screen to be open and i to be a row it has, as at() does not accept an index outside
  // the list.
  QString entryName(int i) { return printer->entries().at(i).toMap().value("name").toString(); }
};

// What is there before staff choose, and whether choosing asks.
struct Before {
  // Becomes part of the test's name, so it may hold letters and digits only and must differ from
  // case to case.
  const char* name;
  bool star;
  bool handAdded;
  bool panel;
  int asked;  // confirmations asked
};

// Both tests below run once for each Before, one with the confirmation refused and one with it
// given.
class ReplacingAPrinter : public DevicePrinter, public ::testing::WithParamInterface<Before> {
 protected:
  // Call it before printerScreen(), so that the screen opens on what is already saved. The
  // hand-added printer goes in ahead of the panel's, which makes the later check on the order
  // meaningful: the panel's printer moves up when the other one is removed.
  void lay() {
    const Before& b = GetParam();
    open();
    if (b.star) await(graph.starPrinting->remember(kStar));
    if (b.handAdded)
      graph.printers->add(StationPrinter(QString(), QStringLiteral("10.0.0.5"), true, {.port = 9101}));
    if (b.panel) graph.printers->add(panelPrinter());
  }
};

TEST_P(ReplacingAPrinter, AsksOnlyWhenSomethingWouldBeReplacedAndCancelChangesNothing) {
  lay();
  // Taken before the screen exists, as the state that a refused confirmation has to leave behind.
  const QStringList before = configured();
  DevicePrinterState& s = printerScreen();
  EXPECT_EQ(s.hasStar(), GetParam().star);
  asks.address_ = typed(QStringLiteral("127.0.0.1"), QStringLiteral("9102"));
  // Staff answer no to the replacement. Where nothing would be replaced the question is not put,
  // and this answer plays no part.
  asks.replace = false;
  await(s.addByAddressNow());
  EXPECT_EQ(asks.replaceAsked, GetParam().asked);
  // With no question the printer is simply added, so "nothing changed" can be expected only of the
  // cases that asked. The Star printer is checked twice, on the screen and in what is saved,
  // because the two could drift apart.
  if (GetParam().asked == 1) {
    EXPECT_EQ(configured(), before);
    EXPECT_EQ(s.hasStar(), GetParam().star);
    EXPECT_EQ(await(graph.starPrinting->saved()).has_value(), GetParam().star);
  }
}

TEST_P(ReplacingAPrinter, ChoosingRemovesTheStarAndEveryHandAddedPrinterAndKeepsThePanels) {
  lay();
  DevicePrinterState& s = printerScreen();
  // The spaces are trimmed before the address is stored, as the expected line shows. The
  // confirmation keeps its default here, which agrees.
  asks.address_ = typed(QStringLiteral(" 127.0.0.1 "), QStringLiteral("9102"));
  await(s.addByAddressNow());
  EXPECT_EQ(asks.replaceAsked, GetParam().asked);
  QStringList expected;
  if (GetParam().panel) expected << QStringLiteral("10.9.9.9:9100 80mm synced");
  expected << QStringLiteral("127.0.0.1:9102 80mm");
  EXPECT_EQ(configured(), expected);
  EXPECT_FALSE(s.hasStar());
  EXPECT_FALSE(await(graph.starPrinting->saved()).has_value());
  EXPECT_EQ(notices.last(), "127.0.0.1 is this device's printer");
  // The panel's printer has no "Remove", and is not removed when asked.
  const QVariantList entries = s.entries();
  // The first entry is the panel's when there is one; otherwise it is the printer just chosen,
  // which is not synced.
  EXPECT_EQ(entries.first().toMap().value("synced").toBool(), GetParam().panel);
  if (GetParam().panel) {
    // Row 0 is the panel's printer. The call is ignored, so both printers are still there.
    s.removeEntry(0);
    EXPECT_EQ(configured().size(), 2);
  }
  EXPECT_FALSE(s.noPrinter());
}

// The panel's printer alone raises no question, since it is kept. "AllOfThem" loses a Star and a
// hand-added printer but still asks once, not once for each.
INSTANTIATE_TEST_SUITE_P(Tills, ReplacingAPrinter,
                         ::testing::Values(Before{"Nothing", false, false, false, 0},
                                           Before{"OnlyThePanels", false, false, true, 0},
                                           Before{"AStarPrinter", true, false, false, 1},
                                           Before{"AHandAddedPrinter", false, true, false, 1},
                                           Before{"AllOfThem", true, true, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevicePrinter, NoPrinterAtFirstAndTheLoadsFillTheScreen) {
  open();
  DevicePrinterState& s = printerScreen();
  EXPECT_TRUE(s.noPrinter());
  EXPECT_FALSE(s.hasStar());
  EXPECT_FALSE(s.searched());
  EXPECT_TRUE(s.entries().isEmpty());
}

// An empty notice stands for no notice at all, and an empty stored list for a printer that was not
// added.
struct TypedCase {
  const char* name;
  QString address;
  QString port;
  QStringList stored;
  QString notice;
};

class AddingByAddress : public DevicePrinter, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(AddingByAddress, TakesAWholePortUpTo65535AndRefusesAnAddressNoHostCouldHave) {
  const TypedCase& c = GetParam();
  open();
  DevicePrinterState& s = printerScreen();
  // The narrow roll is chosen here, which is why the stored lines below end in 58mm.
  asks.address_ = typed(c.address, c.port, false);
  await(s.addByAddressNow());
  EXPECT_EQ(configured(), c.stored);
  // The whole list is compared, so a second notice on top of the expected one would fail too.
  EXPECT_EQ(notices, c.notice.isEmpty() ? QStringList{} : QStringList{c.notice});
  EXPECT_EQ(asks.replaceAsked, 0);
}

// A port that cannot be used falls back to 9100 without a word: "abc" is not a number and 70000
// lies above 65535. " 9105 " is trimmed and taken. A blank address ends the dialog silently, while
// one of 300 characters is refused with a notice.
INSTANTIATE_TEST_SUITE_P(
    Typed, AddingByAddress,
    ::testing::Values(
        TypedCase{"PortAbc", "192.168.0.50", "abc", {"192.168.0.50:9100 58mm"}, "192.168.0.50 is this device's printer"},
        TypedCase{"Port70000", "192.168.0.50", "70000", {"192.168.0.50:9100 58mm"}, "192.168.0.50 is this device's printer"},
        TypedCase{"PortTyped", "192.168.0.50", " 9105 ", {"192.168.0.50:9105 58mm"}, "192.168.0.50 is this device's printer"},
        TypedCase{"EmptyAddress", "   ", "9100", {}, ""},
        TypedCase{"TooLong", QString(300, QLatin1Char('a')), "9100", {},
                  "! That address is too long for a printer (at most 253 characters)."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DevicePrinter, TheDialogBackedOutOrTheScreenGoneChangesNothing) {
  open();
  DevicePrinterState& s = printerScreen();
  await(s.addByAddressNow());  // "Cancel"
  EXPECT_TRUE(configured().isEmpty());
  // The screen goes while its dialog is open: the answer that comes after changes nothing.
  graph.printers->add(StationPrinter(QString(), QStringLiteral("10.0.0.5"), true));
  asks.address_ = typed(QStringLiteral("127.0.0.1"), QStringLiteral("9100"));
  // Destroys the screen from inside its own dialog. From here on s refers to an object that is
  // gone, so the checks that follow use the configured list and asks instead.
  asks.whileAsked = [this] { printer.reset(); };
  QCoro::Task<> adding = s.addByAddressNow();
  EXPECT_THROW(await(std::move(adding)), OwnerGone);  // its wait ended with the screen
  EXPECT_EQ(configured(), QStringList{"10.0.0.5:9100 80mm"});
  // A hand-added printer was there, so an address taken from the dialog would have led to the
  // question. That it was not put shows that the work stopped at the dialog.
  EXPECT_EQ(asks.replaceAsked, 0);
}

TEST_F(DevicePrinter, ASearchResultTakesTheKnownWidthOrAsksAndSharedPrintersAreNamed) {
  FakeTcpPrinter network;
  ASSERT_TRUE(network.listening());
  options.searchPort = network.port();
  scanAddresses = {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1")};  // a sweep that repeats an address
  answerKnown(Json::parse(R"([{"host":"127.0.0.1","wide":false,"name":"Till 2","source":"device"}])"));
  open();
  DevicePrinterState& s = screenWithKnown();
  await(s.findNow());
  // The repeated address answers twice but is listed once.
  ASSERT_EQ(s.foundList().size(), 1);
  const QVariantMap result = s.foundList().first().toMap();
  EXPECT_EQ(result.value("name").toString(), "Printer on Till 2");
  EXPECT_EQ(result.value("subtitle").toString(), "127.0.0.1:9100");
  await(s.useNow(0));
  // The cloud's record says "wide": false, so the width is known and staff are not asked; the
  // printer is stored as 58mm.
  EXPECT_EQ(asks.widthAsked, 0);
  EXPECT_EQ(configured(), QStringList{"127.0.0.1:9100 58mm"});
  EXPECT_EQ(entryName(0), "Printer on Till 2");
  EXPECT_EQ(notices.last(), "Printer on Till 2 is this device's printer");
  EXPECT_FALSE(s.searched());  // the results go once a printer is chosen
}

TEST_F(DevicePrinter, WithoutAKnownRecordTheWidthIsAskedAndBackingOutEndsIt) {
  FakeTcpPrinter network;
  options.searchPort = network.port();
  open();
  DevicePrinterState& s = printerScreen();
  await(s.findNow());
  ASSERT_EQ(s.foundList().size(), 1);
  EXPECT_EQ(s.foundList().first().toMap().value("name").toString(), "Network printer");
  // No value stands for backing out of the width dialog. Nothing is stored and the result stays in
  // the list, so the same row can be used again below.
  asks.width = std::nullopt;
  await(s.useNow(0));
  EXPECT_EQ(asks.widthAsked, 1);
  EXPECT_TRUE(configured().isEmpty());
  asks.width = true;
  await(s.useNow(0));
  EXPECT_EQ(configured(), QStringList{"127.0.0.1:9100 80mm"});
}

TEST_F(DevicePrinter, BothSearchesFailingSayNothingAnsweredOnlyOnceBothHaveLanded) {
  HeldPort closed;  // nothing answers there, and nobody else is given it
  ASSERT_TRUE(closed.held());
  options.searchPort = closed.port();
  open();
  DevicePrinterState& s = printerScreen();
  struct Seen {
    bool looking;
    bool nothing;
  };
  QList<Seen> seen;
  // Notes both flags at each change. The end state alone would not show a "nothing answered" that
  // flashed up too early.
  QObject::connect(&s, &DevicePrinterState::changed, [&] { seen << Seen{s.looking(), s.nothingAnswered()}; });
  await(s.findNow());
  // After the first search has landed empty the screen must still say it is looking, because the
  // other one may yet find something. Only the third change may turn looking off and the empty
  // message on.
  ASSERT_EQ(seen.size(), 3);  // started, one landed, the other landed
  EXPECT_TRUE(seen[0].looking && seen[1].looking);
  EXPECT_FALSE(seen[0].nothing || seen[1].nothing);
  EXPECT_FALSE(seen[2].looking);
  EXPECT_TRUE(seen[2].nothing);
  EXPECT_TRUE(s.foundList().isEmpty());
}

TEST_F(DevicePrinter, TheTestReceiptReachesTheNetworkPrinterWithTheNameOnIt) {
  FakeTcpPrinter network;
  ASSERT_TRUE(network.listening());
  // The time is printed on the receipt, so the clock is set to a known moment; the expected
  // receipt below is built with the same one.
  clock.set(QDateTime(QDate(2026, 3, 7), QTime(14, 5, 12)));
  // The record carries the fake printer's real port, because a name is matched on host and port
  // together. Without the port it would count as 9100 and the entry would show its address.
  answerKnown(Json::array({Json{{"host", "127.0.0.1"}, {"port", network.port()}, {"name", "Till 2"}, {"source", "device"}}}));
  open();
  DevicePrinterState& s = screenWithKnown();
  asks.address_ = typed(QStringLiteral("127.0.0.1"), QString::number(network.port()));
  await(s.addByAddressNow());
  EXPECT_EQ(entryName(0), "Printer on Till 2");
  await(s.testEntryNow(0));
  EXPECT_EQ(notices.last(), "Test sent");
  EXPECT_TRUE(s.testing().isEmpty());
  // The notice speaks for the sending side; the fake printer still has to finish reading before
  // its jobs can be counted.
  ASSERT_TRUE(network.settle());
  ASSERT_EQ(network.jobs().size(), 1);
  printer_rules::TestFacts facts;
  facts.branch = QStringLiteral("The Crown");
  facts.device = QStringLiteral("Front till");
  facts.printer = QStringLiteral("Printer on Till 2");
  facts.address = QStringLiteral("127.0.0.1:%1").arg(network.port());
  facts.at = clock.now();
  // Both sides use the same receipt and renderer, so this checks the facts the screen puts in
  // (branch, device, printer name, address and time) and that the bytes arrive unaltered. The
  // layout itself is pinned by the golden receipts among the rules' tests.
  EXPECT_EQ(network.jobs().first(), EscPos::render(printer_rules::testReceipt(facts), 576, 0));
}

TEST_F(DevicePrinter, AFailedTestKeepsTheEntryAndSaysWhy) {
  HeldPort closed;  // nothing answers there, and nobody else is given it
  ASSERT_TRUE(closed.held());
  const quint16 port = closed.port();
  open();
  graph.printers->add(StationPrinter(QString(), QStringLiteral("127.0.0.1"), false, {.port = port}));
  DevicePrinterState& s = printerScreen();
  await(s.testEntryNow(0));
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices.last().startsWith("! Failed: ")) << notices.last().toStdString();
  // The prefix alone is not enough: some reason has to follow it.
  EXPECT_GT(notices.last().size(), QStringLiteral("! Failed: ").size());
  EXPECT_EQ(configured().size(), 1);
}

TEST_F(DevicePrinter, TheComputersPrintersThroughTheSpooler) {
  open();
  DevicePrinterState& s = printerScreen();
  // None installed: the red notice and no dialog.
  await(s.useInstalledNow());
  EXPECT_EQ(notices, QStringList{"! This computer has no printers installed. Install the printer's driver first."});
  EXPECT_TRUE(asks.namesOffered.isEmpty());

  // A thousand, one of them with control characters in its name: all offered, the one picked kept as it is.
  QStringList names;
  for (int i = 0; i < 999; ++i) names << QStringLiteral("Printer %1").arg(i);
  // The escape ends before the T because T is not a hexadecimal digit. A letter from A to F in
  // that place would be swallowed by it. The 999 names before this one put it at index 999, the
  // one picked below.
  names << QStringLiteral("Bar\x01TM");
  spooler->printerNames = names;
  asks.pick = 999;
  asks.width = false;
  await(s.useInstalledNow());
  ASSERT_EQ(asks.namesOffered.size(), 1);
  EXPECT_EQ(asks.namesOffered.first().size(), 1000);
  // A computer's printer keeps its name where a network printer has its host. It has no port of
  // its own, so the line shows the default 9100, and "local" tells it apart.
  EXPECT_EQ(configured(), QStringList{QStringLiteral("Bar\x01TM:9100 58mm local")});
  EXPECT_EQ(entryName(0), QStringLiteral("Bar\x01TM"));

  await(s.testEntryNow(0));
  EXPECT_EQ(notices.last(), "Test sent");
  ASSERT_EQ(spooler->jobs.size(), 1);
  EXPECT_TRUE(spooler->calls.contains(QStringLiteral("open:Bar\x01TM")));
  // A refusal of the print queue keeps the entry.
  spooler->failAt = FakeSpooler::Fail::StartDoc;
  await(s.testEntryNow(0));
  EXPECT_EQ(notices.last(), "! Failed: the computer's print queue refused it");
  EXPECT_EQ(configured().size(), 1);
}

TEST_F(DevicePrinter, AStarPrinterWithoutTheBridgeCannotPrintItsTest) {
  open();
  await(graph.starPrinting->remember(kStar));
  DevicePrinterState& s = printerScreen();
  ASSERT_TRUE(s.hasStar());
  EXPECT_EQ(s.starTitle(), "mC-Print3");
  EXPECT_EQ(s.starDetail(), "bluetooth · 00:11:62:aa");
  await(s.testStarNow());
  ASSERT_EQ(notices.size(), 1);
  EXPECT_TRUE(notices.last().startsWith("! Could not print: ")) << notices.last().toStdString();
  // The failure has to clear this flag as well, or the screen would go on showing a test in
  // progress.
  EXPECT_FALSE(s.testingStar());
  await(s.removeStarNow());
  EXPECT_FALSE(s.hasStar());
  // Removing has to reach what is saved, not just the screen, or the Star printer would be back
  // the next time it opens.
  EXPECT_FALSE(await(graph.starPrinting->saved()).has_value());
  EXPECT_TRUE(s.noPrinter());
}

TEST_F(DevicePrinter, KnownPrintersThatCannotBeReadLeaveTheAddresses) {
  // Three ways to get no list: the server fails, the body is not JSON, and the JSON is a single
  // record where a list belongs. The last would be a valid entry inside a list, and still names
  // nothing.
  for (const ScriptedResponse& answer : {ScriptedResponse::make(500), ScriptedResponse::text("not json"),
                                         ScriptedResponse::json(Json{{"host", "127.0.0.1"}, {"name", "Odd"}})}) {
    // Drops the previous round's answer, so that the one scripted next is the one the screen gets.
    cloud.clearScripts();
    cloud.respond("GET", "/api/device/known-printers", answer);
    // The session lasts through the loop, so the device is opened in the first round only.
    if (!session) open();
    graph.printers->add(StationPrinter(QString(), QStringLiteral("127.0.0.1"), true));
    DevicePrinterState& s = printerScreen();
    // Read once more, awaited: what it takes of the answer is in once this ends.
    await(s.loadNow());
    EXPECT_TRUE(s.known().isEmpty());
    // With no record to take a name from, the entry shows host and port, and no notice troubles
    // staff with it.
    EXPECT_EQ(entryName(0), "127.0.0.1:9100");
    EXPECT_TRUE(notices.isEmpty());
    // Leaves the list empty for the next round, whose printer must again be entry 0.
    graph.printers->removeAt(0);
  }
  const RecordedRequest asked = cloud.requestsTo("GET", "/api/device/known-printers").last();
  EXPECT_EQ(asked.header("x-device-token"), kTillToken.toUtf8());
}

TEST_F(DevicePrinter, SharingSetsTheDeviceFirstOpensTheListenerAndTellsTheCloud) {
  // Both calls are answered with a failure, so the checks below show that the device's own
  // settings do not depend on the cloud's consent.
  cloud.respond("POST", "/api/device/me/share-printer", ScriptedResponse::make(500));
  cloud.respond("POST", "/api/device/me/print-arrivals", ScriptedResponse::make(500));
  open();
  DevicePrinterState& s = printerScreen();
  EXPECT_EQ(s.shareLine(), "Only this device prints on its printer.");
  await(s.setShareNow(true));
  EXPECT_TRUE(session->sharePrinter());
  EXPECT_TRUE(share->running());
  EXPECT_EQ(s.shareLine(),
            "Other devices on the shop network can print on it — they find it under Find a printer.");
  await(s.setPrintArrivalsNow(true));
  EXPECT_TRUE(session->printArrivals());
  const QList<RecordedRequest> shared = cloud.requestsTo("POST", "/api/device/me/share-printer");
  // One switch makes one request, and the failure is not followed by another try within this test.
  ASSERT_EQ(shared.size(), 1);
  EXPECT_EQ(shared[0].json(), Json({{"on", true}}));
  EXPECT_EQ(shared[0].header("x-device-token"), kTillToken.toUtf8());
  ASSERT_EQ(cloud.requestsTo("POST", "/api/device/me/print-arrivals").size(), 1);
  // The cloud's refusal changes nothing here.
  EXPECT_TRUE(session->sharePrinter() && session->printArrivals());
  EXPECT_TRUE(notices.isEmpty());
  await(s.setShareNow(false));
  // Turning the switch off closes the listener again and tells the cloud a second time, now with
  // "on": false.
  EXPECT_FALSE(share->running());
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/me/share-printer").last().json(), Json({{"on", false}}));
}

TEST_F(DevicePrinter, APortAlreadyTakenLeavesTheSwitchOnAndSaysSo) {
  QTcpServer taken;
  // No port is given, so the system picks a free one. The server holds it until the end of the
  // test, which keeps the share from getting it.
  ASSERT_TRUE(taken.listen(QHostAddress::LocalHost));
  open();
  PrinterShareOptions o;
  o.port = taken.serverPort();
  o.listenAddress = QHostAddress::LocalHost;
  // The diagnostics hold a plain pointer to the share, so they go before it is replaced and are
  // rebuilt around the new one.
  diagnostics.reset();
  share = std::make_unique<PrinterShare>(log(), *graph.raw, *graph.printers, o);
  DiagnosticsServices d{*session, graph.http, log(), clock, *graph.printers};
  d.parts.share = share.get();
  diagnostics = std::make_unique<TillDiagnostics>(std::move(d));
  DevicePrinterState& s = printerScreen();
  await(s.setShareNow(true));
  // The switch keeps what staff chose although nothing is listening; the line below it tells them
  // so. Its text names 9100 whatever port the options hold.
  EXPECT_TRUE(s.sharePrinter());
  EXPECT_FALSE(share->running());
  EXPECT_EQ(s.shareLine(), "Turned on, but this device could not open port 9100. See the log.");
  EXPECT_TRUE(logged("could not share this printer"));
}

}  // namespace
