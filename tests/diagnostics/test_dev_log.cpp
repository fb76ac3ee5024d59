// The diagnostics log screen's state over the device log: the filter and its counter, following the log line by
// line, clearing, copying the log's own text, the hub bar and the open-tables block.
#include "diagnostics_env.h"

#include "roles/terminal/diagnostics/dev_log_model.h"
#include "roles/terminal/diagnostics/dev_log_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// The state under test sits on top of the base fixture's diagnostics: openLog builds both, the
// tests then write through log() and read the result back from the state and its model.
class DevLogTest : public DiagnosticsTest {
 protected:
  // The diagnostics must exist before the state is attached to them, so open() comes first. What
  // adjust puts into the services, such as a hub or a list of open tables, is therefore in place
  // when the state attaches.
  void openLog(const std::function<void(DiagnosticsServices&)>& adjust = nullptr) {
    open(tillProfile(), adjust);
    state = std::make_unique<DevLogState>();
    state->attach(*diagnostics);
  }
  // The messages shown, newest first.
  QStringList shown() const {
    QStringList out;
    for (int i = 0; i < state->model()->count(); ++i) out << state->model()->lineAt(i)->message;
    return out;
  }
  // Goes through data() with an index, the way a view reads a row, so the tests check what is
  // drawn and not the log line behind it.
  QString role(int row, DevLogModel::Role r) const {
    return state->model()->data(state->model()->index(row), r).toString();
  }

  // Declared in the derived fixture, so it is destroyed before the base fixture's own members,
  // among them the diagnostics it is attached to.
  std::unique_ptr<DevLogState> state;
};

TEST_F(DevLogTest, TheDevicesChipWithASearchShowsTheMatchingLanLinesAgainstTheWholeLog) {
  openLog();
  log().add("lan", "hub link up");
  log().add("net", "the hub server answered");
  log().add("lan", "a screen joined the HUB", QStringLiteral("hub in the detail"));
  log().add("lan", "beacon heard", QStringLiteral("from the hub"));
  log().add("till", "cash sale taken");
  // Read from the log instead of being written as 5, so the test holds whatever the log already
  // contained when the screen opened.
  const int total = int(log().lines().size());
  EXPECT_EQ(state->shown(), total);
  state->setChannel("lan");
  state->setQuery("HUB");
  // Two of the five lines pass. "beacon heard" is a lan line but has the word in its detail alone,
  // and "the hub server answered" has it in the message but belongs to net. The counter then puts
  // these 2 against the whole log, not against the lan lines.
  EXPECT_EQ(shown(), (QStringList{"a screen joined the HUB", "hub link up"}));
  EXPECT_EQ(state->counter(), QStringLiteral("2 / %1").arg(total));
  // Nothing matches: the list is empty though the log is not.
  state->setQuery("no such words");
  EXPECT_EQ(state->shown(), 0);
  EXPECT_EQ(state->total(), total);
  state->setChannel("all");
  state->setQuery("");
  EXPECT_EQ(state->shown(), total);
}

TEST_F(DevLogTest, ANewLineGoesInAtTheTopAndOldOnesLeaveAtTheBottomWithoutARebuild) {
  openLog();
  state->setChannel("print");
  log().add("print", "first");
  // "first" is already in the list when the spies are made, so they count just the changes that
  // follow.
  DevLogModel& model = *state->model();
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
  log().add("print", "second", QStringLiteral("its detail"), LogLevel::warn);
  log().add("lan", "not for this chip");
  // Two lines were added but the lan line does not pass the print chip, so the model reports one
  // insertion. Arguments 1 and 2 of rowsInserted are the first and last new row: 0 and 0 mean a
  // single row at the top.
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 0);
  EXPECT_EQ(inserted[0][2].toInt(), 0);
  EXPECT_EQ(shown(), (QStringList{"second", "first"}));
  EXPECT_EQ(role(0, DevLogModel::BadgeRole), "amber");
  EXPECT_EQ(role(0, DevLogModel::MessageColourRole), "lightAmber");
  EXPECT_EQ(role(0, DevLogModel::DetailRole), "its detail");
  EXPECT_EQ(role(0, DevLogModel::IconRole), "▤");
  EXPECT_EQ(role(0, DevLogModel::StampRole), log().lines().back().stamp());
  // The log keeps its newest 1200 lines: the first print line leaves from the bottom.
  for (int i = 0; i < DevLog::kRingSize; ++i) log().add("lan", QStringLiteral("filler %1").arg(i));
  EXPECT_EQ(shown(), QStringList{});
  // The fillers push out both print lines, one at a time, which gives two removals. No reset came
  // with them: a reset would make a view drop its scroll position and build its rows again.
  EXPECT_EQ(removed.size(), 2);
  EXPECT_EQ(reset.size(), 0);
  EXPECT_EQ(state->total(), DevLog::kRingSize);
}

TEST_F(DevLogTest, ClearEmptiesListAndCounterAndLaterLinesAppear) {
  openLog();
  log().add("order", "order sent");
  ASSERT_GT(state->shown(), 0);
  state->clear();
  EXPECT_EQ(state->shown(), 0);
  EXPECT_EQ(state->counter(), "0 / 0");
  // Clearing must not detach the state from the log. The next line still arrives, and "1 / 1"
  // shows that both halves of the counter started again from zero.
  log().add("order", "after the clear");
  EXPECT_EQ(shown(), QStringList{"after the clear"});
  EXPECT_EQ(state->counter(), "1 / 1");
}

TEST_F(DevLogTest, CopyAllCopiesTheLogsOwnTextAndNothingElse) {
  openLog();
  log().add("device", "paired", QStringLiteral("as a till"));
  QSignalSpy said(state.get(), &DevLogState::notice);
  const QString copied = state->copyAll();
  // The log is read again after the copy, so this also fails if copying were to write a line of
  // its own into the log.
  EXPECT_EQ(copied, log().asText());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), log().asText());
  EXPECT_FALSE(copied.contains(kTillToken));
  ASSERT_EQ(said.size(), 1);
  EXPECT_EQ(said[0][0].toString(), "Log copied.");
  EXPECT_EQ(said[0][1].toInt(), 4000);
}

TEST_F(DevLogTest, AVeryLongLineIsFoundAndDrawnInPart) {
  openLog();
  // The searched word stands behind 102400 other characters, far beyond the part that is drawn, so
  // the line is found only if the filter reads the full message and not the shortened one.
  const QString message = QString(100 * 1024, QLatin1Char('m')) + QStringLiteral(" needle");
  log().add("sync", message, QString(1024 * 1024, QLatin1Char('d')), LogLevel::error);
  state->setQuery("NEEDLE");
  ASSERT_EQ(state->shown(), 1);
  EXPECT_LT(role(0, DevLogModel::MessageRole).size(), 5000);
  EXPECT_LT(role(0, DevLogModel::DetailRole).size(), 5000);
  EXPECT_EQ(role(0, DevLogModel::BadgeRole), "red");
  // Copy all still has all of it.
  EXPECT_TRUE(state->copyAll().contains(message));
}

TEST_F(DevLogTest, TheTitleAndTheChips) {
  openLog();
  EXPECT_EQ(state->title(), "Diagnostics · Front till");
  QStringList channels;
  for (const QVariant& c : DevLogState::chips()) channels << c.toMap().value("channel").toString();
  // The order counts as well as the content: this is the order in which the chips are offered,
  // with "all" first.
  EXPECT_EQ(channels, (QStringList{"all", "till", "net", "lan", "order", "sync", "print", "device"}));
  EXPECT_TRUE(state->live());
  state->flipLive();
  EXPECT_FALSE(state->live());
}

TEST_F(DevLogTest, TheHubBarFollowsTheHubAndNamesAttachedDevices) {
  HubView hub;
  // The hub is captured by reference and handed out afresh at each call, so the test can change
  // the variable later and let the signal announce it.
  openLog([&hub](DiagnosticsServices& s) { s.parts.hub = [&hub] { return hub; }; });
  EXPECT_FALSE(state->hubRunning());
  EXPECT_EQ(state->hubText(), "Not the hub on this network");
  EXPECT_TRUE(state->peers().isEmpty());
  QSignalSpy changed(state.get(), &DevLogState::hubChanged);
  hub.running = true;
  lan::RoomPeer pass;
  pass.address = QStringLiteral("192.168.1.20");
  pass.name = QStringLiteral("Pass");
  pass.role = QStringLiteral("kitchen");
  lan::RoomPeer nameless;
  nameless.address = QStringLiteral("192.168.1.21");
  nameless.station = QStringLiteral("bar");
  hub.peers = {pass, nameless};
  // The change reaches the state through this signal, after which it reads the hub again and sends
  // its own hubChanged.
  Q_EMIT diagnostics->hubChanged();
  EXPECT_EQ(changed.size(), 1);
  EXPECT_EQ(state->hubText(), "Hub running · 2 attached");
  ASSERT_EQ(state->peers().size(), 2);
  EXPECT_EQ(state->peers()[0].toMap().value("name").toString(), "Pass");
  EXPECT_EQ(state->peers()[0].toMap().value("detail").toString(), "kitchen · 192.168.1.20");
  // Without a name the address stands in for it. The detail still carries the address, behind the
  // station here because this peer has no role.
  EXPECT_EQ(state->peers()[1].toMap().value("name").toString(), "192.168.1.21");
  EXPECT_EQ(state->peers()[1].toMap().value("detail").toString(), "bar · 192.168.1.21");
  // The same again tells nobody.
  Q_EMIT diagnostics->hubChanged();
  // The state compares what it reads with what it already shows, so an unchanged hub causes no
  // second signal and no needless redraw.
  EXPECT_EQ(changed.size(), 1);
}

TEST_F(DevLogTest, TheOpenTablesOfTheTillsTableStore) {
  pair();
  std::unique_ptr<TerminalRoleApp> till = newTill();
  // Put together by hand instead of through openLog, because the table store comes from a till
  // that has to exist first.
  DiagnosticsServices s{*session, graph.http, log(), clock, *graph.printers};
  s.tables = till->tables();
  diagnostics = std::make_unique<TillDiagnostics>(std::move(s));
  state = std::make_unique<DevLogState>();
  state->attach(*diagnostics);
  // An empty store gives one line saying so, not an empty list, and that line is not marked as an
  // order.
  ASSERT_EQ(state->tabLines().size(), 1);
  EXPECT_EQ(state->tabLines()[0].toMap().value("text").toString(), "no open tabs on this device");
  EXPECT_FALSE(state->tabLines()[0].toMap().value("order").toBool());
  // Taken down from the top: the state uses the diagnostics, and the diagnostics were given the
  // till's tables. The till is a local and goes at the end of this body, before the fixture's
  // members, so both must be gone by then.
  state.reset();
  diagnostics.reset();
  till->stop();
}

TEST_F(DevLogTest, AnOrderUnderItsTabIsMarkedForTheDimmerLine) {
  openLog([](DiagnosticsServices& s) {
    s.parts.openTables = [] {
      return QStringList{"table 4", "  opened 12:00:01", "    #41 £12.50 ready UNPAID  session=s1  at=12:01"};
    };
  });
  QList<bool> orders;
  for (const QVariant& l : state->tabLines()) orders << l.toMap().value("order").toBool();
  // The tab's own line and its "opened" line stay plain; the line with the order number is the one
  // that is marked.
  EXPECT_EQ(orders, (QList<bool>{false, false, true}));
}

}  // namespace
