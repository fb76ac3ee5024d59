// Reading the device profile into plain values: the reading rules, the branch's rules, the printers, the sensors,
// the slides, the hosts the cloud names, and the values of the wrong kind that must fail the whole profile.

#include "session/host_check.h"
#include "session/profile_reader.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::profile;

namespace {

// Parsing throws on malformed text too, and several EXPECT_THROW checks call this inside the
// guarded statement, so their literals must stay well-formed for the exception to come from the
// reader.
Json j(const char* text) { return Json::parse(text); }

// The words after "off" are picked in order: "everything" when there are no categories, else the
// scope text when there is one, else the categories joined by commas. Whole percentages print
// without decimals, while 12.5 keeps its fraction.
TEST(DiscountRule, CaptionSaysWhatTheRuleTakesOff) {
  EXPECT_EQ((DiscountRule{"Staff", 10, {}, {}}).label(), QStringLiteral("Staff · 10% off everything"));
  EXPECT_EQ((DiscountRule{"Happy hour", 12.5, {}, {"Drinks", "Desserts"}}).label(),
            QStringLiteral("Happy hour · 12.5% off Drinks, Desserts"));
  // With both a scope and categories set, the scope replaces the category list in the caption.
  EXPECT_EQ((DiscountRule{"Happy hour", 12.5, "hot drinks", {"Drinks", "Desserts"}}).label(),
            QStringLiteral("Happy hour · 12.5% off hot drinks"));
  // A scope without categories still means the whole bill.
  EXPECT_EQ((DiscountRule{"Loyal", 5, "hot drinks", {}}).label(), QStringLiteral("Loyal · 5% off everything"));
}

// An entry that is not an object, or whose percent is missing, zero or negative, is dropped
// without failing the rest. Of the six entries here only the first and the last survive, in their
// original order.
TEST(DiscountRules, EntriesThatAreNotRulesAreSkipped) {
  const auto rules = readDiscountRules(j(R"([
      {"name": "Staff", "percent": 10},
      "not a rule",
      {"name": "Free", "percent": 0},
      {"name": "Minus", "percent": -5},
      {"name": "No percent"},
      {"name": "Mixed", "percent": 7.5, "categories": ["Drinks", 4, true], "scope": "bar"}])"));
  // A fatal assertion, because the next two checks index into the list.
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0], (DiscountRule{"Staff", 10, {}, {}}));
  // Category entries that are not text are kept as their JSON text, so 4 becomes "4" and true
  // becomes "true".
  EXPECT_EQ(rules[1], (DiscountRule{"Mixed", 7.5, "bar", {"Drinks", "4", "true"}}));
  // A lone object where the list belongs reads as no rules; it is neither wrapped into a list nor
  // refused.
  EXPECT_TRUE(readDiscountRules(j(R"({"name": "Staff"})")).empty());
  // A percent of the wrong kind is not treated like a missing one: it throws, so a single such
  // entry costs the whole list.
  EXPECT_THROW(readDiscountRules(j(R"([{"name": "Staff", "percent": "10"}])")), JsonError);
  EXPECT_THROW(readDiscountRules(j(R"([{"name": "Staff", "percent": 10, "categories": "Drinks"}])")), JsonError);
}

TEST(BranchPolicy, ReadsRulesAndLeavesWhatIsNotThere) {
  const BranchPolicy p = readBranchPolicy(j(R"({"branch": {
      "serviceCharge": {"rate": 12.5, "services": ["dine-in"], "removable": false},
      "vat": {"registered": true, "rate": 5, "number": "GB123"},
      "tenders": ["cash", "dojo"], "services": ["dine-in", "collection"],
      "payBeforeKitchen": true, "tableService": false, "unpaidToKitchen": "yes",
      "loyaltyCard": true, "loyaltyJoinUrl": "https://j", "loyaltyCardName": "Stamps", "askFeedback": false}})"));
  // The optional blocks are asserted before they are dereferenced; a plain EXPECT would carry on
  // into an empty optional.
  ASSERT_TRUE(p.serviceCharge);
  EXPECT_EQ(p.serviceCharge->rate, 12.5);
  EXPECT_EQ(p.serviceCharge->services, QStringList{"dine-in"});
  EXPECT_FALSE(p.serviceCharge->removable);
  ASSERT_TRUE(p.vat);
  EXPECT_TRUE(p.vat->registered);
  EXPECT_EQ(p.vat->rate, 5);
  EXPECT_EQ(p.vat->number, QStringLiteral("GB123"));
  EXPECT_EQ(*p.tenders, (QStringList{"cash", "dojo"}));
  EXPECT_TRUE(p.payBeforeKitchen);
  EXPECT_FALSE(p.tableService);
  EXPECT_FALSE(p.unpaidToKitchen);  // true only for the literal true
  EXPECT_TRUE(p.loyaltyCard);
  EXPECT_FALSE(p.askFeedback);

  // A whole block of the wrong kind is read as absent and does not throw. That differs from a
  // wrong value inside a proper block, such as a text rate in serviceCharge, which fails the read.
  const BranchPolicy none = readBranchPolicy(j(R"({"branch": {"serviceCharge": 3, "vat": "x", "tenders": "cash"}})"));
  EXPECT_FALSE(none.serviceCharge);
  EXPECT_FALSE(none.vat);
  EXPECT_FALSE(none.tenders);
  EXPECT_FALSE(none.discountRules);
  // These two flags default to true when the key is missing, unlike unpaidToKitchen, which needs a
  // literal true.
  EXPECT_TRUE(none.tableService);
  EXPECT_TRUE(none.askFeedback);
  // A branch that is not an object reads like a branch with no keys.
  EXPECT_FALSE(readBranchPolicy(j(R"({"branch": 5})")).contact);
}

// The value is raw JSON spliced into a profile, which is why the text case carries its own escaped
// quotes.
struct HourCase {
  const char* value;
  std::optional<int> hour;
};

TEST(BranchPolicy, TradingDayStartHourIsHeldWithinTheDay) {
  const HourCase cases[] = {{"27", 23}, {"-3", 0}, {"5.9", 5}, {"\"6\"", std::nullopt}, {"null", std::nullopt}};
  for (const auto& c : cases) {
    // The literal stops right after the colon; the case value follows, and the two closing braces
    // end the branch and the profile.
    const auto p = readBranchPolicy(Json::parse(std::string(R"({"branch": {"tradingDayStartHour": )") + c.value + "}}"));
    EXPECT_EQ(p.tradingDayStartHour, c.hour) << c.value;
  }
}

// The mode must match exactly, so "ALWAYS" falls back to "ask". The hour is not clamped: an
// unusable value is replaced by 23, which is why -2 gives 23 and not 0. The value -1 is accepted
// as it stands, and a number with a fraction is taken only when it is whole, so 0.0 gives 0 but
// 7.5 gives 23.
TEST(BranchPolicy, KioskReceiptRule) {
  struct Case {
    const char* branch;
    const char* mode;
    int hour;
  } const cases[] = {
      {R"({"kioskReceipt": "always", "kioskReceiptFromHour": -1})", "always", -1},
      {R"({"kioskReceipt": "ALWAYS", "kioskReceiptFromHour": 24})", "ask", 23},
      {R"({"kioskReceipt": "never", "kioskReceiptFromHour": 7.5})", "ask", 23},
      {R"({"kioskReceiptFromHour": 9})", "ask", 9},
      {R"({"kioskReceiptFromHour": "9"})", "ask", 23},
      {R"({"kioskReceiptFromHour": -2})", "ask", 23},
      {R"({"kioskReceiptFromHour": 0.0})", "ask", 0},
      {R"("not an object")", "ask", 23},
  };
  for (const auto& c : cases) {
    // This reader takes the branch object itself, not the profile around it, so the case texts
    // have no "branch" key.
    const KioskReceipt k = kioskReceiptOf(Json::parse(c.branch));
    EXPECT_EQ(k.mode, QString::fromLatin1(c.mode)) << c.branch;
    EXPECT_EQ(k.fromHour, c.hour) << c.branch;
  }
  // The two smaller functions apply the same rules to values already read, with an empty optional
  // standing for a missing key.
  EXPECT_EQ(kioskReceiptModeOf(QStringLiteral("always")), QStringLiteral("always"));
  EXPECT_EQ(kioskReceiptModeOf(std::nullopt), QStringLiteral("ask"));
  EXPECT_EQ(kioskReceiptFromHourOf(-1), -1);
  EXPECT_EQ(kioskReceiptFromHourOf(24), 23);
  EXPECT_EQ(kioskReceiptFromHourOf(std::nullopt), 23);
}

// The first entry whose "integrated" or "local" is a literal true is used; the text "true" does
// not count, and a lone object is not a list. Dots default to 576, or 384 when "wide" is false.
// Dots of 150 are refused in favour of the default, while 832.7 is cut to 832. A density of 0 or
// 16 is left empty, but 9.9 becomes 9. The shift is clamped instead, so 5000 gives 1200 and -4
// gives 0.
TEST(OwnHead, TheFirstIntegratedOrLocalEntryGivesTheOwnRoll) {
  struct Case {
    const char* list;
    std::optional<OwnHead> head;
  } const cases[] = {
      {R"([{"integrated": true, "wide": false}])", OwnHead{384, std::nullopt, "auto", "", 0}},
      {R"([{"integrated": true, "dots": 150}])", OwnHead{576, std::nullopt, "auto", "", 0}},
      {R"([{"integrated": true, "dots": 832.7, "density": 9.9, "method": "bitmap", "template": "slim",
            "shift": 5000}])",
       OwnHead{832, 9, "bitmap", "slim", 1200}},
      {R"([{"integrated": true, "density": 0, "shift": -4}])", OwnHead{576, std::nullopt, "auto", "", 0}},
      {R"([{"integrated": true, "density": 16}])", OwnHead{576, std::nullopt, "auto", "", 0}},
      {R"([{"host": "10.0.0.9"}, {"local": true, "density": 3}])", OwnHead{576, 3, "auto", "", 0}},
      {R"([{"host": "10.0.0.9"}, {"integrated": "true"}])", std::nullopt},
      {R"({"integrated": true})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ownHeadOf(Json::parse(c.list)), c.head) << c.list;
}

// Numbers outside the limits are moved to the nearest one. Scan seconds run from 5 to 300, so 400
// gives 300 and 1 gives 5; a watch interval runs from 30 to 86400, so 5 gives 30 and 100000 gives
// 86400.
TEST(SensorTasks, WatchListIsCleanedAndHeldWithinItsLimits) {
  const SensorTasks t = sensorTasksOf(j(R"({"bleScan": false, "bleScanNow": true, "bleScanSeconds": 400,
      "bleWatch": [{"mac": "AA:BB:CC:DD:EE:FF", "label": "Fridge", "everySeconds": 5},
                   {"mac": "  ", "label": "blank"},
                   {"label": "no mac"},
                   "not an object",
                   {"mac": "11:22", "everySeconds": 100000}]})"));
  // The flag is optional, and an explicit false differs from a missing key: this comparison fails
  // on an empty optional, while the later check on a profile without the key expects exactly that.
  EXPECT_EQ(t.bleScan, false);
  EXPECT_TRUE(t.now);
  EXPECT_EQ(t.seconds, 300);
  ASSERT_TRUE(t.watch);
  ASSERT_EQ(t.watch->size(), 2u);
  // The address is stored in lower case without its colons. Entries with a blank or missing
  // address are dropped, as is anything that is not an object, so two of the five remain.
  EXPECT_EQ((*t.watch)[0], (BleWatch{"aabbccddeeff", "Fridge", 30}));
  EXPECT_EQ((*t.watch)[1], (BleWatch{"1122", "", 86400}));

  const SensorTasks none = sensorTasksOf(j(R"({"bleScanSeconds": 1, "bleWatch": "x"})"));
  EXPECT_FALSE(none.bleScan);
  EXPECT_EQ(none.seconds, 5);
  // A watch list of the wrong kind leaves the optional empty, which is not the same as a list with
  // no entries.
  EXPECT_FALSE(none.watch);
}

// Only "item" gives an item slide; another kind, or none, becomes an image slide if it has a URL.
// An item without an id, an image with a blank URL and a bare number are dropped, which leaves
// three of six.
TEST(Slides, CleanedIntoItemAndImageSlides) {
  const auto slides = slidesOf(j(R"({"slides": [
      {"kind": "item", "itemId": " i-1 ", "seconds": 6.7},
      {"kind": "video", "url": "https://x/a.png"},
      {"url": "https://x/b.png"},
      {"kind": "item"},
      {"kind": "image", "url": "   "},
      7]})"));
  ASSERT_EQ(slides.size(), 3u);
  // The id is trimmed and the seconds lose their fraction, so 6.7 becomes 6.
  EXPECT_EQ(slides[0], (SignageSlide{"item", "i-1", "", 6}));
  EXPECT_EQ(slides[1], (SignageSlide{"image", "", "https://x/a.png", std::nullopt}));
  EXPECT_EQ(slides[2].url, QStringLiteral("https://x/b.png"));
  // Writing a slide back leaves out the empty URL, so the output holds only the keys the slide
  // uses.
  EXPECT_EQ(slides[0].toJson(), j(R"({"kind": "item", "itemId": "i-1", "seconds": 6})"));
  // Seconds given as text throw even though the slide is otherwise usable, whereas a "slides"
  // value that is not a list just means no slides.
  EXPECT_THROW(slidesOf(j(R"({"slides": [{"url": "u", "seconds": "6"}]})")), JsonError);
  EXPECT_TRUE(slidesOf(j(R"({"slides": "none"})")).empty());
}

TEST(StandAlone, MobileTillNeverJoinsTheShopHub) {
  Json p = j(R"({"device": {"role": "mobile-till", "isBranchMaster": true, "isStandbyMaster": true,
                             "realtime": "hostWs", "terminalId": "cloud-terminal"},
                  "branch": {"orderingNetwork": "lanOnly", "syncMode": "offline", "cloudSync": "daily"},
                  "hub": {"host": "10.0.0.2"}, "master": {"host": "10.0.0.3", "port": 8787},
                  "standby": {"host": "10.0.0.4", "port": 8787}})");
  // The profile is edited in place, and the terminal id passed in replaces the one the cloud sent.
  standAlone(p, QStringLiteral("my-terminal"));
  // Comparing the whole document also proves that no other key was added, lost or altered.
  EXPECT_EQ(p, j(R"({"device": {"role": "mobile-till", "isBranchMaster": false, "isStandbyMaster": false,
                                 "realtime": "timer", "terminalId": "my-terminal"},
                      "branch": {"orderingNetwork": "lanFirst", "syncMode": "hybrid", "cloudSync": "instant"},
                      "hub": null, "master": null, "standby": null})"));

  // A profile that names no hub gets the keys added, and the device's own settings stay in place.
  Json bare = j(R"({"device": {"role": "mobile-till", "terminalId": "x"}, "branch": {"name": "B"}})");
  standAlone(bare, QStringLiteral("mine"));
  EXPECT_EQ(bare["device"]["terminalId"], "mine");
  EXPECT_EQ(bare["branch"]["cloudSync"], "instant");
  // Indexing a non-const Json with a missing key inserts a null, so the null check alone would
  // pass even if the key had never been added.
  EXPECT_TRUE(bare.contains("hub") && bare["hub"].is_null());

  Json till = j(R"({"device": {"role": "pos", "realtime": "hostWs"}, "hub": {"host": "10.0.0.2"}})");
  // A copy is kept because the call edits its argument. For the "pos" role nothing may change, not
  // even realtime or the hub.
  const Json before = till;
  standAlone(till, QStringLiteral("my-terminal"));
  EXPECT_EQ(till, before);
}

TEST(FullProfile, DefaultsWhenKeysAreMissing) {
  const FullProfile f = readFull(j(R"({})"));
  EXPECT_FALSE(f.hasDevice);
  EXPECT_EQ(f.currency, QStringLiteral("GBP"));
  EXPECT_EQ(f.prints, QStringLiteral("kitchen"));
  EXPECT_EQ(f.invoice, QStringLiteral("auto"));
  EXPECT_EQ(f.update, QStringLiteral("approve"));
  EXPECT_EQ(f.realtime, QStringLiteral("client"));
  // A missing role is held as the text "null", not as an empty string.
  EXPECT_EQ(f.roleAsArrived, QStringLiteral("null"));
  EXPECT_EQ(f.syncMode, QStringLiteral("hybrid"));
  EXPECT_EQ(f.syncIntervalMinutes, 15);
  EXPECT_EQ(f.cloudSync, QStringLiteral("instant"));
  EXPECT_EQ(f.orderingNetwork, QStringLiteral("lanFirst"));
  // Without a build the full reader gives 0, while the refresh reader leaves an empty optional.
  EXPECT_EQ(f.build, 0);
  EXPECT_FALSE(f.branding);
}

// A value of the wrong kind where a number or a text is required fails the whole profile.
TEST(FullProfile, WrongKindsFailTheWholeProfile) {
  // Each text has one value of the wrong kind, several of them deep inside lists, to show that the
  // nested readers pass their exception on to the caller.
  const char* bad[] = {
      R"({"branch": {"currency": 5}})",
      R"({"branch": {"subdomain": ["a"]}})",
      R"({"branch": {"syncIntervalMinutes": "15"}})",
      R"({"build": "412"})",
      R"({"master": {"host": "10.0.0.3", "port": "8787"}})",
      R"({"branch": {"serviceCharge": {"rate": "12.5"}}})",
      R"({"branch": {"serviceCharge": {"services": "dine-in"}}})",
      R"({"branch": {"vat": {"rate": "20"}}})",
      R"({"branch": {"discountRules": [{"percent": "10"}]}})",
      R"({"device": {"bleScanSeconds": "30"}})",
      R"({"device": {"bleWatch": [{"mac": "aa", "everySeconds": "60"}]}})",
      R"([1, 2])",
  };
  for (const char* text : bad) EXPECT_THROW(readFull(Json::parse(text)), JsonError) << text;
  // Not every wrong kind is fatal: tabs, station and the hub's port are tolerated, although the
  // same mistake in the master's port throws.
  EXPECT_NO_THROW(readFull(j(R"({"device": {"tabs": "home", "station": 5}, "hub": {"port": "x"}})")));
}

// The refresh has its own reader and must be as strict as the full one for the values it takes. A
// boolean interval is refused too, not read as 1.
TEST(RefreshProfile, WrongKindsFailTheWholeProfile) {
  const char* bad[] = {
      R"({"device": {"board": {"imageX": "0.5"}}})",
      R"({"device": {"signage": {"dwellSeconds": "8"}}})",
      R"({"device": {"signage": {"slides": [{"url": "u", "seconds": "x"}]}}})",
      R"({"branch": {"syncIntervalMinutes": true}})",
      R"({"standby": {"host": "h", "port": "1"}})",
      R"("profile")",
  };
  for (const char* text : bad) EXPECT_THROW(readRefresh(Json::parse(text)), JsonError) << text;
  // "build" is taken only when it is a number; anything else is ignored by the refresh.
  EXPECT_FALSE(readRefresh(j(R"({"build": "412"})")).build);
}

// Without brackets the port follows the last colon, so "fe80::1:8787" gives fe80::1 and 8787. A
// text with no port, or with a host that is not plain, gives an empty address. A port that is not
// a number keeps the host and gives port 0.
TEST(PeerAddress, StoredFormSplitsIntoHostAndPort) {
  struct Case {
    const char* text;
    const char* host;
    int port;
  } const cases[] = {
      {"10.0.0.5:8787", "10.0.0.5", 8787}, {"10.0.0.5", "", 0},          {"a:b:c", "", 0},
      {"10.0.0.5:x", "10.0.0.5", 0},       {"", "", 0},                  {"till-2.local:9000", "till-2.local", 9000},
      {"evil/x?:8787", "", 0},             {"[fe80::1]:8787", "fe80::1", 8787},
      {"fe80::1:8787", "fe80::1", 8787},   {"[fe80::1%eth0]:8787", "", 0},
  };
  for (const auto& c : cases) {
    const PeerAddress a = peerFromStored(QString::fromLatin1(c.text));
    EXPECT_EQ(a.host, QString::fromLatin1(c.host)) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
  }
  EXPECT_EQ(peerOf(j(R"({"host": "10.0.0.3", "port": 8787})")).stored(), QStringLiteral("10.0.0.3:8787"));
  // IPv6 is stored in brackets and reads back as it was.
  const PeerAddress v6 = peerOf(j(R"({"host": "fe80::1", "port": 8787})"));
  EXPECT_EQ(v6.stored(), QStringLiteral("[fe80::1]:8787"));
  EXPECT_EQ(peerFromStored(v6.stored()), v6);
  // Without a host nothing is stored, even though a port was given.
  EXPECT_EQ(peerOf(j(R"({"host": "", "port": 8787})")).stored(), QString());
  // A host carrying a path is refused as a whole: the port is dropped with it and the result
  // equals a default address.
  EXPECT_EQ(peerOf(j(R"({"host": "10.0.0.3/admin#", "port": 8787})")), PeerAddress{});
}

TEST(PlainHost, OnlyHostNamesAndAddressesAreTaken) {
  struct Case {
    const char* text;
    const char* host;  // nullptr: refused
  } const cases[] = {
      {"192.168.1.20", "192.168.1.20"},
      {" hub.local ", "hub.local"},
      {"till_2", "till_2"},
      {"fe80::1", "fe80::1"},
      {"[::1]", "::1"},
      {"", nullptr},
      {"hub.local/api", nullptr},
      {"hub.local:8790", nullptr},
      {"user@hub.local", nullptr},
      {"hub.local?x=1", nullptr},
      {"hub.local#frag", nullptr},
      {"http://hub.local", nullptr},
      {"hub local", nullptr},
      {"-hub.local", nullptr},
      {"hub..local", nullptr},
      {"999.1.1.1", nullptr},
      {"10.0.0", nullptr},
      {"fe80::1%eth0", nullptr},
      {"hub%2flocal", nullptr},
  };
  for (const auto& c : cases) {
    const auto host = plainHost(QString::fromLatin1(c.text));
    // The refusals need their own branch, because fromLatin1 turns a null pointer into an empty
    // string, and that would be compared as if it were an accepted host.
    if (c.host)
      EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.text;
    else
      EXPECT_FALSE(host) << c.text;
  }
  // The brackets that plainHost removes are put back where the host goes into an address, since a
  // port could not be told from the IPv6 digits without them.
  EXPECT_EQ(hostInAddress(QStringLiteral("::1")), QStringLiteral("[::1]"));
}

}  // namespace
