// The cash drawer with a temporary preferences store, a fake clock and the device log: the shift's figures through
// its movements (one table of the edge cases), its log lines, the count's verdicts, restoring after a restart (also
// from a damaged record), nothing lost around `load`, and cash-ups that wait here until the office takes them.

#include "roles/terminal/cash/cash_drawer.h"

#include "core/platform/preferences.h"
#include "support/await.h"
#include "support/test_env.h"

#include <QFile>

#include <cmath>
#include <limits>

using namespace tavrin;
using namespace tavrin::cash;
using namespace tavrin::test;

namespace {

// Drives a cash drawer through awaited calls and compares its getters with what it leaves
// elsewhere: the record in the preferences file, the log lines and the cash-ups received by an
// in-memory office. The fixture owns that office, so it outlives a drawer that a test destroys and
// builds again. `officeSays` is read at the moment a cash-up is offered, so a test changes the
// office's answer by setting it before the call that sends. A drawer normally has to `load` before
// its kept shift is visible, and a running shift must be closed or its record removed before
// `open` can start another.
std::vector<std::string> keysOf(const Json& map) {
  std::vector<std::string> keys;
  for (auto it = map.begin(); it != map.end(); ++it) keys.push_back(it.key());
  return keys;
}

class Drawer : public DataTest {
 protected:
  // A fixed start lets tests compare whole timestamps, such as "2026-03-02T09:00:00.000", and time
  // moves on only where a test advances the clock.
  Drawer() { clock.set(QDateTime(QDate(2026, 3, 2), QTime(9, 0))); }

  // A drawer whose cash-ups go to `office` (answered as `officeSays` says).
  std::unique_ptr<CashDrawer> make(int resendMs = 60000) {
    // The default resend delay of a minute keeps timed resends away from tests that count offers;
    // the test of the resend itself passes 50.
    CashDrawerOptions options;
    options.resendMs = resendMs;
    return std::make_unique<CashDrawer>(
        CashDrawer::Services{prefs(), log(), clock,
                             [this](Json cashUp) -> QCoro::Task<> {
                               // Counted before the answer is chosen, so failed and refused
                               // attempts count too, while `office` holds only the accepted
                               // cash-ups.
                               ++offered;
                               // Two kinds of failure: a plain exception stands for an office that
                               // gave no answer, `CashUpRefused` for one that answered no.
                               if (officeSays == "down") throw std::runtime_error("the office did not answer");
                               // "refuses the first" knows its cash-up by the float of 1.0, so a
                               // test has to open the shift to be refused with 1 and the others
                               // with something else.
                               if (officeSays == "refuses" || (officeSays == "refuses the first" && cashUp["float"] == 1.0))
                                 throw CashUpRefused("the office refused the cash-up (400)");
                               office.push_back(cashUp);
                               co_return;
                             }},
        options);
  }

  // The preferences file as it is on disk.
  Json onDisk() {
    // A missing file gives a null value and broken text a discarded one, neither of which throws,
    // so a bad file shows up as a failed comparison in the test.
    QFile f(data.prefsFile());
    if (!f.open(QIODevice::ReadOnly)) return Json();
    return Json::parse(f.readAll().toStdString(), nullptr, false);
  }

  std::vector<Json> office;
  QString officeSays = "up";
  int offered = 0;
};

// One row: the calls to make on a freshly loaded drawer, then the figures they must leave.
// `expected` is float + sales + paid in - paid out - drops, and `entries` counts the opening float
// as well.
struct FiguresCase {
  const char* name;
  std::function<void(CashDrawer&)> act;
  double expected, floatIn, sales, paidIn, paidOut, drops;
  int noSales;
  std::size_t entries;
};

TEST_F(Drawer, TheShiftsFiguresThroughItsMovements) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const FiguresCase cases[] = {
      {"a float of 0 starts a shift", [](CashDrawer& d) { await(d.open("Ada", 0)); }, 0, 0, 0, 0, 0, 0, 0, 1},
      {"0.004 records nothing, 0.0041 does",
       [](CashDrawer& d) {
         // 0.004 sits on the limit and leaves no entry. 0.0041 is just past it and is kept
         // unrounded, so the drawer expects 10 + 0.0041 and holds two entries.
         await(d.open("Ada", 10));
         await(d.record(CashMove::payout, 0.004, "x"));
         await(d.record(CashMove::payin, 0.0041));
       },
       10.0041, 10, 0, 0.0041, 0, 0, 0, 2},
      {"a no-sale is 0 whatever is passed",
       [](CashDrawer& d) {
         await(d.open("Ada", 10));
         await(d.record(CashMove::noSale, 5, "Checking the drawer"));
       },
       10, 10, 0, 0, 0, 0, 1, 2},
      {"cash kept from sales",
       [](CashDrawer& d) {
         // The first argument is taken off the second: (5, 20) keeps 15 and (20, 20) keeps 0. The
         // sale that keeps nothing adds no entry, which leaves the float and one sale.
         await(d.open("Ada", 10));
         await(d.takeSale(5, 20));
         await(d.takeSale(20, 20));
       },
       25, 10, 15, 0, 0, 0, 0, 2},
      {"opening again keeps the running shift",
       [](CashDrawer& d) {
         // The second `open` must change neither the float nor the entries: 10 - 4 leaves 6, and
         // 99 appears nowhere.
         await(d.open("Ada", 10));
         await(d.record(CashMove::drop, 4, "safe"));
         await(d.open("Bo", 99));
       },
       6, 10, 0, 0, 0, 4, 0, 2},
      {"float 50, sales 30, paid out 10, drop 20",
       [](CashDrawer& d) {
         // All the signs at once: 50 + 30 - 10 - 20 comes back to 50, so the separate figures are
         // what tell this from a drawer where nothing moved.
         await(d.open("Ada", 50));
         await(d.takeSale(0, 30));
         await(d.record(CashMove::payout, 10, "milk"));
         await(d.record(CashMove::drop, 20, "safe"));
       },
       50, 50, 30, 0, 10, 20, 0, 4},
      {"nothing moves while closed, nor a second float, nor no sum of money",
       [nan, inf](CashDrawer& d) {
         // The first two calls come before `open` and must not be held back for the shift that
         // follows. A recorded NaN or infinity would spoil the expected sum for good, so only the
         // float of 1 may remain.
         await(d.record(CashMove::payin, 5));
         await(d.takeSale(0, 5));
         await(d.open("Ada", 1));
         await(d.record(CashMove::float_, 5));
         await(d.record(CashMove::payin, nan));
         await(d.record(CashMove::payin, inf));
       },
       1, 1, 0, 0, 0, 0, 0, 1},
  };
  for (const FiguresCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case leaves its shift open. Without this, `load` would bring that shift back and the
    // next case's `open` would keep it instead of starting its own.
    prefs().remove(CashDrawer::kSessionKey);
    auto d = make();
    d->load();
    c.act(*d);
    EXPECT_NEAR(d->expected(), c.expected, 1e-9);
    EXPECT_NEAR(d->floatAmount(), c.floatIn, 1e-9);
    EXPECT_NEAR(d->sales(), c.sales, 1e-9);
    EXPECT_NEAR(d->paidIn(), c.paidIn, 1e-9);
    EXPECT_NEAR(d->paidOut(), c.paidOut, 1e-9);
    EXPECT_NEAR(d->drops(), c.drops, 1e-9);
    EXPECT_EQ(d->noSales(), c.noSales);
    EXPECT_EQ(d->entries().size(), c.entries);
    EXPECT_TRUE(d->isOpen());
  }
}

TEST_F(Drawer, ItsLogLinesAndTheCountsVerdicts) {
  auto d = make();
  d->load();
  await(d->open("Ada", 50));
  EXPECT_EQ(logLine("drawer opened with a float")->detail, "50.0 by Ada");
  await(d->record(CashMove::payout, 10, "Milk", "Ada"));
  EXPECT_EQ(logLine("paid out — 10.0")->detail, "Ada · Milk");
  await(d->record(CashMove::payin, 54.99));
  // With neither a reason nor a staff name the detail is absent, not an empty text.
  EXPECT_EQ(logLine("paid in — 54.99")->detail, std::nullopt);
  await(d->record(CashMove::noSale, 0, "Checking the drawer"));
  EXPECT_EQ(logLine("no sale — 0.0")->detail, "Checking the drawer");
  const int lines = int(log().lines().size());
  await(d->takeSale(0, 12));
  EXPECT_EQ(int(log().lines().size()), lines);  // cash sales are not logged
  // Ends the first shift so that the table below can open its own with a float of 40; `open` does
  // nothing while a shift is running.
  await(d->close(0, QString(), "Bo"));

  // The verdict allows for a fraction of a penny: 40.004 against 40 is still spot on, 40.005 is
  // over and a whole penny less is short. Any verdict but spot on is logged as a warning.
  struct Case {
    double counted;
    const char* message;
    const char* detail;
    LogLevel level;
  } cases[] = {{40, "drawer counted — spot on", "expected 40.0, counted 40.0, by Bo", LogLevel::info},
               {40.004, "drawer counted — spot on", "expected 40.0, counted 40.004, by Bo", LogLevel::info},
               {39.99, "drawer counted — short", "expected 40.0, counted 39.99, by Bo", LogLevel::warn},
               {40.005, "drawer counted — over", "expected 40.0, counted 40.005, by Bo", LogLevel::warn}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counted);
    await(d->open("Ada", 40));
    const Json cashUp = await(d->close(c.counted, QString(), "Bo"));
    // The same message can be in the log several times by now, so this relies on `logLine` giving
    // the newest one.
    const auto line = logLine(QString::fromUtf8(c.message));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->detail, QString::fromUtf8(c.detail));
    EXPECT_EQ(line->level, c.level);
    // The variance is the plain difference, not rounded to match the verdict: a count of 40.004 is
    // spot on yet keeps its 0.004. Exact equality works because the float is the only entry and
    // both sides subtract the same doubles.
    EXPECT_EQ(cashUp["variance"].get<double>(), c.counted - 40);
  }
}

TEST_F(Drawer, TheMapsKeepTheirKeysInOrderAndTheEntriesOldestFirst) {
  auto d = make();
  d->load();
  await(d->open("Ada", 20));
  clock.advance(60000);
  await(d->record(CashMove::payin, 5, "float top-up", "Ada"));
  EXPECT_EQ(d->entries().front().kind, CashMove::payin);  // newest first
  const Json reading = d->reading();
  // Comparing the keys as a list checks their order as well as their presence.
  EXPECT_EQ(keysOf(reading), (std::vector<std::string>{"openedAt", "openedBy", "at", "float", "sales", "paidIn",
                                                       "paidOut", "drops", "noSales", "expected", "entries"}));
  EXPECT_EQ(reading["entries"][0]["kind"], "float");
  // The float was given no reason, so the key is left out and not written as null; the paid in
  // below has one.
  EXPECT_EQ(keysOf(reading["entries"][0]), (std::vector<std::string>{"kind", "amount", "at", "staff"}));
  EXPECT_EQ(keysOf(reading["entries"][1]), (std::vector<std::string>{"kind", "amount", "at", "reason", "staff"}));
  EXPECT_EQ(reading["openedAt"], "2026-03-02T09:00:00.000");

  const Json stored = onDisk()[CashDrawer::kSessionKey];  // on disk once the call has returned
  // No totals are stored, so after a restart the figures can only come from the entries.
  EXPECT_EQ(keysOf(stored), (std::vector<std::string>{"open", "openedAt", "openedBy", "entries"}));
  EXPECT_EQ(stored["entries"].size(), 2u);

  const Json cashUp = await(d->close(25, "all good", "Bo"));
  EXPECT_EQ(keysOf(cashUp), (std::vector<std::string>{"openedAt", "openedBy", "closedAt", "closedBy", "float", "sales",
                                                      "paidIn", "paidOut", "drops", "noSales", "expected", "counted",
                                                      "variance", "note", "entries"}));
  // A second shift, closed with an empty note, shows that the key is then left out of the cash-up.
  await(d->open("Ada", 1));
  EXPECT_FALSE(await(d->close(1, QString(), "Ada")).contains("note"));
  EXPECT_EQ(office.size(), 2u);
  EXPECT_EQ(office[0], cashUp);
}

TEST_F(Drawer, ClosingWithNoShiftOpenIsRefusedAndChangesNothing) {
  // Never opened, and opened then closed: either way there is no shift to count.
  struct Case {
    const char* name;
    bool shiftBefore;
  } cases[] = {{"a drawer never opened", false}, {"a drawer already closed", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the shift, the waiting cash-ups and the office between cases. `offered` and the log
    // run on, which is why they are compared with a value taken before the refused close.
    prefs().remove(CashDrawer::kSessionKey);
    prefs().remove(CashDrawer::kUnsentKey);
    office.clear();
    auto d = make();
    d->load();
    if (c.shiftBefore) {
      await(d->open("Ada", 10));
      await(d->close(10, QString(), "Ada"));
    }
    // Null for the drawer never opened, a closed record for the other; the refused close must
    // leave either one as it is.
    const Json sessionBefore = onDisk()[CashDrawer::kSessionKey];
    const int offeredBefore = offered;
    const int countedBefore = logCount("drawer counted — spot on");
    int told = 0;
    // Connected after the preparing calls, so `told` counts only signals from the refused close.
    QObject::connect(d.get(), &CashDrawer::changed, [&] { ++told; });
    QObject::connect(d.get(), &CashDrawer::unsentChanged, [&] { ++told; });

    // Caught by hand because the message is checked too; the failure after the call reports a
    // close that did not throw.
    try {
      await(d->close(10, QStringLiteral("a note"), QStringLiteral("Bo")));
      ADD_FAILURE() << "a drawer with no shift open was closed";
    } catch (const NoShiftOpen& refused) {
      EXPECT_STREQ(refused.what(), "No shift is open: there is nothing to count.");
    }
    EXPECT_FALSE(d->isOpen());
    EXPECT_EQ(told, 0);
    EXPECT_EQ(d->unsent(), 0);
    EXPECT_EQ(offered, offeredBefore);  // nothing sent
    EXPECT_EQ(office.size(), c.shiftBefore ? 1u : 0u);
    EXPECT_EQ(logCount("drawer counted — spot on"), countedBefore);
    EXPECT_FALSE(logged("drawer counted — short"));
    EXPECT_EQ(onDisk()[CashDrawer::kSessionKey], sessionBefore);
  }
}

TEST_F(Drawer, ARestartBringsTheShiftBack) {
  {
    auto d = make();
    d->load();
    await(d->open("Ada", 20));
    await(d->record(CashMove::drop, 5, "safe", "Ada"));
    await(d->takeSale(1, 11));
  }
  // The first drawer is already destroyed by the end of the block above, so the next one can know
  // the shift only from the kept record.
  reopen();
  auto d = make();
  // Building a drawer restores nothing; the shift appears with `load`.
  EXPECT_FALSE(d->isOpen());
  d->load();
  EXPECT_TRUE(d->isOpen());
  EXPECT_EQ(d->openedBy(), "Ada");
  EXPECT_EQ(d->openedAt(), QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
  // 20 - 5 + (11 - 1) = 25.
  EXPECT_NEAR(d->expected(), 25, 1e-9);
  ASSERT_EQ(d->entries().size(), 3u);
  // Newest first: the sale, then the drop, then the float, so the drop is at index 1.
  EXPECT_EQ(d->entries()[1].reason, "safe");
}

TEST_F(Drawer, ADamagedRecordRestoresWhatItCan) {
  // A missing or null amount reads as 0 and the entry is kept, but an amount of text or below 0
  // costs the entry. In the second case 7 and "x" go, while the null drop stays: three entries, 10
  // + 2.5 - 0 = 12.5, two left out. An `entries` that is a map counts as one left out, and a
  // record that is no map at all gives a closed drawer and no log line.
  struct Case {
    const char* name;
    Json stored;
    bool open;
    std::size_t entries;
    double expected;
    int leftOut;  // movements the log names as left out (one line); 0: none
  } cases[] = {
      {"an unknown kind is a paid in, a missing amount 0, an unreadable time now",
       Json::parse(R"({"open": true, "openedAt": "2026-03-02T08:00:00", "openedBy": "Ada",
                       "entries": [{"kind": "tip jar", "amount": 5, "at": "never"}, {"kind": "payout"}]})"),
       true, 2, 5, 0},
      {"entries that cannot be read are left out, the others kept",
       Json::parse(R"({"open": true, "entries": [{"kind": "float", "amount": 10}, 7, {"kind": "sale", "amount": "x"},
                       {"kind": "sale", "amount": 2.5}, {"kind": "drop", "amount": null}]})"),
       true, 3, 12.5, 2},
      {"amounts below nothing are left out: the kind carries the sign",
       Json::parse(R"({"open": true, "entries": [{"kind": "float", "amount": 10}, {"kind": "payout", "amount": -5},
                       {"kind": "sale", "amount": -0.01}, {"kind": "drop", "amount": -0.0},
                       {"kind": "payin", "amount": -1e308}]})"),
       true, 2, 10, 3},
      {"kept as a text of the map", Json(R"({"open": true, "entries": [{"kind": "float", "amount": 3}]})"), true, 1, 3,
       0},
      {"a text that is no map", Json("{{{"), false, 0, 0, 0},
      {"a list", Json::array({1, 2}), false, 0, 0, 0},
      {"entries of the wrong kind", Json::parse(R"({"open": "yes", "openedAt": 5, "entries": {"a": 1}})"), false, 0, 0,
       1},
  };
  const QString line = QStringLiteral("drawer movements that could not be read were left out");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log carries over from case to case, so only the growth in lines counts.
    const int before = logCount(line);
    prefs().setJson(CashDrawer::kSessionKey, c.stored);
    auto d = make();
    d->load();
    EXPECT_EQ(d->isOpen(), c.open);
    EXPECT_EQ(d->entries().size(), c.entries);
    EXPECT_NEAR(d->expected(), c.expected, 1e-9);
    // Holds for -0.0 too, which compares equal to 0 and is therefore kept.
    for (const CashEntry& e : d->entries()) EXPECT_GE(e.amount, 0);
    // One line for the whole restore however many entries were dropped; the number is in its
    // detail.
    EXPECT_EQ(logCount(line), before + (c.leftOut > 0 ? 1 : 0));
    if (c.leftOut > 0) {
      EXPECT_EQ(logLine(line)->detail, QString::number(c.leftOut));
    }
  }
}

TEST_F(Drawer, NothingDoneBeforeLoadIsWrittenOverOrLeftUnwritten) {
  prefs().setJson(CashDrawer::kSessionKey,
                  Json::parse(R"({"open": true, "openedAt": "2026-03-02T08:00:00", "openedBy": "Ada",
                                  "entries": [{"kind": "float", "amount": 40, "at": "2026-03-02T08:00:00"}]})"));
  auto d = make();
  // Before the role app's `load`: a cash sale and an opening arrive.
  d->recordSale(0, 12);
  // `recordSale` is not awaited, so the test waits for its effect. Two entries mean that the
  // drawer read the kept shift before adding the sale: the float of 40 and the 12.
  ASSERT_TRUE(waitUntil([&] { return d->entries().size() == 2; }));
  await(d->open("Bo", 5));  // the shift kept on the device is open: nothing changes
  d->load();                // comes late, and restores nothing over what is there
  EXPECT_EQ(d->openedBy(), "Ada");
  // 40 + 12 = 52: Bo's float of 5 is not in it, and the late `load` neither dropped the sale nor
  // doubled the float.
  EXPECT_NEAR(d->expected(), 52, 1e-9);
  await(d->record(CashMove::payin, 1));
  // The float, the sale and the paid in: what arrived before `load` reaches the disk together with
  // what came after.
  EXPECT_EQ(onDisk()[CashDrawer::kSessionKey]["entries"].size(), 3u);

  // A new shift opened before `load`, with nothing kept, is written at once.
  prefs().remove(CashDrawer::kSessionKey);
  // This drawer is never loaded, so the write has to come from `open` itself.
  auto fresh = make();
  await(fresh->open("Cy", 7));
  EXPECT_EQ(onDisk()[CashDrawer::kSessionKey]["openedBy"], "Cy");
}

TEST_F(Drawer, ACashUpWaitsUntilTheOfficeTakesItOldestFirst) {
  auto d = make(50);
  d->load();
  officeSays = "down";
  await(d->open("Ada", 10));
  // `close` returns the cash-up although the office is down: a failed delivery is not a failed
  // close.
  const Json first = await(d->close(10, QString(), "Ada"));
  // The drawer reads closed at once, the map is whole, and the cash-up waits here, on disk.
  EXPECT_FALSE(d->isOpen());
  EXPECT_EQ(first["counted"], 10.0);
  EXPECT_EQ(d->unsent(), 1);
  EXPECT_EQ(onDisk()[CashDrawer::kUnsentKey].size(), 1u);
  EXPECT_FALSE(onDisk()[CashDrawer::kSessionKey]["open"].get<bool>());
  const auto line = logLine("the cash-up did not reach the office yet");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->detail, "the office did not answer — it is saved here");
  EXPECT_EQ(line->level, LogLevel::warn);

  // Gives the second shift its own opening and closing times, so the two cash-ups differ in more
  // than their amounts.
  clock.advance(1000);
  await(d->open("Ada", 20));
  const Json second = await(d->close(20, QString(), "Ada"));
  EXPECT_EQ(d->unsent(), 2);

  // Back: the resend delivers both, oldest first, once each.
  officeSays = "up";
  // Nothing is called on the drawer here, so the delivery has to come from its own 50 ms resend.
  ASSERT_TRUE(waitUntil([&] { return d->unsent() == 0; }));
  ASSERT_EQ(office.size(), 2u);
  EXPECT_EQ(office[0], first);
  EXPECT_EQ(office[1], second);
  // The failed attempts are in this number as well. One more offer after the next close shows that
  // the delivered cash-ups are not sent again.
  const int afterDelivery = offered;
  clock.advance(1000);
  await(d->open("Ada", 1));
  await(d->close(1, QString(), "Ada"));
  EXPECT_EQ(offered, afterDelivery + 1);
  EXPECT_EQ(office.size(), 3u);
}

TEST_F(Drawer, ACashUpLeftWaitingGoesAtTheNextStartAndARefusalDoesNotHoldUpTheRest) {
  {
    officeSays = "down";
    auto d = make();
    d->load();
    await(d->open("Ada", 10));
    await(d->close(10, QString(), "Ada"));
    clock.advance(1000);
    await(d->open("Ada", 20));
    await(d->close(20, QString(), "Ada"));
    EXPECT_EQ(d->unsent(), 2);
  }
  reopen();
  // Has to be set before `load`, which already offers the waiting cash-ups.
  officeSays = "up";
  auto d = make();
  d->load();  // each start offers them
  ASSERT_TRUE(waitUntil([&] { return d->unsent() == 0; }));
  ASSERT_EQ(office.size(), 2u);
  // The shift with the float of 10 was closed first, so it must arrive first.
  EXPECT_EQ(office[0]["float"], 10.0);

  // One the office refuses stays; the next one goes all the same.
  officeSays = "refuses";
  clock.advance(1000);
  await(d->open("Ada", 1));
  await(d->close(1, QString(), "Ada"));
  EXPECT_EQ(d->unsent(), 1);
  // The waiting cash-up has the float of 1 and is refused again, while the new one with 2 is
  // accepted. One left waiting, with 2 as the last delivery, shows that the queue went past the
  // refusal.
  officeSays = "refuses the first";
  clock.advance(1000);
  await(d->open("Ada", 2));
  await(d->close(2, QString(), "Ada"));
  EXPECT_EQ(d->unsent(), 1);
  EXPECT_EQ(office.back()["float"], 2.0);
}

}  // namespace
