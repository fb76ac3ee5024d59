// The till's menu edits: the favourite, an item switched off for sale (through the hub first, with undo when the
// device API refuses), and an option switched off.
#include "menu_env.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Runs the task to its end and gives the exception's message, or "no failure" when it finishes
// normally, so a test can compare the reason in one line.
std::string whyFailed(QCoro::Task<> task) {
  try {
    await(std::move(task));
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no failure";
}

}  // namespace

TEST_F(MenuTest, AFavouriteIsWrittenThenTheMenuIsCheckedAgain) {
  // The id has a space in it to show that it is percent-encoded in the path: "i 1" is sent as
  // i%201.
  serveMenu(bootstrapOf("v1", {item("i 1", "c1")}));
  auto& m = repo();
  cloud.respond("PATCH", QStringLiteral("/api/device/menu/items/i%201/feature"), ScriptedResponse::json({{"ok", true}}));
  await(m.toggleFavorite(QStringLiteral("i 1"), true));
  const RecordedRequest r = cloud.requestsTo("PATCH", QStringLiteral("/api/device/menu/items/i%201/feature")).front();
  EXPECT_EQ(r.json(), (Json{{"favorite", true}}));
  EXPECT_EQ(r.header("x-device-token"), kDeviceToken.toUtf8());
  EXPECT_EQ(asked(kVersion), 1);

  cloud.respond("PATCH", QStringLiteral("/api/device/menu/items/i%201/feature"), ScriptedResponse::make(500));
  EXPECT_EQ(whyFailed(m.toggleFavorite(QStringLiteral("i 1"), false)), "HTTP 500");
  // Still one, so a refused favourite does not set off another check of the menu's version.
  EXPECT_EQ(asked(kVersion), 1);
}

TEST_F(MenuTest, OnTheTillThatRunsTheHubAnItemIsSwitchedOffWithoutTheDeviceApi) {
  // A till that runs the hub marks the item there itself, so neither a message over the link nor a
  // request to the cloud is needed.
  hub.runsHub = true;
  auto& m = repo();
  await(m.setAvailability(QStringLiteral("i1"), false));
  EXPECT_EQ(m.offSale(), QSet<QString>{"i1"});
  // The mark says "off", the opposite of the availability passed in: false for available becomes
  // true here.
  EXPECT_EQ(hub.marks, (QList<QPair<QString, bool>>{{"i1", true}}));
  EXPECT_TRUE(hub.sent.empty());
  EXPECT_TRUE(cloud.requestsTo("PATCH", QStringLiteral("/api/device/menu/items/i1/availability")).isEmpty());
}

TEST_F(MenuTest, WithAConnectedHubLinkTheItemGoesOverTheLink) {
  hub.linkUp = true;
  auto& m = repo();
  await(m.setAvailability(QStringLiteral("i1"), false));
  // The second call takes back the first, so the set ends empty while the link has carried both
  // messages in order.
  await(m.setAvailability(QStringLiteral("i1"), true));
  EXPECT_TRUE(m.offSale().isEmpty());
  ASSERT_EQ(hub.sent.size(), 2u);
  EXPECT_EQ(hub.sent[0], (Json{{"type", "disableItem"}, {"id", "i1"}}));
  EXPECT_EQ(hub.sent[1], (Json{{"type", "enableItem"}, {"id", "i1"}}));
  EXPECT_TRUE(cloud.requestsTo("PATCH", QStringLiteral("/api/device/menu/items/i1/availability")).isEmpty());
}

TEST_F(MenuTest, WithoutAHubTheDeviceApiDecidesAndARefusalIsUndoneOnScreen) {
  // Set before repo() is called, so that the menu is built with no hub to ask.
  withHub = false;
  auto& m = repo();
  const QString path = QStringLiteral("/api/device/menu/items/i1/availability");
  cloud.respond("PATCH", path, ScriptedResponse::make(200));
  await(m.setAvailability(QStringLiteral("i1"), false));
  EXPECT_EQ(m.offSale(), QSet<QString>{"i1"});
  EXPECT_EQ(cloud.requestsTo("PATCH", path).front().json(), (Json{{"active", false}}));

  // Switching it back on is refused: it shows as off again, and the caller hears why.
  cloud.respond("PATCH", path, ScriptedResponse::make(500));
  std::vector<bool> seenOff;
  // Notes the item's state at each change signal. The final state alone could not tell a change
  // that was shown and undone from one that was never shown.
  QObject::connect(&m, &MenuRepo::changed, [&] { seenOff.push_back(m.offSale().contains(QStringLiteral("i1"))); });
  EXPECT_EQ(whyFailed(m.setAvailability(QStringLiteral("i1"), true)), "HTTP 500");
  EXPECT_EQ(m.offSale(), QSet<QString>{"i1"});
  // The first entry is the item shown as on sale before the reply, the second the undo. It is
  // compared here because the call for i2 below may add more entries.
  EXPECT_EQ(seenOff, (std::vector<bool>{false, true})) << "shown at once, then undone";

  // Unreachable: undone too, and the network failure passes unchanged.
  cloud.respond("PATCH", path, ScriptedResponse::make(200).delay(3000));
  const std::string why = whyFailed(m.setAvailability(QStringLiteral("i2"), false));
  // The wording belongs to the network layer, so the test asks just that some failure came
  // through.
  EXPECT_NE(why, "no failure");
  EXPECT_FALSE(m.offSale().contains(QStringLiteral("i2")));
}

TEST_F(MenuTest, AHubThatDoesNotTakeTheItemAndNoLinkFallBackToTheDeviceApi) {
  // The hub is there but neither runs on this till nor has its link up. It is offered the mark
  // first, and the request follows once it has not taken it.
  auto& m = repo();
  cloud.respond("PATCH", QStringLiteral("/api/device/menu/items/i1/availability"), ScriptedResponse::make(200));
  await(m.setAvailability(QStringLiteral("i1"), false));
  EXPECT_EQ(hub.marks.size(), 1);
  EXPECT_EQ(cloud.requestsTo("PATCH", QStringLiteral("/api/device/menu/items/i1/availability")).size(), 1);
}

TEST_F(MenuTest, AnOptionIsSwitchedWithWhoDidIt) {
  auto& m = repo();
  const QString path = QStringLiteral("/api/device/menu/option-availability");
  cloud.respond("POST", path, ScriptedResponse::make(200));
  // The name is trimmed before it is sent. One that is blank or not given leaves the "by" key out
  // altogether instead of sending an empty text.
  await(m.setOptionAvailable(QStringLiteral("Oat milk"), false, QStringLiteral("  Ann  ")));
  await(m.setOptionAvailable(QStringLiteral("Oat milk"), true, QStringLiteral("   ")));
  await(m.setOptionAvailable(QStringLiteral("Oat milk"), true));
  const auto posts = cloud.requestsTo("POST", path);
  ASSERT_EQ(posts.size(), 3);
  EXPECT_EQ(posts[0].json(), (Json{{"value", "Oat milk"}, {"active", false}, {"by", "Ann"}}));
  EXPECT_EQ(posts[1].json(), (Json{{"value", "Oat milk"}, {"active", true}}));
  EXPECT_EQ(posts[2].json(), (Json{{"value", "Oat milk"}, {"active", true}}));

  // A refusal reaches the caller as an exception here too, with the status in its message.
  cloud.respond("POST", path, ScriptedResponse::make(403));
  EXPECT_EQ(whyFailed(m.setOptionAvailable(QStringLiteral("Oat milk"), false)), "HTTP 403");
}
