// The floor editor and the people screen against the fake cloud: the tables read with the device token and
// changed by a signed-in manager (one run at a time, stopped at the first refusal, rooms renamed only where they
// are stored exactly so, ids in paths percent-encoded), answers of the wrong shape, and the people added with a
// fresh password each and put back on the starting PIN by another manager.
#include "settings_env.h"

#include "roles/terminal/settings/floor_settings_state.h"
#include "roles/terminal/settings/settings_staff.h"
#include "roles/terminal/settings/staff_settings_state.h"
#include "services/menu_repo.h"

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Where changes are sent, with the percent-encoded table id added for one table. Reading uses a
// different path, /api/device/table-defs.
const QString kDefs = QStringLiteral("/api/staff/table-defs");

// Tables numbered from..to, both ends included, with four seats each. Without a room the key is
// left out altogether, which is not the same as an empty room.
Json plan(int from, int to, const char* room = nullptr) {
  Json list = Json::array();
  for (int i = from; i <= to; ++i) {
    Json t{{"_id", "t" + std::to_string(i)}, {"tableNumber", std::to_string(i)}, {"seats", 4}};
    if (room) t["room"] = room;
    list.push_back(t);
  }
  return list;
}

class FloorTest : public SettingsTest {
 protected:
  // The answer is scripted before attach(), which starts the first read, and the wait lets a test
  // use table indexes right away. A second call replaces the editor, so a reference from the first
  // must not be kept.
  FloorSettingsState& floor(const Json& tables) {
    cloud.respond("GET", "/api/device/table-defs", ScriptedResponse::json(tables));
    floor_ = std::make_unique<FloorSettingsState>();
    record(*floor_);
    floor_->attach(services(), &asks);
    EXPECT_TRUE(waitUntil([&] { return !floor_->loading(); }));
    return *floor_;
  }
  std::unique_ptr<FloorSettingsState> floor_;
};

// Tables 1 to 10 exist and the run asks for 8 to 14. 8, 9 and 10 are skipped, which leaves 11, 12,
// 13 and 14: four requests.
TEST_F(FloorTest, ARunOverTheTablesThereAddsOnlyTheNewNumbersOneAfterAnother) {
  open();
  signInManager();
  FloorSettingsState& f = floor(plan(1, 10, "Inside"));
  ASSERT_EQ(f.cards().size(), 1);
  // The delay keeps the first request open long enough to look at adding() and to press again in
  // the middle of the run.
  cloud.respond("POST", kDefs, ScriptedResponse::json({{"ok", true}}).delay(20));
  asks.run = TableRunAnswer{"8", "14", "2", " Inside "};
  // Held and not awaited yet, so that the test can act while the run is under way.
  auto run = f.addTablesNow();
  ASSERT_TRUE(waitUntil([&] { return cloud.requestsTo("POST", kDefs).size() == 1; }));
  EXPECT_TRUE(f.adding());
  f.addTables();  // pressed again while the run goes: nothing more
  await(std::move(run));
  const auto posted = cloud.requestsTo("POST", kDefs);
  ASSERT_EQ(posted.size(), 4);
  EXPECT_EQ(posted[0].json(), Json::parse(R"({"tableNumber":"11","seats":2,"room":"Inside"})"));
  EXPECT_EQ(posted[3].json()["tableNumber"], "14");
  EXPECT_EQ(notices.last(), "4 tables added");
  EXPECT_FALSE(f.adding());
  EXPECT_EQ(asks.runRooms, QStringList{"Inside"});
  // Read again, by the editor and by the table store.
  EXPECT_GE(cloud.requestsTo("GET", "/api/device/table-defs").size(), 3);
}

// 1 to 500 is cut off after two hundred numbers, so the last table sent is 200. Seats that are not
// a number become 4, and a blank room is not sent.
TEST_F(FloorTest, AWideRunLooksAtTwoHundredNumbersAndAFailureStopsItWithoutReadingAgain) {
  open();
  signInManager();
  FloorSettingsState& f = floor(Json::array());
  EXPECT_TRUE(f.empty());
  cloud.respond("POST", kDefs, ScriptedResponse::json({{"ok", true}}));
  asks.run = TableRunAnswer{"1", "500", "abc", ""};
  await(f.addTablesNow());
  const auto posted = cloud.requestsTo("POST", kDefs);
  ASSERT_EQ(posted.size(), 200);
  EXPECT_EQ(posted.last().json(), Json::parse(R"({"tableNumber":"200","seats":4})"));

  const int reads = int(cloud.requestsTo("GET", "/api/device/table-defs").size());
  // Starts the counts again, so the checks below see only the second run.
  cloud.clearRequests();
  int n = 0;
  // Only POST requests are answered here: the first two succeed and the third is refused.
  cloud.setResponder([&n](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (r.method != "POST") return std::nullopt;
    if (++n == 3) return ScriptedResponse::json({{"message", "Table 3 is taken"}}, 409);
    return ScriptedResponse::json({{"ok", true}});
  });
  // The scripted list is still empty, so 1 to 5 all count as new. Number 3 is refused, and 4 and 5
  // are never sent.
  asks.run = TableRunAnswer{"1", "5", "4", ""};
  await(f.addTablesNow());
  EXPECT_EQ(cloud.requestsTo("POST", kDefs).size(), 3);
  EXPECT_EQ(notices.last(), "! Table 3 is taken");
  // A run that fails does not read the tables again, even though two were added before the
  // refusal. The earlier count is printed only if this check fails.
  EXPECT_EQ(cloud.requestsTo("GET", "/api/device/table-defs").size(), 0) << reads;
  EXPECT_FALSE(f.adding());
}

// Cards group rooms without their outer spaces, but renaming goes by the exact stored text. Table
// b, stored as "Inside " with a space, shares the card and yet keeps its room. The slash in "a/1"
// must travel as %2F, or it would split the path.
TEST_F(FloorTest, RenamingARoomChangesOnlyTheTablesStoredExactlyAsIt) {
  open();
  signInManager();
  FloorSettingsState& f = floor(Json::parse(R"([
    {"_id":"a/1","tableNumber":"1","room":"Inside"},
    {"_id":"b","tableNumber":"2","room":"Inside "},
    {"_id":"c","tableNumber":"3","room":"Outdoor"}
  ])"));
  ASSERT_EQ(f.cards().size(), 2);  // "Inside " shows on the Inside card
  cloud.respond("PATCH", kDefs + "/a%2F1", ScriptedResponse::json({{"ok", true}}));
  asks.text_ = QStringLiteral("  Upstairs ");
  await(f.renameRoomNow(QStringLiteral("Inside")));
  EXPECT_EQ(asks.textAsked, QStringList{"Rename \"Inside\"|Inside"});
  int patches = 0;
  // Counts every PATCH whatever its path, so a request for table b or one with a wrongly encoded
  // id would show up too.
  for (const RecordedRequest& r : cloud.requests())
    if (r.method == "PATCH") ++patches;
  EXPECT_EQ(patches, 1);
  const auto sent = cloud.requestsTo("PATCH", kDefs + "/a%2F1");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].json(), Json::parse(R"({"room":"Upstairs"})"));

  // A blank answer renames nothing.
  asks.text_ = QStringLiteral("   ");
  await(f.renameRoomNow(QStringLiteral("Outdoor")));
  EXPECT_EQ(cloud.requestsTo("PATCH", kDefs + "/c").size(), 0);
}

// The stored table has a numeric number, no seats and spaces around its room. The question still
// gets clean text: "12", "4" and "Patio".
TEST_F(FloorTest, AnEditSavesTheFieldsAndRemoveDeletesWithoutAQuestion) {
  open();
  signInManager();
  FloorSettingsState& f = floor(Json::parse(R"([{"_id":"x 1","tableNumber":12,"room":" Patio "}])"));
  cloud.respond("PATCH", kDefs + "/x%201", ScriptedResponse::json({{"ok", true}}));
  cloud.respond("DELETE", kDefs + "/x%201", ScriptedResponse::json({{"ok", true}}));
  // The flag says whether to remove; then come number, seats and room. The seats are far beyond an
  // int and are held at 2147483647, the largest 32-bit value, while the two texts are trimmed.
  asks.edit = TableEditAnswer{false, " 12A ", "99999999999999", " Garden "};
  await(f.editNow(0));
  ASSERT_EQ(asks.editAsked.size(), 1);
  EXPECT_EQ(asks.editAsked[0].value("number").toString(), "12");
  EXPECT_EQ(asks.editAsked[0].value("seats").toString(), "4");
  EXPECT_EQ(asks.editAsked[0].value("room").toString(), "Patio");
  const auto patched = cloud.requestsTo("PATCH", kDefs + "/x%201");
  ASSERT_EQ(patched.size(), 1);
  EXPECT_EQ(patched[0].json(), Json::parse(R"({"tableNumber":"12A","seats":2147483647,"room":"Garden"})"));
  // With the remove flag set the other fields can stay empty. The scripted list has not changed,
  // so index 0 is still table "x 1".
  asks.edit = TableEditAnswer{true, {}, {}, {}};
  await(f.editNow(0));
  const auto removed = cloud.requestsTo("DELETE", kDefs + "/x%201");
  ASSERT_EQ(removed.size(), 1);
  EXPECT_TRUE(removed[0].body.isEmpty());
  EXPECT_TRUE(asks.confirmAsked.isEmpty());
}

// The tables can be read without a manager, but each of the three changes stops before it asks its
// question. That is why the scripts record nothing and the same notice appears three times.
TEST_F(FloorTest, WithoutAManagerNothingChanges) {
  open();
  FloorSettingsState& f = floor(plan(1, 2));
  asks.run = TableRunAnswer{"3", "4", "4", ""};
  await(f.addTablesNow());
  await(f.editNow(0));
  await(f.renameRoomNow(QStringLiteral("Inside")));
  EXPECT_TRUE(asks.runRooms.isEmpty() && asks.editAsked.isEmpty() && asks.textAsked.isEmpty());
  EXPECT_EQ(notices, QStringList(3, "! Sign in as manager first — Settings › Staff › Manager"));
  EXPECT_EQ(cloud.requestsTo("POST", kDefs).size(), 0);
}

// The stray string in the list is passed over and the two tables around it stay. Seats given as
// "lots" show as 4p, and a numeric table number shows as text.
TEST_F(FloorTest, AnswersOfTheWrongShapeShowTheirErrorAndKeepTheList) {
  open();
  FloorSettingsState& f = floor(Json::parse(R"([{"_id":"a","tableNumber":"1"},"stray",{"_id":"b","tableNumber":2,"seats":"lots"}])"));
  ASSERT_EQ(f.tables().size(), 2u);
  EXPECT_EQ(f.cards()[0].toMap().value("chips").toList()[1].toMap().value("text").toString(), "2  ·  4p");
  const struct {
    ScriptedResponse answer;
    const char* error;
  } cases[] = {
      {ScriptedResponse::json({{"tables", Json::array()}}), "The answer is not a list of tables."},
      {ScriptedResponse::make(200, "[{\"_id\":", "application/json"), "The answer is not JSON."},
      {ScriptedResponse::json({{"message", "nope"}}, 500), "HTTP 500"},
  };
  // Each failed read replaces only the error text; the two tables already shown remain. For the
  // 500 answer the status is shown and not the message in its body.
  for (const auto& c : cases) {
    cloud.respond("GET", "/api/device/table-defs", c.answer);
    await(f.loadNow());
    EXPECT_EQ(f.error(), c.error);
    EXPECT_EQ(f.tables().size(), 2u);
  }
  // Reading goes by the till's device token and carries no authorization header.
  const auto read = cloud.requestsTo("GET", "/api/device/table-defs").last();
  EXPECT_EQ(read.header("x-device-token"), kTillToken.toUtf8());
  EXPECT_FALSE(read.hasHeader("authorization"));
}

// --- the people ------------------------------------------------------------------------------------------------------

class PeopleTest : public SettingsTest {
 protected:
  // Unlike floor(), this needs no wait: the roster comes from the till's menu, which open() has
  // already fetched.
  StaffSettingsState& people() {
    people_ = std::make_unique<StaffSettingsState>();
    record(*people_);
    people_->attach(services(), &asks);
    return *people_;
  }
  std::unique_ptr<StaffSettingsState> people_;
};

TEST_F(PeopleTest, ABlankFirstNameSendsNothingAndEachAdditionHasAPasswordOfItsOwn) {
  open();
  signInManager();
  StaffSettingsState& p = people();
  cloud.respond("POST", "/api/admin/staff", ScriptedResponse::json({{"ok", true}}));
  // Taken in order, one for each addNow(). The blank first name sends nothing, an empty last name
  // is accepted, and the flag on Eve makes her a manager.
  asks.people = {NewPersonAnswer{"   ", "Smith", false}, NewPersonAnswer{" Dee ", "", false},
                 NewPersonAnswer{"Eve", " Ng ", true}};
  await(p.addNow());
  EXPECT_EQ(cloud.requestsTo("POST", "/api/admin/staff").size(), 0);
  // The question is given the two starting PINs that open() stored, the bosses' first.
  EXPECT_EQ(asks.personAsked, QStringList{"907580|8069"});
  await(p.addNow());
  await(p.addNow());
  const auto sent = cloud.requestsTo("POST", "/api/admin/staff");
  ASSERT_EQ(sent.size(), 2);
  const Json first = sent[0].json(), second = sent[1].json();
  EXPECT_EQ(first["firstName"], "Dee");
  EXPECT_EQ(first["lastName"], "");
  EXPECT_EQ(first["role"], "staff");
  EXPECT_EQ(second["lastName"], "Ng");
  EXPECT_EQ(second["role"], "manager");
  const QString a = QString::fromStdString(first["password"].get<std::string>());
  const QString b = QString::fromStdString(second["password"].get<std::string>());
  EXPECT_EQ(a.size(), 16);
  EXPECT_NE(a, b);
  // The new passwords may show up neither in the device log nor in a notice.
  EXPECT_FALSE(inLog(a) || inLog(b));
  for (const QString& n : notices) EXPECT_FALSE(n.contains(a) || n.contains(b));
}

// Ada is missing from this roster, so Bo is the only one who could approve a reset, and nobody may
// approve their own.
TEST_F(PeopleTest, TheOnlyManagerCannotBeResetAndAResetDropsTheHashAtOnce) {
  open(tillProfile(), Json::parse(R"([
    {"_id":"o1","name":"Bo","role":"owner","pinHash":"abc"},
    {"_id":"s1","name":"Cy","role":"staff","pinHash":"def"}
  ])"));
  StaffSettingsState& p = people();
  EXPECT_TRUE(p.roster()[0].toMap().value("canReset").toBool());
  // The question comes first and the search for another manager after it, so the confirmation is
  // recorded even though the reset then stops.
  await(p.resetPinNow(QStringLiteral("o1")));
  // The PIN named follows the role: the owner goes back to 907580, while Cy below goes back to
  // 8069.
  EXPECT_EQ(asks.confirmAsked.last(),
            "Reset Bo’s PIN?|It goes back to 907580. Bo changes it at the pad the next time they sign in.|Reset");
  EXPECT_EQ(notices, QStringList{"Nobody else on the roster is a manager."});
  EXPECT_TRUE(asks.pinSheetFor.isEmpty());

  // Cy by Bo, who puts in his PIN; the server answers the PIN now in force.
  cloud.respond("POST", "/api/device/staff/s1/pin/reset", ScriptedResponse::json({{"pin", "5555"}}));
  asks.managerPinAnswer = QStringLiteral("246810");
  // Bo is the only possible manager here, so his PIN sheet opens without asking which manager.
  await(p.resetPinNow(QStringLiteral("s1")));
  EXPECT_EQ(asks.confirmAsked.last(),
            "Reset Cy’s PIN?|It goes back to 8069. Cy changes it at the pad the next time they sign in.|Reset");
  EXPECT_EQ(asks.pinSheetFor, QStringList{"Bo"});
  const auto sent = cloud.requestsTo("POST", "/api/device/staff/s1/pin/reset");
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].json(), Json::parse(R"({"managerId":"o1","managerPin":"246810"})"));
  // The scripted bootstrap still gives Cy a hash, so its absence comes from the reset itself and
  // not from a newly read roster.
  EXPECT_FALSE(till->menu()->staff()[1].pinHash.has_value());
  EXPECT_EQ(p.roster()[1].toMap().value("line").toString(), "staff  ·  still on the default PIN");
  // With the hash gone Cy is on the default PIN, and there is nothing left to reset.
  EXPECT_FALSE(p.roster()[1].toMap().value("canReset").toBool());
  // The notice names the PIN the server answered, 5555, and not the 8069 that the question had
  // announced.
  EXPECT_EQ(notices.last(), "Cy’s PIN is 5555 again — they change it when they next sign in.");
  EXPECT_FALSE(inLog("246810"));
  EXPECT_FALSE(p.busy());
}

// With two managers on the roster, the reset first asks which one approves and then opens that
// person's PIN sheet.
TEST_F(PeopleTest, ARefusedResetSaysWhyAndKeepsTheHash) {
  open();
  StaffSettingsState& p = people();
  cloud.respond("POST", "/api/device/staff/s1/pin/reset", ScriptedResponse::json({{"message", "Wrong manager PIN"}}, 403));
  asks.choices = {1};  // Bo of Ada and Bo
  asks.managerPinAnswer = QStringLiteral("135790");
  await(p.resetPinNow(QStringLiteral("s1")));
  EXPECT_EQ(asks.chooseTitles, QStringList{"Which manager?"});
  EXPECT_EQ(asks.pinSheetFor, QStringList{"Bo"});
  EXPECT_EQ(notices.last(), "! Wrong manager PIN");
  // Index 2 is Cy in the default roster; a refusal must leave the hash where it was.
  EXPECT_TRUE(till->menu()->staff()[2].pinHash.has_value());
  for (const QString& n : notices) EXPECT_FALSE(n.contains("135790"));

  // The sheet dismissed: nothing is sent.
  asks.choices = {0};
  // Ada is chosen this time, but her sheet gives no PIN. The count of one below is the refused
  // request from before.
  asks.managerPinAnswer = std::nullopt;
  await(p.resetPinNow(QStringLiteral("s1")));
  EXPECT_EQ(cloud.requestsTo("POST", "/api/device/staff/s1/pin/reset").size(), 1);
}

}  // namespace

namespace {

// An empty name gets "?" as its badge. An unknown role is shown as it stands, and a null role
// leaves its place in the line empty.
TEST_F(PeopleTest, ARosterWithEmptyNamesAndUnknownRolesStillShowsAndAsksFourDigits) {
  open(tillProfile(), Json::parse(R"([{"_id":"x","name":"","role":"chef"},{"_id":"y","name":"Dee","role":null},
                                      {"_id":"z","name":"Eve","role":"owner","pinHash":"h"}])"));
  StaffSettingsState& p = people();
  const QVariantList roster = p.roster();
  ASSERT_EQ(roster.size(), 3);
  EXPECT_EQ(roster[0].toMap().value("badge").toString(), "?");
  EXPECT_EQ(roster[0].toMap().value("line").toString(), "chef  ·  still on the default PIN");
  EXPECT_EQ(roster[1].toMap().value("line").toString(), "  ·  still on the default PIN");
  // Picks the first person, the one without a name. The PIN question must still be asked, for four
  // digits, although the answer then dismisses it.
  asks.choices = {0};
  asks.pin = std::nullopt;
  await(screen().staff()->changePinNow());
  ASSERT_EQ(asks.pinAsked.size(), 1);
  EXPECT_EQ(asks.pinAsked[0], (QPair<QString, int>{"", 4}));
}

}  // namespace
