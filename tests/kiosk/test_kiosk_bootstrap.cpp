// The kiosk's reading of the bootstrap as tables: what is offered and in which order, the shop's details, the cache
// kept without the staff and the branch key, and the hub's sold-out and menu messages of every kind.

#include "roles/kiosk/rules/kiosk_bootstrap.h"

#include <gtest/gtest.h>

namespace tavrin::kiosk {
namespace {

// Feeds JSON bodies to the bootstrap reader and checks the shop, the menu, the branch key and the
// text kept as cache. Tests start from one full body and alter it or read it as it is. The cache
// text is itself an input: it is read again, and a hub menu is put into it before another read, so
// it must stay a readable bootstrap. The remaining tests cover the picture list, the sold-out ids
// and which hub menus are accepted.
QByteArray text(const Json& j) { return QByteArray::fromStdString(j.dump()); }

// Keeps the list's order, so comparing the result checks both which items are there and how they
// are sorted.
QStringList ids(const QList<MenuItem>& items) {
  QStringList out;
  for (const MenuItem& i : items) out << i.id;
  return out;
}

Json item(const char* id, std::optional<int> kioskOrder = std::nullopt) {
  Json i{{"_id", id}, {"name", std::string("Item ") + id}, {"price", 4.5}, {"categoryId", "c1"}};
  // Without an order the key is left out altogether, which is not the same input as order 0.
  if (kioskOrder) i["channelOrders"] = Json{{"kiosk", *kioskOrder}};
  return i;
}

// Returns a fresh value on each call, so a test can change its copy freely. The phone is a number
// here though the shop holds text, and the staff and branch key are there to be stripped from the
// cache.
Json bootstrap() {
  return Json::parse(R"({
    "device": {"name": "Kiosk 2", "scanner": true},
    "branch": {"name": "The Crown", "subdomain": "crown", "addressLine": "1 High St", "postcode": "AB1 2CD",
               "phone": 1234567, "vat": {"registered": true, "number": "GB123"}, "currency": "EUR"},
    "branchKey": "shop-secret-key",
    "menuVersion": "v7",
    "imageVersion": "img3",
    "menu": {"categories": [], "items": []},
    "staff": [{"_id": "s1", "name": "Ann", "pinHash": "secret"}]
  })");
}

TEST(KioskBootstrap, TheShopsDetails) {
  const KioskBootstrap b = readKioskBootstrap(text(bootstrap()));
  KioskShop shop;
  shop.deviceName = QStringLiteral("Kiosk 2");
  shop.hasScanner = true;
  shop.branchName = QStringLiteral("The Crown");
  shop.subdomain = QStringLiteral("crown");
  shop.addressLine = QStringLiteral("1 High St");
  shop.postcode = QStringLiteral("AB1 2CD");
  shop.phone = QStringLiteral("1234567");
  shop.vatRegistered = true;
  shop.vatNumber = QStringLiteral("GB123");
  shop.currency = QStringLiteral("EUR");
  EXPECT_EQ(b.shop, shop);
  EXPECT_EQ(b.branchKey, QStringLiteral("shop-secret-key"));
  EXPECT_EQ(b.menu.menuVersion, QStringLiteral("v7"));
  EXPECT_EQ(b.menu.imageVersion, QStringLiteral("img3"));

  // Missing or of another kind: empty, GBP, no scanner, not registered.
  struct Case {
    const char* body;
  } const sparse[] = {{R"({})"}, {R"({"device": [], "branch": "x"})"},
                      {R"({"device": {"scanner": "yes"}, "branch": {"vat": 7, "currency": null}})"}};
  // A field of the wrong kind falls back to its default and does not throw: "yes" is no true, so
  // there is no scanner.
  for (const Case& c : sparse) EXPECT_EQ(readKioskBootstrap(QByteArray(c.body)).shop, KioskShop()) << c.body;
}

TEST(KioskBootstrap, TheCacheHoldsNeitherStaffNorTheBranchKey) {
  const KioskBootstrap b = readKioskBootstrap(text(bootstrap()));
  // Set when the body read carried staff or the key; the cache read back below has neither, so
  // there it is false.
  EXPECT_TRUE(b.heldSecrets);
  Json expected = bootstrap();
  expected.erase("staff");
  expected.erase("branchKey");
  EXPECT_EQ(b.stored, text(expected));  // otherwise as it came, keys in their order
  // A search of the raw text, so a secret left at any depth would be found.
  EXPECT_FALSE(b.stored.contains("shop-secret-key"));
  EXPECT_FALSE(b.stored.contains("pinHash"));
  // Read again, the cache gives the same menu and shop, and no key.
  const KioskBootstrap again = readKioskBootstrap(b.stored);
  EXPECT_FALSE(again.heldSecrets);
  EXPECT_EQ(again.shop, b.shop);
  EXPECT_TRUE(again.branchKey.isEmpty());
  // Reading the cache yields the same cache again, so repeated saving and loading does not alter
  // it.
  EXPECT_EQ(again.stored, b.stored);
}

TEST(KioskBootstrap, WhatIsOfferedAndInWhichOrder) {
  Json boot = bootstrap();
  Json off = item("off");
  off["isActive"] = false;
  Json branchOff = item("branchOff");
  branchOff["branchDisabled"] = true;
  Json hidden = item("hidden");
  hidden["hiddenChannels"] = Json::array({"kiosk"});
  // Hidden on the till only, so the kiosk still offers it, and its order 0 is a real position
  // ahead of 1.
  Json tillOnly = item("tillHidden", 0);
  tillOnly["hiddenChannels"] = Json::array({"till"});
  Json activeTrue = item("activeTrue", 5);
  activeTrue["isActive"] = true;
  activeTrue["branchDisabled"] = false;
  // The items are sent out of order, so the expected sequence can only come from their kiosk
  // orders 0, 1, 2, 3 and 5. The three that are off, disabled or hidden drop out.
  boot["menu"]["items"] = Json::array({item("third", 3), off, item("first", 1), branchOff, hidden, tillOnly,
                                       activeTrue, item("second", 2)});
  boot["menu"]["categories"] = Json::parse(R"([
    {"_id": "c2", "name": "Drinks", "channelOrders": {"kiosk": 2}, "image": "https://img.example/c2.png"},
    {"_id": "c1", "name": "Wraps", "channelOrders": {"kiosk": 1}},
    {"_id": "c3", "name": "Secret", "hiddenChannels": ["kiosk"]}
  ])");
  const KioskBootstrap b = readKioskBootstrap(text(boot));
  EXPECT_EQ(ids(b.menu.allItems),
            (QStringList{"tillHidden", "first", "second", "third", "activeTrue"}));
  QStringList cats;
  for (const Category& c : b.menu.categories) cats << c.id;
  EXPECT_EQ(cats, (QStringList{"c1", "c2"}));

  // Sold-out ids are applied to the full list afterwards and keep its order; an id that is not on
  // the menu has no effect.
  const QSet<QString> soldOut{QStringLiteral("second"), QStringLiteral("nope")};
  EXPECT_EQ(ids(offeredItems(b.menu.allItems, soldOut)), (QStringList{"tillHidden", "first", "third", "activeTrue"}));
  EXPECT_EQ(ids(offeredItems(b.menu.allItems, {})), ids(b.menu.allItems));
}

TEST(KioskBootstrap, BodiesThatAreNoBootstrap) {
  // Some of these do not parse, others parse but are no object or hold items of the wrong kind;
  // all must end in the same JsonError. An empty object is not among them: it reads as a shop of
  // defaults.
  const char* bodies[] = {"", "not json", "<html><body>502</body></html>", "[]", "\"text\"", "null",
                          R"({"menu": {"items": 7}})"};
  for (const char* body : bodies) EXPECT_THROW(readKioskBootstrap(QByteArray(body)), JsonError) << body;
}

TEST(KioskBootstrap, PicturesToFetch) {
  QList<Category> cats(3);
  cats[0].image = QStringLiteral("https://img.example/a.png");
  cats[1].image = QString();
  QList<MenuItem> items(4);
  items[0].image = QStringLiteral("https://img.example/b.png");
  items[1].image = QStringLiteral("https://img.example/a.png");
  items[3].image = QStringLiteral("https://img.example/c.png");
  // Categories come before items, empty addresses are skipped, and a.png, used by both, is listed
  // once at its first place.
  EXPECT_EQ(pictureAddresses(cats, items), (QStringList{"https://img.example/a.png", "https://img.example/b.png",
                                                        "https://img.example/c.png"}));
}

TEST(KioskBootstrap, SoldOutMessages) {
  struct Case {
    const char* message;
    // No value means the message carried no usable list; an empty list means that nothing is sold
    // out. The two must not be confused.
    std::optional<QStringList> ids;
  };
  // A "disabledItems" that is no array gives way to "ids". Within an array, numbers become text
  // and other kinds are dropped: 12, "x", an object, null and true leave "12" and "x".
  const Case cases[] = {
      {R"({"type": "disabledItems", "disabledItems": ["a", "b"]})", QStringList{"a", "b"}},
      {R"({"type": "disabledItems", "ids": ["c"]})", QStringList{"c"}},
      {R"({"type": "disabledItems", "disabledItems": "a", "ids": ["d"]})", QStringList{"d"}},
      {R"({"type": "disabledItems", "disabledItems": [12, "x", {"id": "y"}, null, true]})", QStringList{"12", "x"}},
      {R"({"type": "disabledItems", "disabledItems": []})", QStringList{}},
      {R"({"type": "disabledItems", "disabledItems": {"a": 1}})", std::nullopt},
      {R"({"type": "disabledItems"})", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = soldOutIdsOf(Json::parse(c.message));
    ASSERT_EQ(got.has_value(), c.ids.has_value()) << c.message;
    if (got) {
      const QStringList list = c.ids.value_or(QStringList());
      // Compared as sets, so the order of the ids does not matter.
      EXPECT_EQ(*got, QSet<QString>(list.begin(), list.end())) << c.message;
    }
  }
}

TEST(KioskBootstrap, TheHubsMenuInPlaceOfTheCachedOne) {
  // The menu must be an object, but may be empty. The versions may be missing, yet a version that
  // is there must be text, so the number 8 below is refused.
  const char* readable[] = {R"({"menu": {}})", R"({"menuVersion": "v8", "imageVersion": "i9", "menu": {"items": []}})"};
  for (const char* m : readable) EXPECT_TRUE(hubMenuReadable(Json::parse(m))) << m;
  const char* unreadable[] = {R"({})", R"({"menu": []})", R"({"menu": "x"})", R"({"menu": {}, "menuVersion": 8})",
                              R"({"menu": {}, "imageVersion": {}})"};
  for (const char* m : unreadable) EXPECT_FALSE(hubMenuReadable(Json::parse(m))) << m;

  const Json message = Json::parse(R"({"type": "menu", "menuVersion": "v8", "imageVersion": "i9",
                                       "menu": {"categories": [], "items": [{"_id": "n1", "name": "New", "price": 2}]}})");
  const KioskBootstrap cached = readKioskBootstrap(text(bootstrap()));
  // Goes through the stored text, not the first body, so the shop's details must survive both the
  // stripping and the change of menu.
  const KioskBootstrap b = readKioskBootstrap(withHubMenu(cached.stored, message));
  EXPECT_EQ(b.shop, cached.shop);
  EXPECT_EQ(b.menu.menuVersion, QStringLiteral("v8"));
  EXPECT_EQ(b.menu.imageVersion, QStringLiteral("i9"));
  EXPECT_EQ(ids(b.menu.allItems), QStringList{"n1"});
  // Without a cache (or with one that does not read), the hub's menu alone.
  for (const QByteArray& none : {QByteArray(), QByteArray("garbage")}) {
    const KioskBootstrap alone = readKioskBootstrap(withHubMenu(none, message));
    // The hub's message has no shop details, so without a cache they are all defaults.
    EXPECT_EQ(alone.shop, KioskShop());
    EXPECT_EQ(ids(alone.menu.allItems), QStringList{"n1"});
  }
}

}  // namespace
}  // namespace tavrin::kiosk
