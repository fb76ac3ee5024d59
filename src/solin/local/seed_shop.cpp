/*
 * Fills an empty shop database with its first records, choosing them by the kind of business.
 * seedShop looks for the createdAt entry, and when there is none it writes the settings, the
 * owner, the optional menu and the tables in one transaction, with one timestamp for all of them.
 * The helpers compare the kind exactly, so they rely on seedShop having trimmed it and made it
 * lower case. Collections refer to one another by ids made with newId along the way.
 */
#include "solin/local/seed_shop.h"

#include "core/platform/clock.h"
#include "solin/local/shop_db.h"

#include <QDateTime>
#include <utility>
#include <vector>

namespace tavrin {

namespace {

using Sections = std::vector<std::pair<const char*, std::vector<const char*>>>;

// The menus are built on the first call and kept, so the returned reference stays valid. A kind
// that matches none of the three names, an empty one included, gets the café menu.
const Sections& starterMenu(const QString& kind) {
  static const Sections cafe{
      {"Hot drinks", {"Espresso", "Americano", "Latte", "Cappuccino", "Flat white", "Tea", "Hot chocolate"}},
      {"Cold drinks", {"Still water", "Sparkling water", "Orange juice", "Soft drink"}},
      {"Food", {"Toast", "Croissant", "Sandwich", "Soup of the day"}},
      {"Cakes", {"Slice of cake", "Muffin", "Cookie"}}};
  static const Sections takeaway{{"Mains", {"Burger", "Cheeseburger", "Chicken wrap", "Kebab"}},
                                 {"Sides", {"Chips", "Onion rings", "Side salad"}},
                                 {"Drinks", {"Can", "Bottle of water"}}};
  static const Sections restaurant{
      {"Starters", {"Soup of the day", "Garlic bread", "Salad"}},
      {"Mains", {"Steak", "Chicken", "Fish of the day", "Pasta", "Vegetarian main"}},
      {"Desserts", {"Ice cream", "Cheesecake", "Brownie"}},
      {"Drinks", {"Still water", "Sparkling water", "Soft drink", "Juice"}},
      {"Hot drinks", {"Tea", "Coffee"}}};
  static const Sections bar{{"Draught", {"Lager, pint", "Lager, half", "Bitter, pint", "Cider, pint"}},
                            {"Bottles", {"Bottled beer", "Bottled cider"}},
                            {"Wine", {"Red, glass", "White, glass", "Rosé, glass", "Bottle of wine"}},
                            {"Spirits", {"Single", "Double"}},
                            {"Soft drinks", {"Soft drink", "Juice", "Water"}},
                            {"Snacks", {"Crisps", "Nuts"}}};
  if (kind == QLatin1String("takeaway")) return takeaway;
  if (kind == QLatin1String("restaurant")) return restaurant;
  if (kind == QLatin1String("bar")) return bar;
  return cafe;
}

// Lower-casing comes first, so capitals are kept as small letters. Accented letters fall outside
// the ASCII ranges and are dropped: "Café 21" gives "caf21".
QString lettersAndDigits(const QString& text) {
  QString out;
  for (QChar c : text.toLower()) {
    const char16_t u = c.unicode();
    if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) out += c;
  }
  return out;
}

// Expects to run inside the caller's transaction, so that a failure halfway leaves no partial menu
// behind.
void writeStarterMenu(ShopDb& db, const QString& kind, const Json& now) {
  int place = 0;
  for (const auto& [section, items] : starterMenu(kind)) {
    // The section's id is kept, because its items point back to it through categoryId.
    const QString sectionId = db.newId();
    db.put(QStringLiteral("foodcategories"), Json{{"_id", sectionId.toStdString()},
                                                  {"name", section},
                                                  {"description", ""},
                                                  {"sortOrder", place++},
                                                  {"status", true},
                                                  {"station", ""},
                                                  {"image", ""},
                                                  {"createdAt", now}});
    // Item places start again at 0 in each section, so sortOrder orders items within their section
    // and not across the menu.
    int itemPlace = 0;
    for (const char* item : items) {
      // Items start inactive with a price of 0 and needsPrice set, since the starter menu supplies
      // names but no prices.
      db.put(QStringLiteral("fooditems"), Json{{"_id", db.newId().toStdString()},
                                               {"name", item},
                                               {"description", ""},
                                               {"categoryId", sectionId.toStdString()},
                                               {"price", 0},
                                               {"takeawayPrice", nullptr},
                                               {"image", ""},
                                               {"imageThumb", ""},
                                               {"options", Json::array()},
                                               {"ingredients", Json::array()},
                                               {"labels", Json::array()},
                                               {"sortOrder", itemPlace++},
                                               {"isActive", false},
                                               {"needsPrice", true},
                                               {"createdAt", now}});
    }
  }
}

}  // namespace

QStringList tabsFor(const QString& kind) {
  QStringList tabs{QStringLiteral("Home"), QStringLiteral("Sales"), QStringLiteral("Orders")};
  // Tables goes in as the fourth tab, before the common ones are added, so the order of these
  // lines is the order of the tabs. A takeaway ends with seven tabs, other kinds with eight.
  if (kind != QLatin1String("takeaway")) tabs << QStringLiteral("Tables");
  tabs << QStringLiteral("Collections") << QStringLiteral("Cash") << QStringLiteral("Stock") << QStringLiteral("Report");
  return tabs;
}

// Takeaway is the single special case: any other kind, known or not, gets table service and both
// services.
Json branchDefaultsFor(const QString& kind) {
  const bool takeaway = kind == QLatin1String("takeaway");
  Json b = Json::object();
  b["tableService"] = !takeaway;
  b["askFeedback"] = false;
  b["unpaidToKitchen"] = false;
  b["defaultOrderType"] = takeaway ? "takeaway" : "eat-in";
  b["services"] = takeaway ? Json::array({"collection"}) : Json::array({"dine-in", "collection"});
  return b;
}

// A business called "The Corner" with the account id "AB-12" gets "thec-ab12". Both parts have a
// fallback, so neither side of the dash is empty.
QString subdomainFor(ShopDb& db, const SolinAccount& account) {
  QString name = lettersAndDigits(account.businessName).left(4);
  if (name.isEmpty()) name = QStringLiteral("shop");
  QString id = lettersAndDigits(account.id);
  if (id.isEmpty()) id = db.randomHex(6);
  return name + QLatin1Char('-') + id;
}

bool seedShop(ShopDb& db, const SolinAccount& account, const QString& deviceId, const QString& menuChoice) {
  // createdAt marks a shop as set up. It is written in the same transaction as the rest, so a
  // failed attempt takes the mark back too and a later call can start again.
  if (db.meta(QStringLiteral("createdAt"))) return false;
  const QString kind = account.kind.trimmed().toLower();
  // The database refuses a transaction inside another, so seedShop must be called outside one.
  db.tx([&] {
    const QString now = QDateTime::fromMSecsSinceEpoch(db.clock().nowMs(), Qt::UTC).toString(Qt::ISODateWithMs);
    const Json nowJson = now.toStdString();
    db.setMeta(QStringLiteral("createdAt"), now);
    db.setMeta(QStringLiteral("accountId"), account.id);
    db.setMeta(QStringLiteral("subdomain"), subdomainFor(db, account));
    db.setMeta(QStringLiteral("branchKey"), db.randomHex(24));
    db.setMeta(QStringLiteral("deviceToken"), QStringLiteral("tavrin_solin_") + db.randomHex(16));
    db.setMeta(QStringLiteral("deviceId"), deviceId.isEmpty() ? db.newId() : deviceId);
    // Stored as given, whatever it says; the test further down needs exactly "starter", in lower
    // case.
    db.setMeta(QStringLiteral("menuChoice"), menuChoice);
    db.setMetaJson(QStringLiteral("branch"), branchDefaultsFor(kind));
    Json tabs = Json::array();
    for (const QString& t : tabsFor(kind)) tabs.push_back(t.toStdString());
    db.setMetaJson(QStringLiteral("device"), Json{{"prints", "kitchen"},
                                                  {"invoice", "auto"},
                                                  {"hasDrawer", true},
                                                  {"ordersView", "lanes"},
                                                  {"orientation", "landscape"},
                                                  {"tabs", std::move(tabs)}});
    const QString owner = account.businessName.trimmed();
    // The owner's first name is the business name, or "Owner" when that is blank. The card and the
    // PIN start as null.
    db.put(QStringLiteral("staffs"), Json{{"_id", db.newId().toStdString()},
                                          {"firstName", (owner.isEmpty() ? QStringLiteral("Owner") : owner).toStdString()},
                                          {"lastName", ""},
                                          {"email", account.email.trimmed().toLower().toStdString()},
                                          {"role", "owner"},
                                          {"isActive", true},
                                          {"cardUid", nullptr},
                                          {"pinHash", nullptr},
                                          {"createdAt", nowJson}});
    if (menuChoice == QLatin1String("starter")) writeStarterMenu(db, kind, nowJson);
    // A bar gets the Tables tab but no tables here. The numbers "1" to "10" are stored as text,
    // while sortOrder holds the same figure as a number, so that 10 sorts after 9.
    if (kind == QLatin1String("restaurant") || kind == QLatin1String("cafe")) {
      for (int i = 1; i <= 10; ++i)
        db.put(QStringLiteral("tabledefs"), Json{{"_id", db.newId().toStdString()},
                                                 {"number", QString::number(i).toStdString()},
                                                 {"name", ""},
                                                 {"room", ""},
                                                 {"seats", kind == QLatin1String("cafe") ? 2 : 4},
                                                 {"sortOrder", i},
                                                 {"isActive", true}});
    }
    // Done even when no starter menu was written, so a new shop begins with both the menu serial
    // and the image serial moved on from 0 to 1.
    db.bumpMenu(true);
  });
  return true;
}

}  // namespace tavrin
