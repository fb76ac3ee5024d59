// The printer list: reading and writing printers, roles, widths, the device's edits and the merge of the cloud's
// printer list.

#include "core/platform/preferences.h"
#include "printing/station_printers.h"
#include "printing_env.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// Takes the parse result without checking it, so the text must be valid JSON. The test for broken
// text therefore writes its string straight into the preferences.
Json parse(const char* text) { return *jr::parse(text); }

// A wide printer reached by its host, with default options unless the test gives some. Tests that
// need a narrow one call the constructor themselves.
StationPrinter net(const QString& station, const QString& host, StationPrinterOptions o = {}) {
  return StationPrinter(station, host, true, std::move(o));
}

// Lists the printers in their order as host:port, so one comparison checks which printers are
// there, their ports and their places. An integrated printer is shown by a word in place of its
// address.
QStringList hosts(const StationPrinters& printers) {
  QStringList out;
  for (const auto& p : printers.printers()) out.push_back(p.integrated() ? QStringLiteral("integrated") : p.address());
  return out;
}

// Counts the change notifications of a list.
struct ChangeCount {
  int count = 0;
  // The connection captures this and has no context object, so it lasts as long as the list does.
  // The counter must therefore not be copied or moved, and the list must not change after the
  // counter is gone. Notifications from before it was created are not counted.
  explicit ChangeCount(StationPrinters* printers) {
    QObject::connect(printers, &StationPrinters::changed, [this] { ++count; });
  }
};


class StationPrintersTest : public tavrin::test::PrintingTest {
 protected:
  // The printer list after a start with this list stored.
  StationPrinters& loaded(const Json& list) {
    // The list has to be in the preferences before load() reads them. A test creates its
    // ChangeCount after this call, so the notification of the load itself is not in its count.
    prefs().setString(StationPrinters::kPrefsKey, QString::fromStdString(list.dump()));
    printers.load();
    return printers;
  }
  // What the preferences hold now, in memory, whether or not it has reached the file. Without a
  // stored list this is a null Json.
  Json storedList() {
    auto text = prefs().getString(StationPrinters::kPrefsKey);
    return text ? *jr::parse(text->toStdString()) : Json();
  }
};

}  // namespace

// ---- one printer ---------------------------------------------------------------------------------------------

struct DoesCase {
  const char* json;
  const char* station;
  bool served;
};

class StationPrinterDoes : public ::testing::TestWithParam<DoesCase> {};

// The name asked for is trimmed and lower-cased like the roles, so "KITCHEN " finds the station "
// Kitchen ". An empty name is answered with yes by the printer whose role comes from its station,
// but with no by those left without any role.
TEST_P(StationPrinterDoes, ServesItsRoles) {
  const auto& c = GetParam();
  const StationPrinter p = StationPrinter::fromJson(parse(c.json));
  EXPECT_EQ(p.does(QString::fromUtf8(c.station)), c.served) << c.json << " / \"" << c.station << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Roles, StationPrinterDoes,
    ::testing::Values(
        // Without "roles" the station, trimmed and lower-cased, is the one role.
        DoesCase{R"({"station":" Kitchen ","host":"10.0.0.5"})", "kitchen", true},
        DoesCase{R"({"station":" Kitchen ","host":"10.0.0.5"})", "KITCHEN ", true},
        DoesCase{R"({"station":" Kitchen ","host":"10.0.0.5"})", "", true},
        DoesCase{R"({"station":" Kitchen ","host":"10.0.0.5"})", "bar", false},
        // An empty role list serves no named station, and not the empty one either.
        DoesCase{R"({"station":"Kitchen","host":"10.0.0.5","roles":[]})", "kitchen", false},
        DoesCase{R"({"station":"Kitchen","host":"10.0.0.5","roles":[]})", "", false},
        // Given roles are trimmed and lower-cased; empty ones are dropped.
        DoesCase{R"({"station":"Kitchen","host":"10.0.0.5","roles":[" Bar ","","PASS"]})", "bar", true},
        DoesCase{R"({"station":"Kitchen","host":"10.0.0.5","roles":[" Bar ","","PASS"]})", "pass", true},
        DoesCase{R"({"station":"Kitchen","host":"10.0.0.5","roles":[" Bar ","","PASS"]})", "kitchen", false},
        // A blank station without roles serves nothing.
        DoesCase{R"({"station":"  ","host":"10.0.0.5"})", "", false}));

// A network printer is wide unless told otherwise and an integrated one is narrow unless told
// otherwise. Only a real JSON boolean counts as being told: "no" leaves the network printer wide
// and 1 leaves the integrated one narrow.
TEST(StationPrinter, WidthDefaultsDependOnTheKindOfPrinter) {
  EXPECT_TRUE(StationPrinter::fromJson(parse(R"({"station":"k","host":"h"})")).wide());
  EXPECT_FALSE(StationPrinter::fromJson(parse(R"({"station":"k","host":"h","wide":false})")).wide());
  EXPECT_TRUE(StationPrinter::fromJson(parse(R"({"station":"k","host":"h","wide":"no"})")).wide());
  EXPECT_FALSE(StationPrinter::fromJson(parse(R"({"station":"k","host":"","integrated":true})")).wide());
  EXPECT_TRUE(StationPrinter::fromJson(parse(R"({"station":"k","host":"","integrated":true,"wide":true})")).wide());
  EXPECT_FALSE(StationPrinter::fromJson(parse(R"({"station":"k","host":"","integrated":true,"wide":1})")).wide());
}

// A flag of the wrong type is quietly read as false: neither the text "true" nor the number 1 sets
// it. A port with a fraction loses it, so 9101.7 becomes 9101.
TEST(StationPrinter, ReadsFlagsOnlyWhenTrueAndTruncatesThePort) {
  const StationPrinter p = StationPrinter::fromJson(
      parse(R"({"station":"Bar","host":"10.0.0.9","port":9101.7,"backup":"true","local":1,"synced":true})"));
  EXPECT_EQ(p.port(), 9101);
  EXPECT_FALSE(p.backup());
  EXPECT_FALSE(p.local());
  EXPECT_TRUE(p.synced());
  // A missing port becomes 9100 and a missing station an empty text, so an object with only a host
  // can be read.
  EXPECT_EQ(StationPrinter::fromJson(parse(R"({"host":"h"})")).port(), 9100);
  EXPECT_EQ(StationPrinter::fromJson(parse(R"({"host":"h"})")).station(), QString());
  // A port of the wrong type is not replaced by the default but throws. A stored list stops
  // loading at such an entry, and a merge of the cloud's list skips it.
  EXPECT_THROW(StationPrinter::fromJson(parse(R"({"host":"h","port":"9100"})")), JsonError);
}

TEST(StationPrinter, WritesItsJsonInOrderAndReadsItBack) {
  // The roles are lower-cased on construction while the station keeps its capital, which is why
  // the JSON has "kitchen" next to "Kitchen". It is also why the printer read back can be equal to
  // this one.
  const StationPrinter p(QStringLiteral("Kitchen"), QStringLiteral("192.168.1.40"), false,
                         {.port = 9101, .local = false, .integrated = false, .backup = true, .synced = true,
                          .roles = QStringList{QStringLiteral("Kitchen"), QStringLiteral("pass")}});
  // Compares the dumped text and not the parsed values, so the order of the keys is part of what
  // is checked.
  EXPECT_EQ(p.toJson().dump(),
            R"({"roles":["kitchen","pass"],"station":"Kitchen","host":"192.168.1.40","port":9101,"wide":false,)"
            R"("backup":true,"local":false,"integrated":false,"synced":true})");
  EXPECT_EQ(StationPrinter::fromJson(p.toJson()), p);
}

TEST(StationPrinter, SameJobsComparesStationWidthBackupAndRolesOnly) {
  const StationPrinter a = net(QStringLiteral("k"), QStringLiteral("10.0.0.1"),
                               {.roles = QStringList{QStringLiteral("a"), QStringLiteral("b")}});
  // A different host, port and local flag do not matter, and neither does the order of the roles.
  // The station is compared exactly as written, so "K" in the next check is a different job from
  // "k".
  EXPECT_TRUE(a.sameJobs(net(QStringLiteral("k"), QStringLiteral("10.0.0.2"),
                             {.port = 1, .local = true, .roles = QStringList{QStringLiteral("b"), QStringLiteral("a")}})));
  EXPECT_FALSE(a.sameJobs(net(QStringLiteral("K"), QStringLiteral("10.0.0.1"),
                              {.roles = QStringList{QStringLiteral("a"), QStringLiteral("b")}})));
  EXPECT_FALSE(a.sameJobs(net(QStringLiteral("k"), QStringLiteral("10.0.0.1"), {.roles = QStringList{QStringLiteral("a")}})));
  EXPECT_FALSE(a.sameJobs(StationPrinter(QStringLiteral("k"), QStringLiteral("10.0.0.1"), false,
                                         {.roles = QStringList{QStringLiteral("a"), QStringLiteral("b")}})));
  EXPECT_FALSE(a.sameJobs(net(QStringLiteral("k"), QStringLiteral("10.0.0.1"),
                              {.backup = true, .roles = QStringList{QStringLiteral("a"), QStringLiteral("b")}})));
}

// ---- the list ------------------------------------------------------------------------------------------------

TEST_F(StationPrintersTest, LoadReadsObjectsAndStopsAtTheFirstUnreadableEntry) {
  // The number and the text are passed over because they are not objects, and reading goes on to
  // Bar. The port of Pass is an object's value of the wrong type, which ends the load, so Late is
  // missing although nothing is wrong with it.
  loaded(parse(R"([{"station":"Kitchen","host":"10.0.0.1"}, 7, "x",
                   {"station":"Bar","host":"10.0.0.2"},
                   {"station":"Pass","host":"10.0.0.3","port":"bad"},
                   {"station":"Late","host":"10.0.0.4"}])"));
  EXPECT_EQ(hosts(printers), (QStringList{QStringLiteral("10.0.0.1:9100"), QStringLiteral("10.0.0.2:9100")}));
  const auto unreadable = findLog(QStringLiteral("the stored printer list could not be read"));
  ASSERT_TRUE(unreadable) << "what was not read is in the device log";
  EXPECT_EQ(unreadable->level, LogLevel::warn);
  // The 2 counts printers that were kept, not entries that were passed: the bad one is the fifth
  // in the stored list.
  EXPECT_TRUE(unreadable->detail->endsWith(QStringLiteral("; kept the first 2 printer(s)")))
      << unreadable->detail->toStdString();
}

// Whoever shows the list can rely on a notification from each load, even one that leaves the list
// empty. Only the broken text is logged; having nothing stored is normal, so there is one warning
// after two loads.
TEST_F(StationPrintersTest, LoadNotifiesEvenWhenNothingIsStoredOrTheTextIsBroken) {
  ChangeCount spy(&printers);
  printers.load();
  EXPECT_EQ(spy.count, 1);
  EXPECT_TRUE(printers.printers().empty());

  prefs().setString(StationPrinters::kPrefsKey, QStringLiteral("[{\"host\":"));
  printers.load();
  EXPECT_EQ(spy.count, 2);
  EXPECT_TRUE(printers.printers().empty());
  EXPECT_EQ(countLog(QStringLiteral("the stored printer list could not be read"), LogLevel::warn), 1);
}

TEST_F(StationPrintersTest, EditsAreSavedAndReadBackByANewList) {
  // Edits are saved only once the list has been loaded, so without this line nothing would reach
  // the file.
  printers.load();
  ChangeCount spy(&printers);
  printers.add(net(QStringLiteral("Kitchen"), QStringLiteral("10.0.0.1")));
  printers.add(net(QStringLiteral("Bar"), QStringLiteral("10.0.0.2"), {.port = 9101}));
  printers.add(net(QStringLiteral("Pass"), QStringLiteral("10.0.0.3")));
  printers.removeAt(0);
  printers.removeAt(7);  // no such printer: nothing happens
  // Three additions and one removal. The removal at index 7 must not notify, or the count would be
  // 5.
  EXPECT_EQ(spy.count, 4);
  ASSERT_TRUE(tavrin::test::waitUntil([&] { return !prefs().dirty(); }));  // the preferences' writer has written them

  // Read from the file, as after a restart, not from memory.
  Preferences fromDisk(data.prefsFile());
  // The second list has its own preferences, read from the file, and takes the rest from the
  // fixture. Kitchen was at index 0 when it was removed, so Bar and Pass are left in their order.
  StationPrinters again(fromDisk, log(), settings, roll, starPrinting, rawPrinter);
  again.load();
  EXPECT_EQ(hosts(again), (QStringList{QStringLiteral("10.0.0.2:9101"), QStringLiteral("10.0.0.3:9100")}));
}

TEST_F(StationPrintersTest, ASaveThatCannotBeWrittenFailsTheEdit) {
  printers.load();
  // A folder where the preferences file should be makes every write fail.
  QDir().mkpath(data.prefsFile());
  // The write goes out after the edit; once it has failed (and is logged), the next edit says so.
  printers.add(net(QStringLiteral("Kitchen"), QStringLiteral("10.0.0.1")));
  // The failed write has to be noticed before the second add. Without the wait that add could run
  // while the first write was still pending, and would have no failure to report.
  ASSERT_TRUE(tavrin::test::waitUntil([&] { return prefs().failing(); }));
  EXPECT_EQ(logCount(QStringLiteral("The preferences file could not be written")), 1);
  EXPECT_THROW(printers.add(net(QStringLiteral("Bar"), QStringLiteral("10.0.0.2"))), std::runtime_error);
  // The add that threw had already put its printer into the list, so Bar is there next to Kitchen.
  // A caller must not take the exception to mean that the edit was undone.
  EXPECT_EQ(printers.printers().size(), 2u) << "the edits stand in memory";
  QDir().rmdir(data.prefsFile());
}

// Until the stored list has been read, an edit stays in memory. Saving it then would replace the
// stored printers with a list that does not contain them.
TEST_F(StationPrintersTest, EditsBeforeLoadAreNotSaved) {
  printers.add(net(QStringLiteral("Kitchen"), QStringLiteral("10.0.0.1")));
  EXPECT_EQ(printers.printers().size(), 1u);
  EXPECT_FALSE(prefs().contains(StationPrinters::kPrefsKey));
}

// The width is 576 when the integrated printer is wide and 384 when it is narrow or there is none.
// Setting the width creates that printer if the list lacks one, as a local entry without station,
// host or roles.
TEST_F(StationPrintersTest, OwnRollWidthFollowsTheIntegratedPrinter) {
  EXPECT_EQ(printers.ownRollWidth(), 384) << "before anything is loaded";

  printers.load();
  ChangeCount spy(&printers);

  printers.setIntegratedWide(true);
  ASSERT_EQ(printers.printers().size(), 1u);
  // Refers to an element inside the list, so it is read only up to the next edit.
  const StationPrinter& added = printers.printers()[0];
  EXPECT_TRUE(added.integrated());
  EXPECT_TRUE(added.local());
  EXPECT_TRUE(added.station().isEmpty());
  EXPECT_TRUE(added.host().isEmpty());
  EXPECT_TRUE(added.roles().isEmpty());
  EXPECT_EQ(printers.ownRollWidth(), 576);
  EXPECT_EQ(spy.count, 1);

  printers.setIntegratedWide(true);
  EXPECT_EQ(spy.count, 1) << "the same width neither saves nor notifies";

  printers.setIntegratedWide(false);
  EXPECT_EQ(spy.count, 2);
  EXPECT_EQ(printers.ownRollWidth(), 384);
  // The second width was set on the entry that was already there; no second integrated printer was
  // added.
  EXPECT_EQ(printers.printers().size(), 1u);
}

// Setting the width on the device makes the entry the device's own: synced goes off and local goes
// on. Host, backup and roles stay as they were, so the printer goes on doing the same jobs.
TEST_F(StationPrintersTest, SettingTheIntegratedWidthKeepsItsJobsAndTakesItOffTheCloud) {
  loaded(parse(R"([{"station":"Till","host":"POS-80","integrated":true,"synced":true,"backup":true,
                    "roles":["counter"],"wide":false}])"));
  printers.setIntegratedWide(true);
  const StationPrinter& p = printers.printers().at(0);
  EXPECT_TRUE(p.wide());
  EXPECT_FALSE(p.synced());
  EXPECT_TRUE(p.local());
  EXPECT_TRUE(p.backup());
  EXPECT_EQ(p.host(), QStringLiteral("POS-80"));
  EXPECT_EQ(p.roles(), QStringList{QStringLiteral("counter")});
  // The new width is in the stored list as well, so it is still there after the next load.
  EXPECT_TRUE(storedList()[0]["wide"].get<bool>());
}

// ---- the cloud's list ----------------------------------------------------------------------------------------

TEST_F(StationPrintersTest, CloudPrintersAreAddedAndALaterDuplicateWins) {
  // Six entries come in and three printers come out: the text and the entry with an empty host are
  // passed over, and Grill falls together with Kitchen.
  printers.load();
  printers.applyServer(parse(R"([
      {"host":" 192.168.1.40 ","port":9100,"station":"Kitchen"},
      "not a printer",
      {"host":"","station":"Bar"},
      {"host":"192.168.1.41","station":"Bar","wide":false,"backup":true,"roles":["Bar","Pass"]},
      {"host":"192.168.1.40","station":"Grill"},
      {"integrated":true,"station":"Till"}])"));
  ASSERT_EQ(printers.printers().size(), 3u);
  const auto& kitchen = printers.printers()[0];
  // The host is trimmed and a missing port is 9100, so the first and fifth entries have the same
  // address. The later one wins but takes the place of the earlier, which is why Grill stands
  // first. Stations from the cloud are stored in lower case.
  EXPECT_EQ(kitchen.address(), QStringLiteral("192.168.1.40:9100"));
  EXPECT_EQ(kitchen.station(), QStringLiteral("grill"));
  EXPECT_TRUE(kitchen.synced());
  EXPECT_TRUE(kitchen.wide());
  const auto& bar = printers.printers()[1];
  EXPECT_FALSE(bar.wide());
  EXPECT_TRUE(bar.backup());
  EXPECT_EQ(bar.roles(), (QStringList{QStringLiteral("bar"), QStringLiteral("pass")}));
  const auto& till = printers.printers()[2];
  EXPECT_TRUE(till.integrated());
  EXPECT_FALSE(till.wide()) << "an integrated printer without a width is 58 mm";
  // Entries from the cloud are marked as synced and not as local, the integrated one included.
  EXPECT_FALSE(till.local());
  EXPECT_EQ(storedList().size(), 3u);
}

TEST_F(StationPrintersTest, CloudEntriesFollowTheCloudAndDeviceEntriesStay) {
  // The synced mark decides what the merge may remove: pass has it and goes once the cloud no
  // longer lists it, while Office does not and stays, with its capital letter untouched.
  loaded(parse(R"([
      {"station":"kitchen","host":"10.0.0.1","synced":true},
      {"station":"bar","host":"10.0.0.2","synced":true},
      {"station":"pass","host":"10.0.0.3","synced":true},
      {"station":"Office","host":"10.0.0.9"}])"));
  printers.applyServer(parse(R"([
      {"host":"10.0.0.1","station":"kitchen"},
      {"host":"10.0.0.2","station":"cocktails"}])"));
  // Unchanged kitchen kept, bar replaced in its place, pass no longer listed removed, the device's own kept.
  EXPECT_EQ(hosts(printers),
            (QStringList{QStringLiteral("10.0.0.1:9100"), QStringLiteral("10.0.0.2:9100"), QStringLiteral("10.0.0.9:9100")}));
  EXPECT_EQ(printers.printers()[1].station(), QStringLiteral("cocktails"));
  EXPECT_EQ(printers.printers()[2].station(), QStringLiteral("Office"));
}

TEST_F(StationPrintersTest, ACloudPrinterTakesTheDeviceEntryAtItsPlace) {
  // Neither entry is synced, and each meets a cloud printer for the same place: the first by its
  // address, the second because both are integrated. The cloud's version replaces them where they
  // stand, so the order of the list is kept.
  loaded(parse(R"([
      {"station":"Kitchen","host":"10.0.0.1"},
      {"station":"Till","host":"","integrated":true,"local":true,"wide":true}])"));
  printers.applyServer(parse(R"([
      {"host":"10.0.0.1","station":"Kitchen"},
      {"integrated":true,"station":"till","wide":false}])"));
  ASSERT_EQ(printers.printers().size(), 2u);
  EXPECT_TRUE(printers.printers()[0].synced());
  EXPECT_EQ(printers.printers()[0].station(), QStringLiteral("kitchen"));
  EXPECT_TRUE(printers.printers()[1].synced());
  EXPECT_FALSE(printers.printers()[1].wide()) << "the cloud's integrated printer replaces the device's width";
}

TEST_F(StationPrintersTest, ASpoolerPrinterForTheSamePlaceKeepsTheCloudPrinterOut) {
  // These entries are local but not integrated, which sets them apart from the two in the test
  // before. The cloud's entry is dropped in both cases, the second time although it calls itself
  // integrated, because its host is the name the device already uses.
  loaded(parse(R"([
      {"station":"Kitchen","host":"10.0.0.1","local":true},
      {"station":"Till","host":"POS-80","local":true}])"));
  ChangeCount spy(&printers);
  printers.applyServer(parse(R"([
      {"host":"10.0.0.1","station":"Kitchen"},
      {"integrated":true,"host":"POS-80","station":"till"}])"));
  EXPECT_EQ(printers.printers().size(), 2u);
  EXPECT_FALSE(printers.printers()[0].synced());
  EXPECT_EQ(spy.count, 0) << "nothing changed, nothing saved";
}

TEST_F(StationPrintersTest, AnUnchangedCloudListChangesNothing) {
  loaded(parse(R"([{"station":"kitchen","host":"10.0.0.1","synced":true}])"));
  ChangeCount spy(&printers);
  // The station is trimmed and lower-cased before the comparison, so " Kitchen " equals the stored
  // "kitchen" and the merge neither saves nor notifies.
  printers.applyServer(parse(R"([{"host":"10.0.0.1","station":" Kitchen "}])"));
  EXPECT_EQ(spy.count, 0);
  // An empty list is a valid answer from the cloud and means that it has no printers, so every
  // synced entry goes.
  printers.applyServer(parse(R"([])"));
  EXPECT_EQ(spy.count, 1);
  EXPECT_TRUE(printers.printers().empty()) << "a printer the cloud stopped listing goes at the next merge";
}

// Each bad entry is skipped on its own with a warning and the merge carries on, so the printer
// after them still arrives. Loading the stored list is stricter and stops at the first such entry.
TEST_F(StationPrintersTest, CloudEntriesWithValuesOfTheWrongKindAreSkippedAndLogged) {
  printers.load();
  printers.applyServer(parse(R"([
      {"host":"10.0.0.1","port":"x"},
      {"host":"10.0.0.2","roles":"kitchen"},
      {"host":"10.0.0.3","station":"bar"}])"));
  EXPECT_EQ(hosts(printers), QStringList{QStringLiteral("10.0.0.3:9100")});
  EXPECT_EQ(countLog(QStringLiteral("a printer from the cloud was skipped"), LogLevel::warn), 2);
}
