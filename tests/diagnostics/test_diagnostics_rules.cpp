// The diagnostics' rules as tables: the printer screen's (the cloud's known printers and the names they give, the
// entries' lines, the typed port and address, the search results as they land, the switches' lines, the test
// receipt), the log screen's (the chips, the filter, the colours, the counter, the hub bar, long texts) and the
// Cold tab's (a sensor and the answer, the order, the banner, the ages, the texts, the graph's geometry).
#include "tickets/golden.h"
#include "roles/terminal/diagnostics/cold_rules.h"
#include "roles/terminal/diagnostics/log_rules.h"
#include "roles/terminal/diagnostics/printer_rules.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrin;
using namespace tavrin::printer_rules;
namespace cr = tavrin::cold_rules;
namespace lr = tavrin::log_rules;

namespace {

Json j(const char* text) { return Json::parse(text); }

// --- the printer screen ------------------------------------------------------------------------------------------

struct KnownCase {
  // One answer of the cloud and one printer looked up in it by host and port. The fallback is the
  // name the caller would use by itself, and shown is what comes out.
  const char* name;
  const char* answer;
  QString host;
  int port;
  QString fallback;
  QString shown;
  std::optional<bool> width;  // none: asked
};

class KnownPrinterNames : public ::testing::TestWithParam<KnownCase> {};

// Name and width are looked up separately, so a record can give one without the other: a narrow
// roll without a name still answers false for the width and leaves the fallback as the name.
TEST_P(KnownPrinterNames, NameAndWidthComeFromTheCloudsRecordWhenThereIsOne) {
  const KnownCase& c = GetParam();
  const KnownPrinters known = knownFrom(j(c.answer));
  EXPECT_EQ(nameOf(known, c.host, c.port, c.fallback), c.shown);
  EXPECT_EQ(knownWidth(known, c.host, c.port), c.width);
}

// A missing port counts as 9100, but a port that is text matches nothing, not even 9100. The roll
// is wide unless "wide" is the literal false, so "no" still gives true. A record without a host
// must not match an empty host. An answer that is not a list yields no records, while elements
// that are not maps are passed over and the good one after them is kept.
INSTANTIATE_TEST_SUITE_P(
    Answers, KnownPrinterNames,
    ::testing::Values(
        KnownCase{"Named", R"([{"host":"10.0.0.5","port":9100,"name":"Counter"}])", "10.0.0.5", 9100, "x", "Counter", true},
        KnownCase{"PortAbsentIs9100", R"([{"host":"10.0.0.5","name":"Counter"}])", "10.0.0.5", 9100, "x", "Counter", true},
        KnownCase{"SharedByAnotherDevice", R"([{"host":"10.0.0.6","name":"Till 2","source":"device"}])", "10.0.0.6",
                  9100, "x", "Printer on Till 2", true},
        KnownCase{"NarrowRoll", R"([{"host":"10.0.0.7","wide":false}])", "10.0.0.7", 9100, "Network printer",
                  "Network printer", false},
        KnownCase{"WideOnlyForALiteralFalse", R"([{"host":"10.0.0.7","wide":"no"}])", "10.0.0.7", 9100, "f", "f", true},
        KnownCase{"EmptyNameFallsBack", R"([{"host":"10.0.0.8","name":""}])", "10.0.0.8", 9100, "10.0.0.8:9100",
                  "10.0.0.8:9100", true},
        KnownCase{"OtherPort", R"([{"host":"10.0.0.5","port":9101,"name":"Bar"}])", "10.0.0.5", 9100, "x", "x",
                  std::nullopt},
        KnownCase{"PortAsTextMatchesNothing", R"([{"host":"10.0.0.5","port":"abc","name":"Odd"}])", "10.0.0.5", 9100,
                  "x", "x", std::nullopt},
        KnownCase{"NoHostNamesNothing", R"([{"port":9100,"name":"Ghost"}])", "", 9100, "x", "x", std::nullopt},
        KnownCase{"NotAList", R"({"host":"10.0.0.5","name":"Counter"})", "10.0.0.5", 9100, "x", "x", std::nullopt},
        KnownCase{"ElementsThatAreNotMaps", R"([1,"a",null,{"host":"10.0.0.5","name":"C"}])", "10.0.0.5", 9100, "x",
                  "C", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrinterEntries, TheLineBelowTheNameNamesPaperStationBackupAndThePanel) {
  const KnownPrinters none;
  // Added on this device: no station, no backup, not synced, so just the paper width is left for
  // the line. Its name is host and port, as no known printer gives a better one.
  const StationPrinter mine(QString(), QStringLiteral("10.0.0.5"), true, {.port = 9101});
  EXPECT_EQ(shownName(none, mine), "10.0.0.5:9101");
  EXPECT_EQ(entryDetail(mine), "80mm");
  // For a local printer the name is shown without a port, which would mean nothing for a print
  // queue.
  const StationPrinter windows(QString(), QStringLiteral("EPSON TM-T20"), false, {.local = true});
  EXPECT_EQ(shownName(none, windows), "EPSON TM-T20");
  EXPECT_EQ(entryDetail(windows), "58mm");
  const StationPrinter panel(QStringLiteral("kitchen"), QStringLiteral("10.0.0.9"), true,
                             {.backup = true, .synced = true});
  // The parts come in a fixed order and those that do not apply are left out together with their
  // separator.
  EXPECT_EQ(entryDetail(panel), "80mm · kitchen · backup · set from the panel");
}

TEST(AddByAddress, ThePortIsAWholeNumberFrom1To65535Or9100) {
  // Both ends of the range are covered: 1 and 65535 are taken, 0 and 70000 are not. "91.5" is
  // refused as a whole and not cut to 91, and the twenty nines, too large for a 64-bit integer,
  // must end in 9100 and not in a wrapped number.
  const std::pair<const char*, int> cases[] = {{"9100", 9100}, {" 9101 ", 9101}, {"1", 1},    {"65535", 65535},
                                               {"abc", 9100},  {"", 9100},       {"0", 9100}, {"70000", 9100},
                                               {"-5", 9100},   {"91.5", 9100},   {"99999999999999999999", 9100}};
  for (const auto& [typed, port] : cases) EXPECT_EQ(typedPort(QString::fromUtf8(typed)), port) << typed;
}

// An empty result means the address is accepted; a refusal carries the sentence for staff. The
// limit itself, 253, still passes and 254 is the first to be refused.
TEST(AddByAddress, AnAddressLongerThanAHostNameCanBeIsRefused) {
  EXPECT_FALSE(addressRefusal(QString(253, QLatin1Char('a'))));
  EXPECT_FALSE(addressRefusal(QStringLiteral("192.168.0.50")));
  const auto refused = addressRefusal(QString(254, QLatin1Char('a')));
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, "That address is too long for a printer (at most 253 characters).");
}

TEST(PrinterNames, ControlCharactersAreDrawnAsQuestionMarks) {
  // One question mark for each control character, so \x01 and the tab give two and the length
  // stays the same. Letters beyond ASCII, such as é, are left alone.
  EXPECT_EQ(printable(QStringLiteral("Kitchen\x01\tTM\n")), "Kitchen??TM?");
  EXPECT_EQ(printable(QStringLiteral("Café printer")), "Café printer");
}

TEST(SearchResults, EachPrinterLandsOnceInTheOrderFound) {
  StarXpandPrinter star{StarXpandPrinterModel::mCPrint3, QStringLiteral("00:11:62:aa"), StarXpandInterface::bluetooth};
  const QList<Found> stars = starResults({star, star});
  // Turning a search's answer into results does not remove repeats. That is left to landed(),
  // which sees the results of both searches together.
  ASSERT_EQ(stars.size(), 2);
  EXPECT_EQ(stars[0].title, "mC-Print3");
  EXPECT_EQ(stars[0].subtitle, "bluetooth · 00:11:62:aa");
  const QList<Found> network = networkResults({QStringLiteral("10.0.0.5"), QStringLiteral("10.0.0.5"),
                                               QStringLiteral("10.0.0.9")});
  EXPECT_EQ(network[0].title, "Network printer");
  EXPECT_EQ(network[0].subtitle, "10.0.0.5:9100");
  // The network search lands first, then the Star search; repeats count once.
  const QList<Found> all = landed(landed({}, network), stars);
  QStringList keys;
  for (const Found& f : all) keys << f.key();
  // A repeat is recognised by this key: the host for a network printer, the identifier behind
  // "star:" for a Star printer. The prefix keeps the two kinds apart.
  EXPECT_EQ(keys, (QStringList{"10.0.0.5", "10.0.0.9", "star:00:11:62:aa"}));
  const KnownPrinters known = knownFrom(j(R"([{"host":"10.0.0.9","name":"Till 2","source":"device"}])"));
  EXPECT_EQ(foundName(known, all[0]), "Network printer");
  EXPECT_EQ(foundName(known, all[1]), "Printer on Till 2");
  EXPECT_EQ(foundName(known, all[2]), "mC-Print3");
}

TEST(SwitchLines, SayWhatTheSwitchesDoAndWhenThePortCouldNotBeOpened) {
  // The first argument is the switch and the second whether the listener runs. With the switch off
  // the second makes no difference; with it on, it decides between the invitation and the failure
  // line.
  EXPECT_EQ(shareLine(false, false), "Only this device prints on its printer.");
  EXPECT_EQ(shareLine(false, true), "Only this device prints on its printer.");
  EXPECT_EQ(shareLine(true, true),
            "Other devices on the shop network can print on it — they find it under Find a printer.");
  EXPECT_EQ(shareLine(true, false), "Turned on, but this device could not open port 9100. See the log.");
  EXPECT_EQ(arrivalsLine(true),
            "Every order a waiter or another screen sends is printed here as it arrives, on this device's own printer.");
  EXPECT_EQ(arrivalsLine(false), "Orders from other screens print on the kitchen printers only.");
}

TEST(TestReceipt, NetworkAndComputerPrintersInGolden) {
  TestFacts network;
  network.branch = QStringLiteral("The Crown");
  network.device = QStringLiteral("Front till");
  network.printer = QStringLiteral("Printer on Till 2");
  network.address = QStringLiteral("10.0.0.9:9100");
  // The 31 seconds are dropped, not rounded, so the receipt reads 14:05, and the day stands before
  // the month.
  network.at = QDateTime(QDate(2026, 3, 7), QTime(14, 5, 31));
  EXPECT_EQ(testTime(network.at), "07/03 14:05");
  EXPECT_GOLDEN("test_receipt_network.json", test::linesJson(testReceipt(network)));

  // Branch, device and address are left empty, so this golden file also pins what the receipt
  // looks like without them, and on the narrow roll.
  TestFacts windows;
  windows.printer = QStringLiteral("EPSON TM-T20");
  windows.wide = false;
  windows.at = QDateTime(QDate(2026, 12, 24), QTime(9, 0));
  EXPECT_GOLDEN("test_receipt_computer.json", test::linesJson(testReceipt(windows)));
}

// --- the log screen ----------------------------------------------------------------------------------------------

TEST(LogChips, EightInTheirOrderAndAnUnlistedChannelShowsItsWord) {
  QStringList labels;
  for (const lr::ChannelLook& c : lr::chips()) labels << c.label;
  EXPECT_EQ(labels, (QStringList{"Everything", "Money", "Cloud", "Devices", "Orders", "Sync", "Printing", "Device"}));
  // A channel without a chip must still be drawable: its own word is the label, there is no icon
  // and the colour is "plain".
  const lr::ChannelLook odd = lr::lookOf(QStringLiteral("solin"));
  EXPECT_EQ(odd.label, "solin");
  EXPECT_EQ(odd.icon, "");
  EXPECT_EQ(odd.colour, "plain");
}

// The query is written as staff would type it. A null detail leaves the line's detail unset, which
// is not the same as an empty one.
struct ShownCase {
  const char* channel;
  const char* query;
  const char* tag;
  const char* message;
  const char* detail;
  bool shown;
};

TEST(LogFilter, ChannelAndMessageOnlyInAnyCase) {
  const ShownCase cases[] = {
      {"all", "", "lan", "hub link up", nullptr, true},
      {"lan", "", "lan", "hub link up", nullptr, true},
      {"lan", "", "net", "hub link up", nullptr, false},
      {"lan", "HUB", "lan", "Hub link up", nullptr, true},
      {"lan", "hub", "lan", "link up", "to the hub", false},  // the detail is not searched
      {"all", "lan", "lan", "link up", nullptr, false},       // nor the channel
      {"all", "ÄPFEL", "till", "äpfel sold", nullptr, true},
  };
  for (const ShownCase& c : cases) {
    LogLine line;
    line.tag = QString::fromUtf8(c.tag);
    line.message = QString::fromUtf8(c.message);
    if (c.detail) line.detail = QString::fromUtf8(c.detail);
    // The query is put in lower case by the caller and the filter does this for the message alone,
    // so "HUB" finds "Hub link up". A query passed on in capitals is outside what this table
    // covers. Going through QString makes Ä and ä match too, which a comparison of bytes would
    // miss.
    EXPECT_EQ(lr::shown(line, QString::fromUtf8(c.channel), QString::fromUtf8(c.query).toLower()), c.shown)
        << c.channel << " / " << c.query << " / " << c.message;
  }
}

// An info line takes the colour of its channel, so till is green and lan blue. A warning or an
// error replaces it with amber or red, so trouble looks the same on whichever channel it comes.
TEST(LogLooks, LevelOverridesTheChannelsColour) {
  EXPECT_EQ(lr::badgeColour(QStringLiteral("till"), LogLevel::info), "green");
  EXPECT_EQ(lr::badgeColour(QStringLiteral("lan"), LogLevel::info), "blue");
  EXPECT_EQ(lr::badgeColour(QStringLiteral("net"), LogLevel::info), "primary");
  EXPECT_EQ(lr::badgeColour(QStringLiteral("till"), LogLevel::warn), "amber");
  EXPECT_EQ(lr::badgeColour(QStringLiteral("lan"), LogLevel::error), "red");
  EXPECT_EQ(lr::messageColour(LogLevel::info), "white");
  EXPECT_EQ(lr::messageColour(LogLevel::warn), "lightAmber");
  EXPECT_EQ(lr::messageColour(LogLevel::error), "lightRed");
}

TEST(LogHubBar, TextsAndChips) {
  EXPECT_EQ(lr::hubText(false, 0), "Not the hub on this network");
  EXPECT_EQ(lr::hubText(true, 3), "Hub running · 3 attached");
  // An empty name falls back to the address, so a device that gave none can still be told apart.
  EXPECT_EQ(lr::peerName(QString(), QStringLiteral("192.168.1.20")), "192.168.1.20");
  EXPECT_EQ(lr::peerName(QStringLiteral("Pass"), QStringLiteral("192.168.1.20")), "Pass");
  EXPECT_EQ(lr::peerDetail(QStringLiteral("kitchen"), QString(), QStringLiteral("192.168.1.20")),
            "kitchen · 192.168.1.20");
  // The role is missing here and the station takes its place; the address comes last in both
  // forms.
  EXPECT_EQ(lr::peerDetail(QString(), QStringLiteral("bar"), QStringLiteral("10.0.0.2")), "bar · 10.0.0.2");
  EXPECT_EQ(lr::counter(3, 1200), "3 / 1200");
  EXPECT_TRUE(lr::isOrderLine(QStringLiteral("    #12 £4.50 ready paid")));
  EXPECT_FALSE(lr::isOrderLine(QStringLiteral("table 4")));
  // Being indented is not enough to be an order: this line belongs to the tab itself. The one with
  // four spaces and the order number is.
  EXPECT_FALSE(lr::isOrderLine(QStringLiteral("  opened 12:00:01")));
}

TEST(LogTexts, AVeryLongTextIsDrawnInPartAndSaysHowMuchIsLeft) {
  EXPECT_EQ(lr::drawn(QStringLiteral("short")), "short");
  const QString big(100 * 1024, QLatin1Char('x'));
  const QString shown = lr::drawn(big);
  EXPECT_TRUE(shown.startsWith(QString(lr::kDrawnLimit, QLatin1Char('x'))));
  // The drawn part and the number in the suffix add up to the full 102400 characters, so the
  // reader can tell how much was held back.
  EXPECT_TRUE(shown.endsWith(QStringLiteral(" … (%1 more characters)").arg(big.size() - lr::kDrawnLimit)));
}

// --- the Cold tab ------------------------------------------------------------------------------------------------

TEST(ColdSensors, AreReadWithTheirDefaults) {
  // An empty map is a valid sensor. It counts as silent because its state is "unknown", and its
  // temperature is absent rather than 0, which would read as a real measurement.
  const cr::ColdSensor bare = cr::sensorFrom(j("{}"));
  EXPECT_EQ(bare.mac, "");
  EXPECT_EQ(bare.kind, "fridge");
  EXPECT_FALSE(bare.freezer());
  EXPECT_EQ(bare.state, "unknown");
  EXPECT_TRUE(bare.quiet());
  EXPECT_FALSE(bare.temperature);
  EXPECT_TRUE(bare.history.empty());
  EXPECT_FALSE(bare.at);
  EXPECT_FALSE(bare.lowBattery());  // a missing battery counts as 100

  const cr::ColdSensor full = cr::sensorFrom(j(R"({"mac":"AA:BB:CC:DD:EE:FF","name":"Walk-in","kind":"freezer",
      "temperature":-18.24,"humidity":40,"battery":20,"state":"warn","history":[-18,-17.5],"at":"2026-03-02T11:50:00"})"));
  // The address is brought to one form, lower case without colons, so that it can be compared with
  // addresses from elsewhere.
  EXPECT_EQ(full.mac, "aabbccddeeff");
  EXPECT_TRUE(full.freezer());
  EXPECT_TRUE(full.bad());
  // 20 already counts as low.
  EXPECT_TRUE(full.lowBattery());
  // Rounded to one decimal, from -18.24 to -18.2. The value has a plain hyphen and the range text
  // a true minus sign, so the two strings differ in that character and not just in the digits.
  EXPECT_EQ(cr::temp(full), "-18.2°");
  EXPECT_EQ(cr::range(full), "should be −15° or colder");
  EXPECT_EQ(full.history, (std::vector<double>{-18, -17.5}));
  ASSERT_TRUE(full.at);

  // A chiller is judged as a fridge.
  const cr::ColdSensor chiller = cr::sensorFrom(j(R"({"kind":"chiller","temperature":3})"));
  EXPECT_FALSE(chiller.freezer());
  EXPECT_EQ(cr::range(chiller), "should be 1° to 5°");
  EXPECT_EQ(cr::limitOf(chiller.freezer()), 5);
  EXPECT_EQ(cr::temp(chiller), "3.0°");
  EXPECT_EQ(cr::temp(bare), "—");
  // Batteries out of any range: over 100 shows no alert, below 0 does.
  EXPECT_FALSE(cr::sensorFrom(j(R"({"battery":250})")).lowBattery());
  EXPECT_TRUE(cr::sensorFrom(j(R"({"battery":-3})")).lowBattery());
}

TEST(ColdAnswers, AValueOfTheWrongKindFailsTheWholeRead) {
  // One wrong value spoils the whole answer, even behind a good sensor as in the last case, where
  // the history holds a null. Numbers sent as text are not converted.
  for (const char* bad : {R"([])", R"("x")", R"({"sensors":{}})", R"({"sensors":[{"humidity":"40%"}]})",
                          R"({"sensors":[{"temperature":"3"}]})", R"({"sensors":[{"battery":true}]})",
                          R"({"sensors":[{"history":[1,"2"]}]})", R"({"sensors":[{"history":3}]})",
                          R"({"sensors":[{"name":"ok"},{"history":[null]}]})"})
    EXPECT_THROW(cr::answerFrom(j(bad)), JsonError) << bad;
  const cr::ColdAnswer a = cr::answerFrom(j(R"({"configured":false,"error":"no key","sensors":[1,{"name":"A"}]})"));
  EXPECT_FALSE(a.configured);
  EXPECT_EQ(a.error.value_or(""), "no key");
  ASSERT_EQ(a.sensors.size(), 1u);  // an element that is not a map is skipped
  // A value that is not a boolean is read as configured, and a missing sensor list as an empty
  // one. These are forgiven, unlike the wrong kinds above.
  EXPECT_TRUE(cr::answerFrom(j(R"({"configured":"no"})")).configured);
  EXPECT_TRUE(cr::answerFrom(j(R"({})")).sensors.empty());
}

TEST(ColdOrder, OutOfRangeFirstThenSilentThenTheRestByNameInLowerCase) {
  std::vector<cr::ColdSensor> sensors;
  for (const auto& [name, state] : std::vector<std::pair<const char*, const char*>>{
           {"bar fridge", "ok"}, {"Walk-in", "warn"}, {"Attic", "unknown"}, {"apple", "ok"}, {"Cellar", "warn"},
           {"Zed", "ok"}})
    sensors.push_back(cr::sensorFrom(Json{{"name", name}, {"state", state}}));
  cr::sortSensors(sensors);
  QStringList names;
  for (const auto& s : sensors) names << s.name;
  // Warnings come first, then the unknown, then the rest, and names are compared in lower case
  // within each group. Compared as they stand, "Zed" would come before "apple", because capitals
  // have the smaller codes.
  EXPECT_EQ(names, (QStringList{"Cellar", "Walk-in", "Attic", "apple", "bar fridge", "Zed"}));
  sensors[0].mac = QStringLiteral("aabb");
  sensors[2].mac = QStringLiteral("ccdd");
  // The list of heard addresses contains an empty one on purpose. It must not match the sensors
  // without an address, or four of them would vanish along with the Cellar, and 1 would be left
  // instead of 5.
  const auto left = cr::withoutHeard(sensors, {QStringLiteral("aabb"), QString()});
  ASSERT_EQ(left.size(), 5u);  // the one heard here goes; those without a mac stay
  EXPECT_EQ(left[0].name, "Walk-in");
}

// A part with a count of zero is left out, separator included; the reassuring sentence appears
// when both are zero. One box takes the singular.
TEST(ColdBanner, CountsWhatIsOutAndWhatIsSilent) {
  EXPECT_EQ(cr::banner(0, 0), "Everything is within range.");
  EXPECT_EQ(cr::banner(1, 0), "1 box is out of range");
  EXPECT_EQ(cr::banner(2, 1), "2 boxes are out of range · 1 not reporting");
  EXPECT_EQ(cr::banner(0, 3), "3 not reporting");
}

TEST(ColdAges, FromJustNowToDaysAndStaleAtHalfAnHour) {
  const QDateTime now(QDate(2026, 3, 2), QTime(12, 0));
  // Units are cut, not rounded: 3599 seconds are still 59 minutes, and 50 hours are 2 days. A
  // reading 600 seconds ahead of the clock counts as "just now" and not as a negative age.
  const std::pair<qint64, const char*> cases[] = {
      {0, "just now"},        {59, "just now"},          {60, "1 min ago"},     {29 * 60, "29 min ago"},
      {59 * 60 + 59, "59 min ago"}, {3600, "1 hour ago"}, {2 * 3600, "2 hours ago"}, {23 * 3600, "23 hours ago"},
      {26 * 3600, "yesterday"}, {50 * 3600, "2 days ago"}, {-600, "just now"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(cr::ago(now.addSecs(-seconds), now), text) << seconds;
  EXPECT_EQ(cr::ago(std::nullopt, now), "");
  // 1799 seconds are still fresh and 1800 are stale. A reading without a time is stale as well,
  // though its age has no text.
  EXPECT_FALSE(cr::stale(now.addSecs(-29 * 60 - 59), now));
  EXPECT_TRUE(cr::stale(now.addSecs(-30 * 60), now));
  EXPECT_TRUE(cr::stale(std::nullopt, now));
  EXPECT_FALSE(cr::stale(now.addSecs(3600), now));  // a reading from the future
}

TEST(ColdSpark, AFlatFridgeHistorySpansUpToTheLimitAtTheTopEdge) {
  // The arguments are the values, the limit, the width and the height. The limit takes part in the
  // scale, so a flat history at 3 spans 3 to 5 and has a height to be drawn in. y grows downwards,
  // which puts the highest value at 0.
  const cr::SparkGeometry g = cr::spark({3.0, 3.0, 3.0}, 5, 230, 30);
  ASSERT_TRUE(g.drawn);
  EXPECT_DOUBLE_EQ(g.limitY, 0);           // 5 is the top of 3..5
  EXPECT_DOUBLE_EQ(g.points.front().y(), 30);  // 3 the bottom
  EXPECT_DOUBLE_EQ(g.points.back().x(), 230);
  EXPECT_EQ(g.dot, g.points.back());
  // A dash starts every 6 units from 0 up to 228, which makes 228 / 6 + 1 = 39.
  ASSERT_EQ(g.dashes.size(), 39u);  // 0, 6, …, 228
  EXPECT_DOUBLE_EQ(g.dashes.back().x1(), 228);
  EXPECT_DOUBLE_EQ(g.dashes.back().x2(), 230);  // cut at the edge
  // A span below 0.5 is raised to it.
  const cr::SparkGeometry narrow = cr::spark({4.9, 5.0}, 5, 100, 10);
  EXPECT_DOUBLE_EQ(narrow.points[0].y(), 10 - (4.9 - 4.9) / 0.5 * 10);
  // The real span is 0.1. On the raised span of 0.5 the point climbs a fifth of the height, to y =
  // 8, so a tiny wobble does not fill the graph. Compared with a tolerance, since 5.0 - 4.9 is not
  // exactly 0.1 in binary.
  EXPECT_NEAR(narrow.points[1].y(), 10 - 0.1 / 0.5 * 10, 1e-9);
}

TEST(ColdSpark, NothingIsDrawnFromFewerThanTwoValuesOrFromValuesThatAreNotNumbers) {
  EXPECT_FALSE(cr::spark({}, 5, 230, 30).drawn);
  EXPECT_FALSE(cr::spark({3.0}, 5, 230, 30).drawn);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // What is not finite is dropped before counting, so a single usable value is left here, one too
  // few for a line.
  EXPECT_FALSE(cr::spark({nan, 3.0, inf}, 5, 230, 30).drawn);
  // Huge values keep a finite span: every point lies in the area.
  for (const std::vector<double>& values : {std::vector<double>{1e308, -1e308}, std::vector<double>{-1e308, 0, 1e308},
                                            std::vector<double>{1e308, 1e308, nan, -inf}}) {
    const cr::SparkGeometry g = cr::spark(values, -15, 230, 30);
    ASSERT_TRUE(g.drawn);
    EXPECT_TRUE(std::isfinite(g.limitY));
    for (const QPointF& p : g.points) {
      EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
      EXPECT_GE(p.y(), 0);
      EXPECT_LE(p.y(), 30);
    }
  }
  const cr::SparkGeometry extremes = cr::spark({1e308, -1e308}, 0, 100, 10);
  EXPECT_DOUBLE_EQ(extremes.points[0].y(), 0);
  EXPECT_DOUBLE_EQ(extremes.points[1].y(), 10);
  // The limit 0 lies midway between the extremes and so lands at half the height, which shows that
  // the scaling stays in proportion and is not merely clamped to the edges.
  EXPECT_DOUBLE_EQ(extremes.limitY, 5);
}

}  // namespace
