// The till settings' rules as tables: the network check, the room's rows and wording, the screens' order counts,
// the card lines, the kiosk hours, the PIN dialog's check, the answers' texts, and the floor editor's rooms, table
// order and runs of new tables.
#include "roles/terminal/settings/settings_rules.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace tavrin;
using namespace tavrin::settings_rules;

namespace {

// A pair counts as the same network only when both addresses have exactly four dotted parts and
// the first three are equal. The three-part and five-part rows fail although their first three
// parts match, two IPv6 addresses fail against each other, and two empty texts are not taken as
// equal.
TEST(SettingsRules, SameSubnetComparesTheFirstThreePartsOfFourPartAddresses) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"192.168.1.57", "192.168.1.20", true},
      {"192.168.2.57", "192.168.1.20", false},
      {"fe80::1", "192.168.1.20", false},
      {"fe80::1", "fe80::2", false},
      {"192.168.1.57", "till.local", false},
      {"192.168.1", "192.168.1.20", false},
      {"192.168.1.5.7", "192.168.1.20", false},
      {"", "", false},
  };
  // The pair is streamed so that a failing row names itself, and EXPECT lets the remaining rows
  // run.
  for (const auto& c : cases) EXPECT_EQ(sameSubnet(c.a, c.b), c.same) << c.a << " / " << c.b;
  EXPECT_EQ(sameNetworkRow("192.168.1.57", "192.168.1.20"), (ToneText{"Yes", Tone::good}));
  // An address that cannot be compared gets the same "No" row as one on another network.
  EXPECT_EQ(sameNetworkRow("::1", "192.168.1.20"), (ToneText{"No — check which wifi each is on", Tone::bad}));
}

TEST(SettingsRules, TheRoomsRowsAndWording) {
  EXPECT_EQ(runsTheRoom("hostWs"), "Yes — this is the hub");
  EXPECT_EQ(runsTheRoom("client"), "No");
  // An empty role reads like any role other than the hub's: "No".
  EXPECT_EQ(runsTheRoom(""), "No");
  EXPECT_EQ(lockedWording("online-lan"), "the internet, then the room");
  EXPECT_EQ(lockedWording("lan"), "the room only");
  // An unknown mode does not show its own name: it gets the wording that the room's section shows
  // for "lan-online".
  EXPECT_EQ(lockedWording("carrier pigeon"), "the room, then the internet");
  // ASSERT rather than EXPECT, because the next line indexes the fourth entry.
  ASSERT_EQ(feedModes().size(), 4);
  EXPECT_EQ(feedModes()[3].value, "online");

  // The first flag says whether the hub's feed is live, the second whether the chosen mode uses
  // the hub at all. That is why false with false is a plain "Not used" and not a bad "No".
  EXPECT_EQ(connectedRow(true, true), (ToneText{"Yes — live off the hub", Tone::good}));
  EXPECT_EQ(connectedRow(false, true), (ToneText{"No — using the internet", Tone::bad}));
  EXPECT_EQ(connectedRow(false, false), (ToneText{"Not used", Tone::plain}));

  const auto counts = ordersByDevice({"Bar Till", "Front", "Bar Till", "bar till  x"});
  // Names are matched with outer spaces and case set aside, so " bar till " finds both "Bar Till"
  // orders. The whole name must match: "bar till  x" is another device and is not counted.
  EXPECT_EQ(ordersOf(counts, " bar till "), 2);
  // A device with a blank name gets zero instead of being matched to something.
  EXPECT_EQ(ordersOf(counts, "   "), 0);
  EXPECT_EQ(ordersToday(0), "no orders yet");
  EXPECT_EQ(ordersToday(1), "1 order today");
  EXPECT_EQ(ordersToday(2), "2 orders today");
  // The separator appears only when both role and station are there, so neither half can leave a
  // dangling dot.
  EXPECT_EQ(screenLine("kitchen", ""), "kitchen");
  EXPECT_EQ(screenLine("kitchen", "grill"), "kitchen · grill");
  EXPECT_EQ(screenLine("", "grill"), "grill");
  EXPECT_EQ(roleIcon("status-board"), "board");
  EXPECT_EQ(roleIcon("waiter"), "device");
  EXPECT_EQ(orDash(""), "—");
  // Build 0 stands for no build number and gives an empty label, not "Build 0".
  EXPECT_EQ(buildLabel(0), "");
  EXPECT_EQ(buildLabel(5645), "Build 5645");
}

// The two lines are worked out from different inputs. With terminal T-9 but neither reader nor
// solin, the card row still says by hand, while the other line names machine T-9. With a reader
// and no terminal, the card row names the reader while the other line still asks for a key.
TEST(SettingsRules, CardLinesOfEachKindOfTill) {
  const struct {
    bool reader;
    bool solin;
    const char* provider;
    const char* terminal;
    const char* card;
    const char* solinLine;
  } cases[] = {
      {false, true, "zettle", "", "Recorded by hand — no terminal on this device",
       "Zettle, written down by hand on this device"},
      {false, true, "other", "", "Recorded by hand — no terminal on this device", "Your own machine, written down by hand"},
      {false, true, "dojo", "T-123", "Goes to the card reader (Dojo)", "Dojo: card payments go to machine T-123"},
      {false, true, "", "", "Recorded by hand — no terminal on this device",
       "Dojo: add your key and choose your card machine"},
      {true, false, "", "", "Goes to the card reader (Zettle)", "Dojo: add your key and choose your card machine"},
      {false, false, "", "T-9", "Recorded by hand — no terminal on this device", "Dojo: card payments go to machine T-9"},
  };
  for (const auto& c : cases) {
    // The provider is not passed to cardRow, so "zettle" and "other" give the same card row and
    // differ only in solinCardLine.
    EXPECT_EQ(cardRow(c.reader, c.solin, c.terminal), c.card) << c.provider << c.terminal;
    EXPECT_EQ(solinCardLine(c.provider, c.terminal), c.solinLine);
  }
  // The order is fixed: the warning first, then the card's line, then the backup's state. An empty
  // line is dropped, as the next check shows, so the list never holds a blank entry there.
  EXPECT_EQ(backupLines(true, "Check your card", "Backed up today").join('\n'),
            QString::fromUtf8(kBackupWarning) + "\nCheck your card\nBacked up today");
  EXPECT_EQ(backupLines(false, "", "Backed up today"), QStringList{"Backed up today"});
}

TEST(SettingsRules, KioskHoursWithAnHourFromTheOfficeAddedLast) {
  // Hour 23 is already offered, so it is not added twice. The list starts with -1 for "Never" and
  // runs through the evening past midnight, so 0 follows 23.
  EXPECT_EQ(kioskHourChoices(23), (QList<int>{-1, 18, 19, 20, 21, 22, 23, 0, 1, 2, 3}));
  // Hour 5 is not among the usual choices. It goes to the very end, so the places of the other
  // entries stay as they were.
  EXPECT_EQ(kioskHourChoices(5), (QList<int>{-1, 18, 19, 20, 21, 22, 23, 0, 1, 2, 3, 5}));
  EXPECT_EQ(kioskHourLabel(-1), "Never");
  EXPECT_EQ(kioskHourLabel(5), "05:00");
  EXPECT_EQ(kioskHourLabel(0), "00:00");
  EXPECT_EQ(kioskHourLabel(18), "18:00");
  EXPECT_EQ(customiseLine(0), "Hide the keys and tabs this till never uses. Everything is shown.");
  EXPECT_EQ(customiseLine(3), "3 hidden on this till. Tap to change.");
}

// A form is complete when all three entries are digits of the asked length and the repeat equals
// the new PIN. The mismatch check is separate: a last digit of 9 against 8 differs, but an empty
// repeat does not, so nobody is told of a mismatch before typing the repeat.
TEST(SettingsRules, ThePinDialogAsksForTheRightDigitsAndAnEqualRepeat) {
  const struct {
    const char* current;
    const char* next;
    const char* repeat;
    int digits;
    bool complete;
    bool differ;
  } cases[] = {
      {"1234", "5678", "5678", 4, true, false},
      {"123", "5678", "5678", 4, false, false},
      {"1234", "5678", "5679", 4, false, true},
      {"1234", "5678", "", 4, false, false},
      {"123456", "654321", "654321", 6, true, false},
      {"1234", "5678", "5678", 6, false, false},
      {"12a4", "5678", "5678", 4, false, false},
      {"1234", "56789", "56789", 4, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pinFormComplete(c.current, c.next, c.repeat, c.digits), c.complete) << c.current << " " << c.next;
    // This check knows nothing of the length: the five-digit pair is incomplete for a four-digit
    // PIN, yet its two halves do not differ.
    EXPECT_EQ(pinsDiffer(c.next, c.repeat), c.differ) << c.next << " " << c.repeat;
  }
  // The owner role is shown as "manager", and a plain staff member gets the name alone.
  EXPECT_EQ(pinListEntry("Bo", "owner"), "Bo  ·  manager");
  EXPECT_EQ(pinListEntry("Cy", "staff"), "Cy");
}

TEST(SettingsRules, RefusalsPreferTheServersMessage) {
  EXPECT_EQ(pinRefusal(400, R"({"message":"Wrong PIN"})"), "Wrong PIN");
  // A message that is a number is still shown, turned into text.
  EXPECT_EQ(pinRefusal(400, R"({"message":12})"), "12");
  EXPECT_EQ(pinRefusal(500, "<html>oops</html>"), "That did not work (500).");
  // The body is valid JSON but an array, so there is no message to look up and the status wording
  // is used, as for HTML.
  EXPECT_EQ(pinRefusal(404, R"(["message"])"), "That did not work (404).");
  EXPECT_EQ(sensorKeyRefusal(403, R"({"message":"Not yours"})"), "Not yours");
  // An empty message counts as none; otherwise the notice would be blank.
  EXPECT_EQ(sensorKeyRefusal(403, R"({"message":""})"), "The key was not saved (403)");
  EXPECT_EQ(sensorKeyRefusal(502, "bad gateway"), "The key was not saved (502)");
  EXPECT_EQ(screenText("Exception: HTTP 500"), "HTTP 500");
}

// Copies the array's elements in order, so a table's place in the literal is the index that the
// room cards refer to.
std::vector<Json> tablesOf(const char* text) {
  std::vector<Json> out;
  for (const Json& t : Json::parse(text)) out.push_back(t);
  return out;
}

TEST(SettingsRules, RoomsAreTrimmedWithTheirCaseKeptAndTablesGoByWholeValue) {
  const auto tables = tablesOf(R"([
    {"_id":"a","tableNumber":"10","room":"Inside"},
    {"_id":"b","tableNumber":2,"room":"inside "},
    {"_id":"c","tableNumber":"1","room":"Inside"},
    {"_id":"d","tableNumber":"Bar","room":"Inside"},
    {"_id":"e","tableNumber":"7","room":"  "},
    {"_id":"f","tableNumber":"8"},
    {"_id":"g","tableNumber":"3","room":"Outdoor"},
    {"_id":"h","tableNumber":"4","room":"Bar"}
  ])");
  // The order is by character code, so capitals come before small letters and "inside" lands after
  // "Outdoor". Table e, with a blank room, and f, with none, add no name here.
  EXPECT_EQ(roomsOf(tables), (QStringList{"Bar", "Inside", "Outdoor", "inside"}));
  const auto cards = roomCards(tables);
  // Four named rooms plus one card for tables without a room; the checks below index up to the
  // fifth.
  ASSERT_EQ(cards.size(), 5u);
  EXPECT_EQ(cards[1].room, "Inside");
  // Rows are indices into the tables, not table numbers. Sorting by value puts "Bar" first as 0,
  // then 1, then 10, which are places 3, 2 and 0; a sort by index or by JSON order would give
  // another result.
  EXPECT_EQ(cards[1].rows, (std::vector<int>{3, 2, 0}));  // Bar (0), 1, 10
  EXPECT_EQ(cards[3].room, "inside");
  EXPECT_EQ(cards[4].room, "");
  // The card with the empty name comes last and gathers both the blank room and the absent one,
  // tables 7 and 8.
  EXPECT_EQ(cards[4].rows, (std::vector<int>{4, 5}));
  EXPECT_EQ(tableCount(1), "1 table");
  EXPECT_EQ(tableCount(3), "3 tables");
}

// Seats count only when they are a JSON number: "6" as text gives the default 4, 2.9 is cut to 2,
// and huge values are held between 0 and the largest int. The sorting value trims text, so " 7 "
// is 7, while "12A", 2.5 and digits too long for 64 bits become 0.
TEST(SettingsRules, TableNumbersAndSeatsOfAnyKind) {
  const struct {
    const char* table;
    const char* number;
    int seats;
    std::int64_t value;
  } cases[] = {
      {R"({"tableNumber":"12"})", "12", 4, 12},
      {R"({"tableNumber":12,"seats":6})", "12", 6, 12},
      {R"({"tableNumber":"12A","seats":"6"})", "12A", 4, 0},
      {R"({"tableNumber":2.5,"seats":2.9})", "2.5", 2, 0},
      {R"({"tableNumber":" 7 ","seats":1e300})", " 7 ", 2147483647, 7},
      {R"({"tableNumber":"99999999999999999999999","seats":-1e300})", "99999999999999999999999", 0, 0},
      {R"({"tableNumber":null,"seats":null})", "", 4, 0},
      {R"({"tableNumber":true,"seats":[4]})", "true", 4, 0},
      {R"({"tableNumber":1e300})", nullptr, 4, 9223372036854775807},
  };
  for (const auto& c : cases) {
    const Json t = Json::parse(c.table);
    // The row with table number 1e300 has no expected text, so only its seats and its value, held
    // at the 64-bit maximum, are checked.
    if (c.number) {
      EXPECT_EQ(tableNumberText(t), c.number) << c.table;
    }
    EXPECT_EQ(seatsOf(t), c.seats) << c.table;
    EXPECT_EQ(numberValue(t), c.value) << c.table;
  }
  EXPECT_EQ(chipText(Json::parse(R"({"tableNumber":"5"})")), "5  ·  4p");
}

// The limit is on the value, not on the length: thirty zeros before ten to the fifteenth still
// read, while one more than that value is refused. Zero is a valid result and differs from
// nullopt. Signs, points and inner spaces are refused; outer spaces are trimmed.
TEST(SettingsRules, AWholeNumberIsDigitsWithinTenToTheFifteenthLeadingZerosAside) {
  const struct {
    const char* typed;
    std::optional<std::int64_t> read;
  } cases[] = {
      {"0", 0},
      {" 42 ", 42},
      {"007", 7},
      {"00000000000000001", 1},
      {"0000000000000000000000000000001000000000000000", 1000000000000000},
      {"1000000000000000", 1000000000000000},
      {"1000000000000001", std::nullopt},
      {"10000000000000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"0000", 0},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"1.0", std::nullopt},
      {"1 2", std::nullopt},
      {"\u0661", std::nullopt},
  };
  // Decoding as UTF-8 hands over the last row as one digit of another script, which must be
  // refused although Unicode counts it as a digit.
  for (const auto& c : cases) EXPECT_EQ(readWhole(QString::fromUtf8(c.typed)), c.read) << c.typed;
}

TEST(SettingsRules, ARunLooksAtTwoHundredNumbersAtMostAndSkipsThoseOnThePlan) {
  QStringList plan;
  for (int i = 1; i <= 10; ++i) plan << QString::number(i);
  // The run looks at 8 to 14 and drops 8, 9 and 10, which the plan holds, leaving four.
  EXPECT_EQ(runNumbers("8", "14", plan), (QStringList{"11", "12", "13", "14"}));
  const QStringList big = runNumbers("1", "500", {});
  ASSERT_EQ(big.size(), 200);
  EXPECT_EQ(big.last(), "200");
  // The limit counts numbers looked at, not numbers added: 1 to 200 less the ten on the plan gives
  // 190, and the run does not go on to 210 to make up for them.
  EXPECT_EQ(runNumbers("1", "500", plan).size(), 190);
  EXPECT_EQ(runNumbers("20", "", {}), QStringList{"20"});
  // An end before the start gives nothing, unlike an empty end, which gives the start alone.
  EXPECT_EQ(runNumbers("20", "12", {}), QStringList{});
  // A start that cannot be read becomes 1.
  EXPECT_EQ(runNumbers("abc", "3", {}), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(runNumbers(" 4 ", "abc", {}), QStringList{"4"});
  // These numbers do not fit in 32 bits, so the run has to count in 64.
  EXPECT_EQ(runNumbers("1000000000000", "1000000000002", {}),
            (QStringList{"1000000000000", "1000000000001", "1000000000002"}));
  EXPECT_EQ(runNumbers("99999999999999999999", "3", {}), (QStringList{"1", "2", "3"}));
  // Neither text reads as a whole number, so the start becomes 1 and the end falls back to the
  // start: one table.
  EXPECT_EQ(runNumbers("-5", "-3", {}), QStringList{"1"});
  EXPECT_EQ(addedText(0), "Those numbers are already on the plan");
  EXPECT_EQ(addedText(1), "1 table added");
  EXPECT_EQ(addedText(4), "4 tables added");
}

TEST(SettingsRules, ThePeoplesLinesAndNewPasswords) {
  EXPECT_EQ(badgeOf("ada"), "A");
  EXPECT_EQ(badgeOf(""), "?");
  EXPECT_EQ(personLine("staff", true), "staff  ·  PIN set");
  EXPECT_EQ(personLine("manager", false), "manager  ·  still on the default PIN");
  // The flag picks both the wording and the PIN: true takes the first of the two, with six digits,
  // false the second, with four. Swapping the arguments would show the wrong one.
  EXPECT_EQ(addPersonLine(true, "907580", "8069"),
            "They sign in with a six-digit PIN. It starts as 907580 and they change it at the pad.");
  EXPECT_EQ(addPersonLine(false, "907580", "8069"),
            "They sign in with a four-digit PIN. It starts as 8069 and they change it at the pad.");
  // A set keeps equal passwords once, so a size of 50 at the end proves that none repeated.
  QSet<QString> made;
  for (int i = 0; i < 50; ++i) {
    const QString p = randomPassword();
    ASSERT_EQ(p.size(), 16);
    // isLetterOrNumber also accepts letters and digits of other scripts; the limit of 128 narrows
    // it to plain ASCII.
    for (QChar c : p) ASSERT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << p.toStdString();
    made.insert(p);
  }
  EXPECT_EQ(made.size(), 50);
}

}  // namespace
