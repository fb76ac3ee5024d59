// The kitchen-orders memory as stored: kept up to date step by step, it always holds what a memory made afresh
// from the same facts holds (the same keys under the same days, in day order; the same prints under way and
// tickets owed).

#include "core/domain/trading_day.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "feed/feed_memory.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tavrin;

namespace {

// What the memory should hold, kept the plain way.
struct Model {
  // Each key maps to the Julian day number it was last seen on, so a key sits under one day at a
  // time and a later sighting moves it.
  QHash<QString, qint64> seen, cancels;
  QSet<QString> printing;
  struct Owed {
    QStringList keys;
    int tries = 0;
    QDateTime at;
  };
  // Tickets owed, by ticket key. An entry holds the order keys the ticket covers, the failed tries
  // so far and the time of the last change to them.
  QMap<QString, Owed> retry;
};

// Turns key-to-day into day-to-keys. With a and c-a on day 10 and x on day 11 it gives two lists,
// [a, c-a] and [x]. A day whose last key has moved away gets no entry at all, so an empty list
// left in the store would show up as a difference.
Json daysOf(const QHash<QString, qint64>& tags) {
  QMap<qint64, QStringList> days;
  for (auto it = tags.cbegin(); it != tags.cend(); ++it) days[it.value()] << it.key();
  Json out = Json::object();
  for (auto it = days.begin(); it != days.end(); ++it) {
    it.value().sort();
    Json keys = Json::array();
    for (const QString& k : it.value()) keys.push_back(k.toStdString());
    out[trading_day::keyOf(QDate::fromJulianDay(it.key())).toStdString()] = keys;
  }
  return out;
}

// The stored memory with each list in a fixed order (the order within a day's list, or of the lists of prints,
// means nothing).
Json normalised(Json m) {
  for (const char* name : {"seen", "cancels"})
    if (m.contains(name))
      for (auto& [day, keys] : m[name].items()) std::sort(keys.begin(), keys.end());
  if (m.contains("printing")) std::sort(m["printing"].begin(), m["printing"].end());
  // Sorted as text, so r10 comes before r2; both sides of the comparison pass through here, so
  // only the contents count.
  if (m.contains("retry"))
    std::sort(m["retry"].begin(), m["retry"].end(), [](const Json& a, const Json& b) { return a["key"] < b["key"]; });
  // The model keeps no counterpart for this field, so it has to go before the two are compared.
  m.erase("aliveAt");
  return m;
}

// Builds the stored form straight from the model, sharing no state with the memory under test. The
// time is written as ISO text with milliseconds because the comparison is on the text itself.
Json expected(const Model& model) {
  Json m = Json::object();
  m["seen"] = daysOf(model.seen);
  m["cancels"] = daysOf(model.cancels);
  Json printing = Json::array();
  for (const QString& k : model.printing) printing.push_back(k.toStdString());
  m["printing"] = printing;
  Json retry = Json::array();
  for (auto it = model.retry.cbegin(); it != model.retry.cend(); ++it) {
    Json keys = Json::array();
    for (const QString& k : it->keys) keys.push_back(k.toStdString());
    retry.push_back(Json{{"key", it.key().toStdString()},
                         {"keys", keys},
                         {"tries", it->tries},
                         {"at", it->at.toString(Qt::ISODateWithMs).toStdString()}});
  }
  m["retry"] = retry;
  return normalised(m);
}

// A step must apply the same change to the memory and to the model; a change made to one alone
// fails the comparison after that step.
struct Step {
  const char* what;
  std::function<void(FeedMemory&, Model&, FakeClock&)> run;
};

// A plain day number lets prune subtract a day. The second argument must match the one prune
// passes for the retries, or the two would disagree on which day it is.
qint64 dayOf(const FakeClock& clock) { return trading_day::dayOf(clock.now(), 4).toJulianDay(); }

void see(FeedMemory& m, Model& model, FakeClock& clock, const QStringList& keys) {
  m.see(keys);
  for (const QString& k : keys) model.seen[k] = dayOf(clock);
}
void cancel(FeedMemory& m, Model& model, FakeClock& clock, const QString& id) {
  m.seeCancel(id);
  model.cancels[id] = dayOf(clock);
}
// Owing a ticket that is already owed changes nothing in the model: its first keys, tries and time
// stay.
void owe(FeedMemory& m, Model& model, FakeClock& clock, const QString& key, const QStringList& keys) {
  m.owe(key, keys);
  if (!model.retry.contains(key)) model.retry.insert(key, {keys, 0, clock.now()});
}
// Seen and cancelled keys survive through yesterday, or longer if still present. Pruning on day 3
// gives oldest = 2, so a key of day 1 goes and one of day 2 stays.
void prune(FeedMemory& m, Model& model, FakeClock& clock, const QSet<QString>& present) {
  m.pruneNow(present);
  const qint64 oldest = dayOf(clock) - 1;
  for (auto* tags : {&model.seen, &model.cancels})
    for (auto it = tags->begin(); it != tags->end();)
      it = (*it < oldest && !present.contains(it.key())) ? tags->erase(it) : std::next(it);
  // Retries are stricter: one last touched before today goes, whether or not its order is still
  // present.
  for (auto it = model.retry.begin(); it != model.retry.end();)
    it = trading_day::dayOf(it->at, 4).toJulianDay() < dayOf(clock) ? model.retry.erase(it) : std::next(it);
}

}  // namespace

// Runs the steps in order on one memory, each building on the state the last one left, and
// compares the whole stored value after every step. Moving or removing a step changes what the
// later ones start from.
TEST(FeedMemoryStored, EveryStepLeavesWhatAFreshMemoryWouldStore) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FakeClock clock(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
  Preferences prefs(dir.filePath(Preferences::kFileName));
  DevLog log(prefs, clock, QString());
  FeedMemory memory(prefs, log, clock);
  memory.load();
  Model model;

  const std::vector<Step> steps = {
      {"orders seen", [](auto& m, auto& s, auto& c) { see(m, s, c, {"a", "c-a"}); see(m, s, c, {"b"}); }},
      {"an order seen again the same day", [](auto& m, auto& s, auto& c) { see(m, s, c, {"a", "c-a"}); }},
      {"a cancellation", [](auto& m, auto& s, auto& c) { cancel(m, s, c, "x"); }},
      {"more the same day", [](auto& m, auto& s, auto& c) { see(m, s, c, {"h", "c-h"}); cancel(m, s, c, "w"); }},
      {"tickets owed", [](auto& m, auto& s, auto& c) { owe(m, s, c, "a", {"a", "c-a"}); owe(m, s, c, "b", {"b"}); }},
      {"a print under way",
       [](auto& m, auto& s, auto&) {
         EXPECT_TRUE(test::await(m.beginPrint("a")));
         s.printing.insert("a");
       }},
      {"the print done",
       [](auto& m, auto& s, auto&) {
         // Finishing a print clears both the mark of a print under way and the ticket owed.
         m.printDone("a");
         s.printing.remove("a");
         s.retry.remove("a");
       }},
      {"a rush of tickets owed",
       [](auto& m, auto& s, auto& c) {
         for (int i = 0; i < 12; ++i) {
           const QString k = QStringLiteral("r%1").arg(i);
           see(m, s, c, {k});
           owe(m, s, c, k, {k, "c-" + k});
         }
       }},
      {"some of them printed, from the middle and both ends",
       [](auto& m, auto& s, auto&) {
         // Begun and finished within one step, so the model's printing set is never touched; only
         // the owed tickets go.
         for (const QString k : {"r0", "r5", "r6", "r11"}) {
           EXPECT_TRUE(test::await(m.beginPrint(k)));
           m.printDone(k);
           s.retry.remove(k);
         }
       }},
      {"one of them marked under way, another printed, another owed again",
       [](auto& m, auto& s, auto& c) {
         // r3 is now both under way and still owed, while r4 comes back as a new entry with no
         // tries and only its own key.
         EXPECT_TRUE(test::await(m.beginPrint("r3")));
         s.printing.insert("r3");
         m.printDone("r4");
         s.retry.remove("r4");
         owe(m, s, c, "r4", {"r4"});
       }},
      {"that one failed, two more printed",
       [](auto& m, auto& s, auto& c) {
         // The failure ends the print under way but keeps the ticket: r3 goes from 0 tries to 1
         // and takes the current time.
         m.printFailed("r3", {"r3", "c-r3"});
         s.printing.remove("r3");
         s.retry["r3"].tries += 1;
         s.retry["r3"].at = c.now();
         for (const QString k : {"r1", "r2"}) {
           // No print was begun for these two, yet reporting them done must still remove what is
           // owed.
           m.printDone(k);
           s.retry.remove(k);
         }
       }},
      {"a print failed",
       [](auto& m, auto& s, auto& c) {
         // Moves the time on so that the failure's time differs from the one stored when b was
         // first owed.
         c.advance(60'000);
         m.printFailed("b", {"b"});
         s.retry["b"].keys = {"b"};
         s.retry["b"].tries += 1;
         s.retry["b"].at = c.now();
       }},
      {"the next day: new orders and one seen again",
       [](auto& m, auto& s, auto& c) {
         c.advance(24 * 3600'000);
         see(m, s, c, {"d"});
         // b, like x below, must leave the first day's list for the new day's, not appear in both.
         see(m, s, c, {"b"});
         cancel(m, s, c, "y");
         cancel(m, s, c, "x");
       }},
      {"later that day", [](auto& m, auto& s, auto& c) { see(m, s, c, {"i"}); cancel(m, s, c, "v"); }},
      {"a retry dropped",
       [](auto& m, auto& s, auto& c) {
         owe(m, s, c, "d", {"d"});
         m.dropRetry("b");
         s.retry.remove("b");
       }},
      {"two days on: pruned, one order still on the board",
       [](auto& m, auto& s, auto& c) {
         // Now three days after the start. c-a, seen only on the first day, stays because it is
         // present; the other tags and all owed tickets are too old and go.
         c.advance(2 * 24 * 3600'000);
         prune(m, s, c, {"c-a"});
         see(m, s, c, {"e"});
       }},
      {"the clock put back a day",
       [](auto& m, auto& s, auto& c) {
         c.advance(-24 * 3600'000);
         // f is filed under a day earlier than e's, which is already stored, so days do not always
         // arrive in order.
         see(m, s, c, {"f"});
         cancel(m, s, c, "z");
       }},
      {"forward again", [](auto& m, auto& s, auto& c) {
         c.advance(24 * 3600'000);
         // f moves forward again, which leaves the earlier day with no seen keys, though z still
         // holds that day among the cancellations.
         see(m, s, c, {"g", "f"});
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run(memory, model, clock);
    QCoreApplication::processEvents();  // the memory's write gathered onto the next turn
    const std::optional<Json> stored = prefs.getJson(FeedMemory::kKey);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(normalised(*stored), expected(model));
  }

  // And what is on disk reads back as the same memory.
  ASSERT_TRUE(prefs.flush());
  Preferences again(dir.filePath(Preferences::kFileName));
  ASSERT_TRUE(again.getJson(FeedMemory::kKey).has_value());
  EXPECT_EQ(normalised(*again.getJson(FeedMemory::kKey)), expected(model));
}
