// Tickets of custom items survive a forced end: a headless table store parks a ticket and keeps the counter's open
// ticket, both of custom items, is killed with SIGKILL once they are on disk, and a new start on the same folder,
// with no menu at all (a new shop sells custom items only), gives both back whole: names, prices, options, notes,
// extras, seats, serve modes and allergens.

#include "support/fake_http_server.h"
#include "support/killed_host.h"
#include "support/test_env.h"

#include <QTemporaryDir>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// One run of the headless store in a mode, its lines read as they come.
class HostRun : public KilledHost {
 public:
  HostRun(const QString& folder, const QString& cloud, const QString& mode)
      : KilledHost(QStringLiteral(TAVRIN_TABLES_HOST), {"--data", folder, "--cloud", cloud, "--" + mode},
                   [this](const QString& line) { lines << line; }, withoutScreen()) {}
  bool said(const QString& word) const { return lines.contains(word); }
  // The JSON after the first line that starts with `word` and a blank.
  Json after(const QString& word) const {
    for (const QString& l : lines)
      if (l.startsWith(word + QLatin1Char(' '))) return Json::parse(l.mid(word.size() + 1).toStdString());
    return Json();
  }
  QStringList lines;
};

// What the store's lines are expected to be, as the host writes them (its draft form, the name and the unit price).
Json soupLine() {
  return Json::parse(R"({"id": "custom", "qty": 2, "seat": 2, "eatIn": true, "note": "no croutons",
    "removed": [], "extras": [],
    "selections": [{"group": "Bread", "value": "Sourdough", "price": 0.8, "takeawayPrice": 0.6}],
    "allergens": ["Gluten", "Milk"],
    "custom": {"name": "Soup of the day", "price": 5.5, "takeawayPrice": 5.5, "station": "kitchen"},
    "name": "Soup of the day", "unitPrice": 6.3})");
}

Json cakeLine() {
  return Json::parse(R"({"id": "custom", "qty": 1, "seat": 0, "eatIn": false, "note": "",
    "removed": [], "extras": ["Candles"], "selections": [], "allergens": [],
    "custom": {"name": "Birthday cake", "price": 12.0, "takeawayPrice": 12.0, "station": "bar"},
    "name": "Birthday cake", "unitPrice": 12.0})");
}

}  // namespace

TEST(TicketsRestart, ParkedAndOpenTicketsOfCustomItemsComeBackWholeAfterAKill) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FakeHttpServer cloud;
  Json profile = Json::parse(R"({
    "device": {"_id": "dev-9", "role": "pos", "name": "Till", "prints": "none", "realtime": "client"},
    "branch": {"name": "New Shop", "subdomain": "new", "currency": "GBP", "syncMode": "hybrid"}
  })");
  cloud.respond("POST", "/api/device/claim", ScriptedResponse::json({{"token", "dev_tok_tickets_0123456"}}));
  cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
  for (const char* path : {"/api/device/tables", "/api/device/table-defs", "/api/device/orders"})
    cloud.respond("GET", path, ScriptedResponse::json(Json::array()));
  cloud.respond("GET", "/api/device/events", ScriptedResponse::make(404));

  {
    HostRun keeping(dir.path(), cloud.baseUrl(), "keep");
    ASSERT_TRUE(waitUntil([&] { return keeping.said("KEPT") || keeping.ended(); }, 30000));
    ASSERT_TRUE(keeping.said("KEPT")) << keeping.lines.join('\n').toStdString();
    keeping.kill();
    ASSERT_TRUE(waitUntil([&] { return keeping.ended(); }, 10000));
  }

  HostRun showing(dir.path(), cloud.baseUrl(), "show");
  ASSERT_TRUE(waitUntil([&] { return showing.said("SHOWN") || showing.ended(); }, 30000));
  ASSERT_TRUE(showing.said("SHOWN")) << showing.lines.join('\n').toStdString();
  const Json held = showing.after("HELD");
  ASSERT_TRUE(held.is_object()) << "the parked ticket came back";
  EXPECT_EQ(held["label"], "Birthday");
  EXPECT_EQ(held["allergens"], Json::array({"Peanuts"}));
  EXPECT_EQ(held["lines"], Json::array({soupLine(), cakeLine()})) << held["lines"].dump(2);
  const Json draft = showing.after("DRAFT");
  EXPECT_EQ(draft, Json::array({soupLine()})) << "the counter's open ticket came back: " << draft.dump(2);
}
