// The hub's own kitchen ticket, byte for byte, and its sends to network printers on 127.0.0.1.

#include "lan/lan_printer.h"

#include "room_fixture.h"
#include "support/fake_tcp_printer.h"
#include "support/held_port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ctime>

using namespace tavrin;
using namespace tavrin::lan_printer;
using namespace tavrin::test;

namespace {

// Every ticket here is made for this one moment, so its bytes don't change with the day or hour
// the tests run.
const QDateTime kNow(QDate(2026, 1, 15), QTime(12, 5));

// The items are passed beside the whole order. An order without "items" gives an empty array,
// which lets the header tests pass a bare object.
QByteArray ticketOf(const Json& order, const QString& shop = "Kebab Co", const QString& from = "Till 1") {
  return ticket(shop, order.value("items", Json::array()), order, from, kNow);
}

// The bytes as readable text: commands as <1B 45 01>, code page 437 letters as themselves.
QString readable(const QByteArray& bytes) {
  // The table is indexed by the byte minus 0x80, so the order of the entries matters: 0x82 picks
  // entry 2, é, and 0xB3 picks entry 51, the │ of the item frame.
  static const char16_t high[128] = {
      u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å', u'É', u'æ', u'Æ',
      u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ', u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ',
      u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»', u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕',
      u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐', u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦',
      u'╠', u'═', u'╬', u'╧', u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐',
      u'▀', u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩', u'≡', u'±',
      u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u' '};
  QString out;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // A line feed stays a real line break, because expectGolden splits the text on it to compare
    // line by line.
    if (b == 0x0A)
      out += u'\n';
    else if (b == 0x1B || b == 0x1D || b == 0x1C) {
      // A command and its arguments (ESC @ and FS . take none, ESC 2 none, the others one).
      const auto c = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
      // This count decides how many bytes belong to the command. Too low and an argument shows up
      // as text, too high and a printed letter vanishes into the brackets. A ticket command with
      // another number of arguments needs a case here.
      const int args = (c == 0x40 || c == 0x2E || c == 0x32) ? 0 : 1;
      out += u'<';
      // The range covers the lead byte, the command byte and the arguments. The second bound stops
      // at the end of the data when a command is cut short.
      for (int k = 0; k <= args + 1 && i + k < bytes.size(); ++k)
        out += (k ? QStringLiteral(" ") : QString()) +
               QStringLiteral("%1").arg(static_cast<unsigned char>(bytes[i + k]), 2, 16, QLatin1Char('0')).toUpper();
      out += u'>';
      // The loop's own ++i steps over the remaining byte: with one argument, 2 here and 1 there
      // pass the three bytes of 1B 45 01.
      i += args + 1;
    } else if (b >= 0x80)
      out += QChar(high[b - 0x80]);
    else
      out += QChar(b);
  }
  return out;
}

QString goldenDir() { return QDir(QStringLiteral(TAVRIN_TEST_AREA_DIR)).filePath(QStringLiteral("golden")); }

// Only the .bin file decides the result. The .txt beside it is written for people to read and is
// not read back. The ASSERT, FAIL and SKIP macros return from this function only, so a caller
// should do nothing after it that relies on a match.
void expectGolden(const QString& name, const QByteArray& bytes) {
  const QString bin = QDir(goldenDir()).filePath(name + ".bin");
  const QString txt = QDir(goldenDir()).filePath(name + ".txt");
  // Update mode overwrites both files and then skips, so a run that merely stored the present
  // output does not count as a pass.
  if (qEnvironmentVariableIntValue("TAVRIN_UPDATE_GOLDEN") == 1) {
    QFile b(bin), t(txt);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly) && t.open(QIODevice::WriteOnly));
    b.write(bytes);
    t.write(readable(bytes).toUtf8());
    GTEST_SKIP() << "wrote " << bin.toStdString();
  }
  QFile b(bin);
  ASSERT_TRUE(b.open(QIODevice::ReadOnly))
      << "no stored ticket at " << bin.toStdString() << " (TAVRIN_UPDATE_GOLDEN=1 writes it)";
  const QByteArray stored = b.readAll();
  // The raw bytes are compared. The readable form is built only to explain a mismatch.
  if (stored != bytes) {
    const QStringList want = readable(stored).split(u'\n');
    const QStringList got = readable(bytes).split(u'\n');
    QString diff;
    // The loop runs to the longer of the two, and value(i) gives an empty string past the end of a
    // list, so added or lost lines show up against a blank.
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
      const QString w = want.value(i), g = got.value(i);
      if (w != g) diff += QStringLiteral("line %1\n  stored: %2\n  now:    %3\n").arg(i + 1).arg(w, g);
    }
    FAIL() << name.toStdString() << " differs from " << bin.toStdString() << ":\n" << diff.toStdString();
  }
}

// Shared by the stored ticket and several tests below, so a change here also calls for a new
// stored ticket. The last entry is a bare string on purpose: the ticket must get past it without
// throwing.
const Json kBusyOrder = Json::parse(R"({
  "callout": "A-017",
  "guest": {"name": "  Ayşe Demir "},
  "eatIn": true,
  "createdAt": "2026-01-15T18:42:10Z",
  "allergens": ["nuts", "Sesame"],
  "items": [
    {"foodItemId": "m1", "name": "Custom wrap", "quantity": 2, "seat": 2,
     "allergens": ["gluten"],
     "selectedOptions": [
       {"groupName": "Wrap filling", "value": "Chicken"},
       {"groupName": "Choose your bread", "value": "Brown"},
       {"groupName": "Sauces", "value": "Garlic"},
       {"groupName": "Sauces", "value": "No chilli"},
       {"groupName": "Salad", "value": "No onion"},
       {"groupName": "Drink", "value": "Cola"},
       {"groupName": "Extras", "value": "Max cheese"},
       {"groupName": "Make it a meal", "value": "Chips + Drink"}
     ],
     "removedLabels": ["tomato"],
     "comment": "well done"},
    {"name": "Crème brûlée — vanilla", "options": [{"group": "Topping", "value": "Berries", "ticketOrder": 1}]},
    "not an item"
  ]
})");

TEST(HubTicket, ABusyOrderMatchesTheStoredTicket) { expectGolden("hub_ticket_busy", ticketOf(kBusyOrder)); }

TEST(HubTicket, APlainTakeawayMatchesTheStoredTicket) {
  // The opposite of the busy order: a number and no callout, an item with neither quantity nor
  // options, and a sender whose name begins with the shop's.
  expectGolden("hub_ticket_plain", ticketOf(Json::parse(R"({"orderNumber": 105, "items": [{"name": "Chips"}]})"),
                                            "Main St", "Main St Bar"));
}

TEST(HubTicket, StartsInCodePage437AndEndsWithFeedAndCut) {
  const QByteArray t = ticketOf(kBusyOrder);
  // The expected bytes are given as hex because they contain zeros, and a plain C string would end
  // at the first one.
  EXPECT_TRUE(t.startsWith(QByteArray::fromHex("1B401C2E1B4D001B74001B6100")));
  EXPECT_TRUE(t.endsWith(QByteArray::fromHex("1B64031D5600")));
  EXPECT_TRUE(t.contains("Placed at Jan 15, 6:42 PM\n"));  // a time with a zone prints in UTC
}

// The process's local zone for as long as it lives (the suite runs in Europe/Berlin).
class LocalZone {
 public:
  // Changing TZ is not enough by itself: tzset makes the C library read the variable again.
  explicit LocalZone(const char* zone) {
    qputenv("TZ", zone);
    ::tzset();
  }
  ~LocalZone() {
    qputenv("TZ", before_);
    ::tzset();
  }

 private:
  // Member initialisers run before the constructor's body, so this holds the old zone before TZ is
  // overwritten.
  QByteArray before_ = qgetenv("TZ");
};

// A time without a zone must not pass through local time. 1:30 on 30 March does not exist in
// London and would come out an hour off. The last case does carry a zone, so 12:00+02:00 becomes
// 10:00 UTC, not London's 11:00.
TEST(HubTicket, ATimeWithoutAZoneIsPrintedAsWrittenAlsoOnTheNightsTheClocksChange) {
  struct Case {
    const char* zone;
    const char* createdAt;
    const char* placed;
  } const cases[] = {
      {"Europe/London", "2025-03-30T01:30:00", "Placed at Mar 30, 1:30 AM\n"},  // the hour London skips
      {"Europe/Berlin", "2025-03-30T02:30:00", "Placed at Mar 30, 2:30 AM\n"},  // the hour Berlin skips
      {"Europe/London", "2025-10-26T01:30:00", "Placed at Oct 26, 1:30 AM\n"},  // the hour London has twice
      {"Europe/London", "2025-07-01T23:59:00", "Placed at Jul 1, 11:59 PM\n"},
      {"Europe/London", "2025-07-01T12:00:00+02:00", "Placed at Jul 1, 10:00 AM\n"},  // with a zone: in UTC
  };
  for (const Case& c : cases) {
    // Lives for one turn of the loop, so the former zone is back before the next case sets its
    // own.
    const LocalZone zone(c.zone);
    const QByteArray t = ticketOf(Json{{"createdAt", c.createdAt}, {"items", Json::array({{{"name", "Chips"}}})}});
    EXPECT_TRUE(t.contains(c.placed)) << c.zone << " " << c.createdAt << "\n" << readable(t).toStdString();
  }
}

TEST(HubTicket, TheHeaderSpreadsTheShopAndTheSenderOver48Columns) {
  const QByteArray t = ticketOf(Json::object(), "Kebab Co", "kebab co Till 1");
  // The sender loses the shop's name at its front, whatever the case of its letters. 8 letters, 34
  // blanks and the 6 of "Till 1" make 48.
  EXPECT_TRUE(t.contains("\x1b\x45\x01Kebab Co" + QByteArray(34, ' ') + "Till 1\n\x1b\x45\x00"));
  // 8 and 45 letters cannot fit in 48 columns. Two blanks still keep them apart, and neither is
  // shortened.
  const QByteArray tight = ticketOf(Json::object(), "Kebab Co", QString(45, u'x'));
  EXPECT_TRUE(tight.contains("Kebab Co  " + QByteArray(45, 'x') + "\n"));
}

TEST(HubTicket, TheCalloutBandFillsTheWidth) {
  // The band is 12 columns wide: "kiosk-017" is reduced to "#017" and centred with 4 blanks on
  // each side. The 13 characters of the next callout print whole without padding, and a blank
  // callout gives no band.
  EXPECT_TRUE(ticketOf(Json{{"callout", "kiosk-017"}}).contains("\x1d\x42\x01    #017    \x1d\x42\x00"));
  EXPECT_TRUE(ticketOf(Json{{"callout", "#123456789012"}}).contains("\x1d\x42\x01#123456789012\x1d\x42\x00"));
  EXPECT_FALSE(ticketOf(Json{{"callout", "  "}}).contains("\x1d\x42\x01"));
}

TEST(HubTicket, GuestLineOnlyForARealName) {
  for (const char* order : {R"({"guest": {"name": "Guest"}})", R"({"customerName": " "})", R"({})"})
    EXPECT_FALSE(ticketOf(Json::parse(order)).contains("\x1b\x61\x01\x1b\x45\x01G")) << order;
  EXPECT_TRUE(ticketOf(Json{{"customerName", "Sam"}}).contains("\x1b\x61\x01\x1b\x45\x01Sam\n\x1b\x45\x00"));
}

TEST(HubTicket, TheOrderType) {
  // Delivery wins over the eat-in flag, and a table order counts as eating in whatever its table
  // number says. The flag must be a real boolean, so "yes" does not count, while words in the
  // order's comment can. Upper and lower case make no difference to the type.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"orderType": "Delivery", "eatIn": true})", "DELIVERY"},
      {R"({"comment": "please eat in here"})", "EAT IN"},
      {R"({"eatIn": true})", "EAT IN"},
      {R"({"eatIn": "yes"})", "TAKEAWAY"},
      {R"({})", "TAKEAWAY"},
      // Rounds rung at a table carry no eat-in flag of their own.
      {R"({"orderType": "table", "tableNumber": "5"})", "EAT IN"},
      {R"({"orderType": "Table", "tableNumber": "Counter"})", "EAT IN"},
      {R"({"orderType": "table"})", "EAT IN"},
      {R"({"orderType": "delivery", "eatIn": true})", "DELIVERY"},
  };
  // The size command in front and the line end behind tie the match to the large order type line,
  // not to the same words elsewhere.
  for (auto [order, word] : cases)
    EXPECT_TRUE(ticketOf(Json::parse(order)).contains(QByteArray("\x1d\x21\x22") + word + "\n")) << order;
}

TEST(HubTicket, ItemRowsOfTheRules) {
  const QByteArray t = ticketOf(kBusyOrder);
  const QByteArray v = "\xb3";
  // Pads the text to 46 columns between two frame bytes, 48 in all. "2 x Chicken wrap (Meal)" has
  // 23 characters and gets 23 blanks.
  auto row = [&](const QByteArray& text) { return v + text + QByteArray(46 - text.size(), ' ') + v; };
  EXPECT_TRUE(t.contains(row("2 x Chicken wrap (Meal)")));  // custom wrap named by its filling
  EXPECT_FALSE(t.contains("WRAP FILLING"));
  EXPECT_TRUE(t.contains(row("  ! ALLERGY: P2 GLUTEN")));
  // The marker comes from the "Max cheese" extra, whose own wording must then not be printed, as
  // checked below.
  EXPECT_TRUE(t.contains(row("  ** MAX **")));
  EXPECT_TRUE(t.contains(row("  ** NO CHILLI **")));
  EXPECT_TRUE(t.contains(row("  ** NO ONION **")));
  EXPECT_TRUE(t.contains(row("    1x Chips")));  // "+ Drink" dropped in the meal group
  EXPECT_TRUE(t.contains(row("  NO TOMATO")));
  EXPECT_TRUE(t.contains(row("  \"well done\"")));
  EXPECT_FALSE(t.contains("Max cheese"));
  // BREAD, SAUCE, DRINK in that order.
  const auto bread = t.indexOf("  BREAD"), sauce = t.indexOf("  SAUCE "), drink = t.indexOf("  DRINK");
  // indexOf gives -1 for a missing heading, so bread > 0 together with the chain also proves that
  // all three are there.
  EXPECT_TRUE(bread > 0 && bread < sauce && sauce < drink);
}

TEST(HubTicket, GroupsWithATicketOrderComeFirstAndMaxGroupsGo) {
  // The groups are listed out of order on purpose. Sides would come late by its heading, but its
  // ticketOrder puts it before the bread.
  const Json item = {{"name", "Doner"},
                     {"selectedOptions", Json::array({{{"groupName", "Drink"}, {"value", "Water"}},
                                                      {{"groupName", "Sauces"}, {"value", "Mint"}},
                                                      {{"groupName", "Choose bread"}, {"value", "Pitta"}},
                                                      {{"groupName", "Sides"}, {"value", "Rice"}, {"ticketOrder", 5}},
                                                      {{"groupName", "max"}, {"value", "Yes"}},
                                                      {{"groupName", "Meat"}, {"value", "Extra large doner"}},
                                                      {{"groupName", "Bread"}, {"value", "No bread"}}})}};
  const QByteArray t = itemsSection(Json::array({item}));
  const auto sides = t.indexOf("  SIDES"), bread = t.indexOf("  BREAD"), sauce = t.indexOf("  SAUCE"),
             drink = t.indexOf("  DRINK");
  EXPECT_TRUE(sides > 0 && sides < bread && bread < sauce && sauce < drink);
  // The item has both a "max" group and an extra large meat, yet the marker must appear once.
  EXPECT_EQ(t.count("** MAX **"), 1);
  EXPECT_FALSE(t.contains("MEAT"));
  EXPECT_FALSE(t.contains("NO BREAD"));  // a refused bread is not printed
}

TEST(HubTicket, LongTitlesWrapWithFiveSpacesAndLongWordsAreCutAtTheEdge) {
  const QByteArray t = itemsSection(
      Json::array({{{"name", "Large mixed grill platter with extra garlic bread and salad"}, {"quantity", 1}}}));
  // The first row holds 40 characters, and " garlic" would make 47, one more than the 46 inside
  // the frame. The literal is split after \xb3 because the compiler would otherwise take the
  // following 1 as part of the hex escape.
  EXPECT_TRUE(
      t.contains("\xb3"
                 "1 x Large mixed grill platter with extra      \xb3"));
  EXPECT_TRUE(t.contains("\xb3     garlic bread and salad"));
  const QByteArray word = itemsSection(Json::array({{{"name", std::string(60, 'w')}, {"quantity", 1}}}));
  EXPECT_TRUE(
      word.contains("\xb3"
                    "1 x" +
                    QByteArray(43, ' ') + "\xb3"));
  // The title's five-space indent and 41 letters fill the 46 columns exactly. The long word did
  // not fit beside "1 x", which therefore stands alone on its row.
  EXPECT_TRUE(word.contains("\xb3     " + QByteArray(41, 'w') + "\xb3"));
}

// Accented letters are written in the printer's code page; control characters from order text never reach the
// printer; other characters print readably.
TEST(HubTicket, TextIsCleanedAndWrittenInCodePage437) {
  const Json order = Json::parse(R"({"customerName": "Ren\u00e9e\u001b@\u001dV\u0000", "items": [
      {"name": "Caf\u00e9 \u20ac2 \u201cspecial\u201d\u2026 \u4e2d", "comment": "line one\nline two\ttab\u0007"}]})");
  const QByteArray t = ticketOf(order, "Kebab Co",
                                "Till\x1b"
                                "1");
  EXPECT_TRUE(
      t.contains("Ren\x82"
                 "e@V\n"));                                      // é is 0x82, ESC and GS are gone
  EXPECT_TRUE(t.contains("1 x Caf\x82 EUR2 \"special\"... ."));  // euro, quotes, ellipsis, a CJK letter
  EXPECT_TRUE(t.contains("  \"line one line two tab\""));        // line breaks and tabs as blanks
  EXPECT_TRUE(t.contains("Till1\n"));
  // 0xE9 is é in Latin-1, so finding it would mean the text was not converted to code page 437.
  EXPECT_FALSE(t.contains('\xe9'));
  // Every ESC and GS in the ticket is one of the ticket's own commands.
  QByteArray stripped = t;
  // Removing the command heads leaves only an ESC or GS that came from the order's text. A command
  // newly used by the ticket must be added here, or the checks below fail.
  for (const char* cmd : {"\x1b\x40", "\x1c\x2e", "\x1b\x4d", "\x1b\x74", "\x1b\x61", "\x1b\x45", "\x1d\x21",
                          "\x1d\x42", "\x1b\x33", "\x1b\x32", "\x1b\x64", "\x1d\x56"})
    stripped.replace(cmd, "");
  EXPECT_FALSE(stripped.contains('\x1b'));
  EXPECT_FALSE(stripped.contains('\x1d'));
  EXPECT_FALSE(stripped.contains('\x07'));
  // A letter the code page lacks falls back to its plain form, or to a dot when it has none. Those
  // it has, as in the next line, stay as they are.
  EXPECT_EQ(printable(QStringLiteral("ã Ø ş ő")), QStringLiteral("a . s o"));
  EXPECT_EQ(printable(QStringLiteral("ñ ü ß")), QStringLiteral("ñ ü ß"));
}

TEST(HubTicket, RulesOfTheSmallHelpers) {
  EXPECT_EQ(heading(" choose your bread "), "BREAD");
  EXPECT_EQ(heading("Salad selection"), "SALAD");
  EXPECT_EQ(heading("extra filling"), "EXTRA");
  EXPECT_EQ(heading("Sauces"), "SAUCE");
  // Ranks are checked as exact numbers, so inserting a section into the ranking means changing
  // these too.
  EXPECT_EQ(sectionRank("DIP SAUCE"), 6);
  EXPECT_EQ(sectionRank("SIDES"), 8);
  // The answer is the group whose choice names the item. Case and extra blanks are ignored, but
  // "Customer" must not pass for "Custom".
  EXPECT_EQ(namedByFilling(" Custom  Wrap "), QString("wrap filling"));
  EXPECT_FALSE(namedByFilling("Customer wrap"));
  // "  one two" is exactly 9 wide and still fits. The next line is indented two more than the
  // first, which again makes 9.
  EXPECT_EQ(wrapText("  one two three", 9), QStringList({"  one two", "    three"}));
  EXPECT_TRUE(wrapText("   ", 10).isEmpty());
}

TEST(HubTicket, AnItemWhoseQuantityIsNotANumberStopsTheTicket) {
  // A missing quantity prints as 1, as in the café item above, but one of the wrong type throws
  // instead of being guessed at.
  EXPECT_THROW(itemsSection(Json::array({{{"name", "x"}, {"quantity", "two"}}})), JsonError);
  EXPECT_THROW(itemsSection(Json::array({{{"name", "x"}, {"options", "cheese"}}})), JsonError);
}

// ---- sends -------------------------------------------------------------------------------------------------------

class HubPrinting : public ::testing::Test {
 protected:
  // Waits for the whole send to end, so a test can read both the results and the logged lines
  // right after it.
  std::vector<PrintResult> print(const Json& order, std::vector<StationPrinter> printers) {
    return await(printOrder(
        order, "Kebab Co", [this](const QString& l) { lines << l; }, std::move(printers), "Till 1", kNow, 1000));
  }
  StationPrinter at(FakeTcpPrinter& p, QSet<QString> stations = {}) {
    return StationPrinter{p.host(), p.port(), stations};
  }
  // Gathers over all print calls of one test; googletest builds a new fixture for each test.
  QStringList lines;
};

TEST_F(HubPrinting, TheKitchenPrinterGetsTheTicketABarPrinterDoesNot) {
  FakeTcpPrinter bar, kitchen;
  const Json order = {{"items", Json::array({{{"name", "Chips"}}})}, {"callout", "101"}};
  const auto results = print(order, {at(bar, {"bar"}), at(kitchen, {"kitchen"})});
  // Printers that were passed over have no entry in the results, so the bar printer is missing
  // here rather than marked as failed.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].ok);
  // The fake printer may finish reading after the sender is done, so its job is looked at only
  // after this wait.
  ASSERT_TRUE(kitchen.waitForFinished(1));
  EXPECT_EQ(kitchen.jobs().value(0), ticketOf(order));
  EXPECT_TRUE(bar.connections().isEmpty());
  EXPECT_EQ(lines, QStringList({"print: kitchen -> 127.0.0.1 sent"}));
}

TEST_F(HubPrinting, WhenNoPrinterServesTheKitchenEveryPrinterGetsIt) {
  FakeTcpPrinter a, b;
  // Both printers serve only the bar. The ticket goes to both rather than being lost.
  const auto results = print(Json{{"items", Json::array({{{"name", "Chips"}}})}}, {at(a, {"bar"}), at(b, {"bar"})});
  EXPECT_EQ(results.size(), 2u);
  EXPECT_TRUE(a.waitForFinished(1));
  EXPECT_TRUE(b.waitForFinished(1));
}

TEST_F(HubPrinting, APrinterThatCannotBeReachedIsLoggedAndTheNextStillPrints) {
  FakeTcpPrinter good;
  const HeldPort closed;  // nothing answers on it
  const auto results = print(Json{{"items", Json::array({{{"name", "Chips"}}})}},
                             {StationPrinter{"127.0.0.1", closed.port(), {}}, at(good)});
  ASSERT_EQ(results.size(), 2u);
  // Results keep the order in which the printers were given, so the unreachable one is first.
  EXPECT_FALSE(results[0].ok);
  EXPECT_TRUE(results[0].error.has_value());
  EXPECT_TRUE(results[1].ok);
  EXPECT_TRUE(lines.value(0).startsWith("print: kitchen -> 127.0.0.1 FAILED "));
}

TEST_F(HubPrinting, NothingToPrintIsLogged) {
  FakeTcpPrinter p;
  EXPECT_TRUE(print(Json{{"items", Json::array()}}, {at(p)}).empty());
  EXPECT_TRUE(print(Json{{"items", Json::array({{{"name", "x"}}})}}, {}).empty());
  // Either count at zero is enough to stop the send, and the line gives both so the log tells
  // which was missing.
  EXPECT_EQ(lines, QStringList({"print: nothing to print — 0 line(s), 1 printer(s)",
                                "print: nothing to print — 1 line(s), 0 printer(s)"}));
}

}  // namespace
