// Reading a large bootstrap in parts on several workers gives exactly what reading it whole gives, and the cache
// keeps the menu's text as it came.
#include "services/json_spans.h"
#include "services/menu_reading.h"

#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// A bootstrap whose texts hold everything that could mislead a scan: quotes, backslashes, brackets and commas in
// strings, escapes, nested lists, numbers in every form.
Json trickyBootstrap(int items) {
  Json list = Json::array();
  for (int i = 0; i < items; ++i) {
    list.push_back({{"_id", "item-" + std::to_string(i)},
                    {"name", "Fish \"n\" chips [" + std::to_string(i) + "] {large}, \\"},
                    {"description", std::string("ends with a backslash \\")},
                    {"price", i % 3 == 0 ? Json(5) : Json(5.25 + i)},
                    {"categoryId", i % 2 ? "c1" : "c2"},
                    {"labels", {"a,b", "]", "\\\"", "café ☕"}},
                    {"options", {{{"name", "Size"}, {"values", {{{"value", "S"}, {"price", 0}}, {{"value", "L"}, {"price", 1e2}}}}}}},
                    {"isActive", i % 97 != 0},
                    {"branchDisabled", i % 89 == 0},
                    {"hiddenChannels", i % 50 == 0 ? Json{"till"} : Json::array()},
                    {"sortOrder", (i * 7919) % 1000}});
  }
  return {{"menuVersion", "s1-1767225600000-a"},
          {"branchKey", "bk"},
          {"imageVersion", "img"},
          {"menu", {{"categories", {{{"_id", "c1"}, {"name", "Mains"}}, {{"_id", "c2"}, {"name", "Sides \"]\""}}}},
                    {"items", list},
                    {"note", "after the items"}}},
          {"staff", {{{"_id", "s1"}, {"name", "Ann"}}}}};
}

QByteArray text(const Json& j, int indent = -1) { return QByteArray::fromStdString(j.dump(indent)); }

}  // namespace

TEST(MenuReading, ABootstrapReadInPartsIsTheSameAsReadWhole) {
  const Json boot = trickyBootstrap(1200);
  for (int indent : {-1, 0, 2}) {
    const QByteArray body = text(boot, indent);
    bool asReceived = false;
    const Json parts = decodeBootstrap(body, &asReceived);
    EXPECT_TRUE(asReceived);
    EXPECT_EQ(parts, decodeBody(body)) << "indent " << indent;
    EXPECT_EQ(parts, boot);
  }

  // Keys written twice: the last one counts, as when read whole.
  const QByteArray twice = QByteArrayLiteral("{\"menu\": {\"items\": [1]}, \"menu\": ") + text(boot["menu"]) +
                           QByteArrayLiteral(", \"menuVersion\": \"v\"}");
  EXPECT_EQ(decodeBootstrap(twice), decodeBody(twice));
}

// The parts reader takes exactly what one whole read takes: a stray comma the whole read refuses is refused, and
// no cache is ever made of text that would not read back.
TEST(MenuReading, TheReadInPartsRefusesWhatTheWholeReadRefuses) {
  const QByteArray body = text(trickyBootstrap(800));
  for (const auto& [from, to] : {std::pair<QByteArray, QByteArray>{"}],\"note\"", "},],\"note\""},
                                 {"\"sortOrder\":0}", "\"sortOrder\":0,}"},
                                 {"{\"_id\":\"item-400\"", ",{\"_id\":\"item-400\""}}) {
    QByteArray bad = body;
    ASSERT_TRUE(bad.contains(from)) << from.toStdString();
    bad.replace(bad.indexOf(from), from.size(), to);
    EXPECT_FALSE(Json::accept(bad.toStdString())) << to.toStdString();
    EXPECT_THROW(decodeBootstrap(bad), JsonError) << to.toStdString();
    EXPECT_THROW(readBootstrap(bad, QStringLiteral("till"), false), JsonError) << to.toStdString();
  }
}

// A hub's menu whose staff is not a list keeps the staff held before; the cache it makes reads back.
TEST(MenuReading, AHubMenuCacheKeepsOnlyWhatItsReaderTakes) {
  const Json boot = trickyBootstrap(10);
  const QByteArray old = QByteArray::fromStdString(
      Json{{"menuVersion", "v1"}, {"imageVersion", "i"}, {"menu", boot["menu"]}, {"staff", boot["staff"]}}.dump());
  for (const Json& staff : {Json("everyone"), Json(7), Json::object()}) {
    Json message = {{"type", "menu"}, {"menuVersion", "v2"}, {"menu", boot["menu"]}, {"staff", staff}};
    const QByteArray cache = hubCacheText(message, old);
    const CachedMenu read = readCachedMenu(cache, QStringLiteral("till"));
    EXPECT_EQ(read.menuVersion, "v2");
    EXPECT_EQ(read.staff.size(), 1) << staff.dump();
    EXPECT_EQ(hubCacheText(message, std::nullopt), hubCacheText(Json{{"type", "menu"}, {"menuVersion", "v2"},
                                                                     {"menu", boot["menu"]}, {"staff", Json::array()}},
                                                                std::nullopt));
  }
  // A menu that is not a map is kept as an empty one.
  const QByteArray cache = hubCacheText(Json{{"menuVersion", "v3"}, {"menu", "x"}}, std::nullopt);
  EXPECT_NO_THROW(readCachedMenu(cache, QStringLiteral("till")));
}

TEST(MenuReading, MalformedUtf8InOneItemIsReadWholeWithTheSequenceReplaced) {
  QByteArray body = text(trickyBootstrap(800));
  body.replace("Fish \\\"n\\\" chips [700]", "Fish \\\"n\\\" chips [7\xC3\x28" "0]");
  bool asReceived = true;
  const Json read = decodeBootstrap(body, &asReceived);
  EXPECT_FALSE(asReceived);
  EXPECT_EQ(read, decodeBody(body));
  EXPECT_EQ(read["menu"]["items"].size(), 800u);
}

TEST(MenuReading, TheCacheKeepsTheMenuAndStaffTextAsReceived) {
  const Json boot = trickyBootstrap(600);
  const QByteArray body = text(boot, 2);
  const BootstrapMenu read = readBootstrap(body, QStringLiteral("till"), true);
  const Json cache = Json::parse(read.cacheText.toStdString());
  EXPECT_EQ(cache["menu"], boot["menu"]);
  EXPECT_EQ(cache["staff"], boot["staff"]);
  EXPECT_EQ(cache["menuVersion"], "s1-1767225600000-a");
  ASSERT_TRUE(read.cacheObject);
  EXPECT_EQ(*read.cacheObject, cache);
  // The menu's own text, indentation and all, is in the file.
  const auto menu = json_spans::objectMembers(body, {"menu"})["menu"];
  ASSERT_GT(menu.size(), 1000);
  EXPECT_TRUE(read.cacheText.contains(body.sliced(menu.from, menu.size())));

  // No menu and no staff: an empty menu and an empty list.
  const BootstrapMenu bare = readBootstrap(R"({"menuVersion": "v", "menu": null})", QStringLiteral("till"), false);
  EXPECT_EQ(Json::parse(bare.cacheText.toStdString()),
            (Json{{"menuVersion", "v"}, {"imageVersion", ""}, {"menu", Json::object()}, {"staff", Json::array()}}));
}

TEST(MenuReading, AMenuReadInPartsKeepsTheChannelsOrderAndFilters) {
  const Json boot = trickyBootstrap(1000);
  const MenuSnapshot s = readMenu(boot["menu"], QStringLiteral("till"));
  // 1000 items: 11 switched off in the panel (every 97th), of the rest 19 hidden on the till (every 50th, not 0).
  EXPECT_EQ(s.offInPanel.size(), 11);
  EXPECT_EQ(s.items.size(), 1000 - 11 - 19);
  for (qsizetype i = 1; i < s.items.size(); ++i)
    ASSERT_LE(s.items[i - 1].sortOrder, s.items[i].sortOrder);
  EXPECT_TRUE(s.offSale.contains(QStringLiteral("item-89")));

  // A bad item or category is left out and counted; the rest is read. A list that is not a list fails the menu.
  Json bad = boot["menu"];
  bad["items"][777] = 12;
  bad["items"][778]["options"] = Json::array({Json{{"name", "Size"}, {"values", "lots"}}});
  bad["categories"].push_back(Json{{"_id", Json::array()}});
  const MenuSnapshot left = readMenu(bad, QStringLiteral("till"));
  EXPECT_EQ(left.skipped, 3);
  EXPECT_FALSE(left.skippedFault.isEmpty());
  EXPECT_LT(left.items.size() + left.offInPanel.size(), s.items.size() + s.offInPanel.size());
  bad["items"] = "lots";
  EXPECT_THROW(readMenu(bad, QStringLiteral("till")), JsonError);
}

TEST(JsonSpans, MembersAndElementsAreFoundPastStringsThatLookLikeStructure) {
  const QByteArray t = "\xEF\xBB\xBF  { \"a\\\"\": 1, \"menu\" : {\"x\": \"}]\\\\\"}, \"list\": [ \"a,]\", {\"b\": [1,2]}, 3 ] , \"menu\": 7 }";
  const auto members = json_spans::objectMembers(t, {"menu", "list"});
  ASSERT_EQ(members.size(), 2);
  EXPECT_EQ(t.sliced(members["menu"].from, members["menu"].size()), QByteArray("7"));
  const auto list = members["list"];
  const auto elements = json_spans::arrayElements(t, list.from);
  ASSERT_TRUE(elements);
  QList<QByteArray> texts;
  for (const auto& e : *elements) texts << t.sliced(e.from, e.size());
  EXPECT_EQ(texts, (QList<QByteArray>{"\"a,]\"", "{\"b\": [1,2]}", "3"}));

  EXPECT_TRUE(json_spans::objectMembers("[1]", {"a"}).isEmpty());
  EXPECT_TRUE(json_spans::objectMembers("{\"a\": \"open", {"a"}).isEmpty());
  EXPECT_FALSE(json_spans::arrayElements("[1, 2", 0));
  EXPECT_TRUE(json_spans::arrayElements(" [ ] ", 0)->isEmpty());
}
