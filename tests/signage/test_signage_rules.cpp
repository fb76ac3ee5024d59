// Signage's rules as tables: the held call, the advert slides and their times, the held call's picture, and what a
// bootstrap and a board answer give.

#include "roles/signage/signage_rules.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::signage_rules;

namespace {

// Leaves "image" and "isFeatured" out entirely unless asked for, so a dish without a picture has
// no such key, while item("d", " ") carries a blank one; the tables test both.
Json item(const std::string& id, const std::string& image = {}, bool featured = false) {
  Json m{{"_id", id}, {"name", "Dish " + id}, {"price", 5}};
  if (!image.empty()) m["image"] = image;
  if (featured) m["isFeatured"] = true;
  return m;
}

// Goes through the real reader, so the tables cover reading and choosing together. A dish that
// readBootstrap refuses would throw here.
std::vector<MenuItem> menu(const Json& items) {
  return readBootstrap(Json{{"menu", {{"items", items}}}}).items;
}

// Without seconds the slide has no time of its own, and dwellFor falls back to the default.
SignageSlide imageSlide(const QString& url, std::optional<int> seconds = std::nullopt) {
  return SignageSlide{QStringLiteral("image"), {}, url, seconds};
}
SignageSlide itemSlide(const QString& id, std::optional<int> seconds = std::nullopt) {
  return SignageSlide{QStringLiteral("item"), id, {}, seconds};
}

// Reduces the slides to their addresses, so that one comparison checks both the choice and the
// order.
QStringList urlsOf(const std::vector<AdvertSlide>& slides) {
  QStringList out;
  for (const AdvertSlide& s : slides) out << s.url;
  return out;
}

TEST(SignageRules, EachSlideStaysForItsOwnTimeWithinTwoToAHundredAndTwentySeconds) {
  const std::vector<SignageSlide> slides{imageSlide("a", 1), imageSlide("b", 600), imageSlide("c"),
                                         imageSlide("d", 30)};
  // Slide 0 asks for 1 second and gets 2; slide 1 asks for 600 and gets 120. Slide 2 has no time,
  // so the default counts, and that is held to the same limits: 1 becomes 2 and 500 becomes 120.
  // The indexes -1 and 9 lie outside the list and give the default instead of failing.
  struct Case {
    int index;
    int defaultSeconds;
    int dwell;
  } cases[] = {{0, 8, 2}, {1, 8, 120}, {2, 8, 8}, {3, 8, 30}, {2, 1, 2}, {2, 500, 120}, {-1, 8, 8}, {9, 8, 8}};
  for (const Case& c : cases)
    EXPECT_EQ(dwellFor(slides, c.index, c.defaultSeconds), c.dwell) << c.index << " " << c.defaultSeconds;
}

TEST(SignageRules, AdvertSlidesComeFromTheSettingsThenTheMenuThenTheBrand) {
  Brand brand;
  // The list is trimmed, its blank entry dropped and its second "h1" skipped; the single hero "h2"
  // is already there. What remains is h1, h2.
  brand.heroImages = {QStringLiteral(" h1 "), QStringLiteral("h2"), QStringLiteral(""), QStringLiteral("h1")};
  brand.heroImage = QStringLiteral("h2");
  Json twenty = Json::array();
  for (int i = 0; i < 20; ++i) twenty.push_back(item("f" + std::to_string(i), "p" + std::to_string(i), true));
  // The featured dish "b" stands behind "a" here but comes first among the slides. "c" has no
  // picture and "d" only a blank one, so neither gives a slide.
  Json featuredLast = Json::array({item("a", "pa"), item("b", "pb", true), item("c"), item("d", " ")});
  Json inactive = Json::array({item("off", "poff"), item("on", "pon")});
  inactive[0]["isActive"] = false;
  inactive.push_back(item("gone", "pgone"));
  // Index 2 is the dish "gone", which is there only because it was pushed on the line before.
  inactive[2]["branchDisabled"] = true;

  // The sources do not mix: as soon as one gives a picture, the later ones add nothing. In the
  // first case the blank address is skipped and "pa" from the menu does not follow "s1" and "pb".
  struct Case {
    const char* name;
    std::vector<SignageSlide> settings;
    Json items;
    QStringList urls;
  } cases[] = {
      {"configured pictures and dishes, in order", {imageSlide(" s1 "), itemSlide("b"), imageSlide("")},
       featuredLast, {"s1", "pb"}},
      {"configured dishes all missing or without a picture: the menu's pictures",
       {itemSlide("zz"), itemSlide("c"), itemSlide("d")}, featuredLast, {"pb", "pa"}},
      {"twenty featured dishes: the first twelve", {}, twenty,
       {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10", "p11"}},
      {"a dish off sale or disabled here is never a slide", {itemSlide("off")}, inactive, {"pon"}},
      {"no pictures: the heroes then the single hero, no repeats", {}, Json::array({item("x")}), {"h1", "h2"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(urlsOf(advertSlides(c.settings, menu(c.items), brand, 8)), c.urls) << c.name;

  EXPECT_TRUE(advertSlides({}, {}, Brand{}, 8).empty());
  // Both limits again, now through advertSlides: the picture's own 1 second becomes 2, and the
  // dish, which has no time, takes the default of 600 cut to 120.
  const auto slides = advertSlides({imageSlide("s", 1), itemSlide("b")}, menu(featuredLast), brand, 600);
  ASSERT_EQ(slides.size(), 2u);
  EXPECT_EQ(slides[0].dwellSeconds, 2);
  EXPECT_EQ(slides[1].dwellSeconds, 120);
  // The key joins address and dish id with a bar, so a picture that belongs to no dish ends in the
  // bar.
  EXPECT_EQ(slides[0].key(), QStringLiteral("s|"));
  EXPECT_EQ(slides[1].key(), QStringLiteral("pb|b"));
}

TEST(SignageRules, TheHeldCallShowsTheFirstOfItsDishesWithAPicture) {
  // "a" comes first in the call but has no picture, so the choice moves on to "b", whose address
  // is trimmed to "pb". "off" has a picture but is inactive.
  Json items = Json::array({item("a"), item("b", " pb "), item("c", "pc"), item("off", "poff")});
  items[3]["isActive"] = false;
  const std::vector<MenuItem> m = menu(items);
  struct Case {
    const char* name;
    std::optional<HeldCall> call;
    QString image;
    QString item;
  } cases[] = {
      {"no call", std::nullopt, "", ""},
      {"only the second has a picture", HeldCall{"CROW-1", "ready", true, {}, {"a", "b", "c"}}, "pb", "b"},
      {"an inactive dish is not its picture", HeldCall{"CROW-1", "ready", true, {}, {"off", "", "zz"}}, "", ""},
  };
  for (const Case& c : cases) {
    const HeldPicture p = heldPicture(c.call, m);
    EXPECT_EQ(p.image, c.image) << c.name;
    // Without a usable picture there is no item to point to, so the test compares an empty id
    // instead.
    EXPECT_EQ(p.item ? p.item->id : QString(), c.item) << c.name;
  }
}

// The signature joins order number and status, and the call number is what follows the last dash:
// "CROW-B-42" gives "42", while 17 has no dash and stays "17". Without an order number both are
// empty, even for a ready call. The text "true" does not count as ready, and an item list that is
// no list reads as empty.
TEST(SignageRules, AHeldCallIsReadAsTheServerNamesIt) {
  struct Case {
    const char* json;
    QString signature;
    QString callNumber;
    bool ready;
    bool readyAtKnown;
    QStringList itemIds;
  } cases[] = {
      {R"({"orderNumber":"CROW-B-42","status":"ready","ready":true,"readyAt":"2026-03-02T11:59:30Z","itemIds":["a",7]})",
       "CROW-B-42:ready", "42", true, true, {"a", "7"}},
      {R"({"orderNumber":17,"status":"preparing","ready":"true","readyAt":"soon"})", "17:preparing", "17", false,
       false, {}},
      {R"({"status":"ready","ready":true})", "", "", true, false, {}},
      {R"({"orderNumber":null,"status":{},"itemIds":"a"})", "", "", false, false, {}},
  };
  for (const Case& c : cases) {
    const HeldCall call = HeldCall::fromJson(Json::parse(c.json));
    EXPECT_EQ(call.signature(), c.signature) << c.json;
    EXPECT_EQ(call.callNumber(), c.callNumber) << c.json;
    EXPECT_EQ(call.ready, c.ready) << c.json;
    // Only the presence of the time is compared; "soon" is no time and leaves it unset.
    EXPECT_EQ(call.readyAt.has_value(), c.readyAtKnown) << c.json;
    EXPECT_EQ(call.itemIds, c.itemIds) << c.json;
  }
}

// The window is open at its end: 10 seconds after the ready time a 60 second pulse still runs, at
// exactly 60 it is over. A call without a ready time, or one that is not ready, does not pulse at
// all.
TEST(SignageRules, AReadyCallPulsesForItsSecondsFromItsReadyTime) {
  const QDateTime now(QDate(2026, 3, 2), QTime(12, 0));
  HeldCall call{"1", "ready", true, now.addSecs(-10), {}};
  EXPECT_TRUE(call.blinking(60, now));
  call.readyAt = now.addSecs(-90);
  EXPECT_FALSE(call.blinking(60, now));
  call.readyAt = now.addSecs(-60);
  EXPECT_FALSE(call.blinking(60, now));
  call.readyAt.reset();
  EXPECT_FALSE(call.blinking(60, now));
  call = HeldCall{"1", "preparing", false, now, {}};
  EXPECT_FALSE(call.blinking(60, now));
}

TEST(SignageRules, ABoardAnswerKeepsTheLastNumbersForWhatItLeavesOutOrGetsWrong) {
  // The order is blink seconds, waiting, slot, slot count.
  const BoardNumbers last{45, 3, 2, 4};
  struct Case {
    const char* json;
    BoardNumbers numbers;
    bool holds;
    // False where "mine" is there but is neither an object nor null. This tells a call that could
    // not be read from no call at all, which both leave v.mine empty.
    bool read = true;
  } cases[] = {
      {R"({})", {45, 0, 2, 4}, false},
      {R"({"mine":null,"blinkSeconds":30.9,"waiting":5,"slot":1,"slots":3})", {30, 5, 1, 3}, false},
      {R"({"mine":{"orderNumber":"1"},"blinkSeconds":"lots","waiting":"x","slot":-1,"slots":0})", {45, 3, 2, 4},
       true},
      {R"({"mine":"CROW-1","blinkSeconds":1e300,"waiting":-2,"slot":true,"slots":[]})", {45, 3, 2, 4}, false, false},
  };
  // "waiting" is the exception to keeping the last number: left out it becomes 0, and only a wrong
  // value keeps the 3. A fraction is cut, 30.9 to 30; 1e300 does not fit and keeps 45. A slot of
  // -1 and a slot count of 0 are refused too.
  for (const Case& c : cases) {
    const BoardView v = readBoard(Json::parse(c.json), last);
    EXPECT_EQ(v.numbers.blinkSeconds, c.numbers.blinkSeconds) << c.json;
    EXPECT_EQ(v.numbers.waiting, c.numbers.waiting) << c.json;
    EXPECT_EQ(v.numbers.slot, c.numbers.slot) << c.json;
    EXPECT_EQ(v.numbers.slotCount, c.numbers.slotCount) << c.json;
    EXPECT_EQ(v.mine.has_value(), c.holds) << c.json;
    EXPECT_EQ(v.mineRead, c.read) << c.json;
  }
}

TEST(SignageRules, ABootstrapIsKeptWithoutTheStaffRosterAndTheBranchKey) {
  const Json kept = keptBootstrap(Json::parse(
      R"({"branch":{"name":"The Crown"},"staff":[{"pinHash":"x"}],"branchKey":"secret","menu":{"items":[]}})"));
  EXPECT_FALSE(kept.contains("staff"));
  EXPECT_FALSE(kept.contains("branchKey"));
  // Comparing the whole text also shows that nothing else was dropped or added.
  EXPECT_EQ(kept.dump(), R"({"branch":{"name":"The Crown"},"menu":{"items":[]}})");

  // A menu of the wrong type only gives no dishes, but a dish whose id is a number, or a bootstrap
  // that is a list, throws JsonError. Callers have to be ready for that.
  const BootstrapView v = readBootstrap(Json::parse(R"({"branch":{"name":"Shop","currency":"EUR"},"menu":"x"})"));
  EXPECT_EQ(v.branchName, QStringLiteral("Shop"));
  EXPECT_EQ(v.currency, QStringLiteral("EUR"));
  EXPECT_TRUE(v.items.empty());
  EXPECT_THROW(readBootstrap(Json::parse(R"({"menu":{"items":[{"_id":5}]}})")), JsonError);
  EXPECT_THROW(readBootstrap(Json::array()), JsonError);
}

}  // namespace
