// Status changes across a crash: a change handed to the feed whose preferences write had not finished when the
// application died is back in the queue at the next start, once, after the stored ones and in the order they came;
// a change the preferences file holds, or one the records took, is not sent twice; a line a crash cut short is
// skipped.

#include "feed_env.h"

#include "feed/status_journal.h"

#include <QFile>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class StatusCrash : public FeedTest {
 protected:
  void SetUp() override {
    withKitchenPrinter = false;
    pairAs(deviceProfile("pos", "Front till"));
    start(rows());
  }
  static Json rows() {
    return Json::array({orderRow("o1", "accepted"), orderRow("o2", "accepted"), orderRow("o3", "accepted")});
  }
  void answer(const QString& id, int status) {
    cloud.respond("PATCH", "/api/device/orders/" + id + "/status", ScriptedResponse::make(status));
  }
  // Hands a change over as a tap does, without a turn of the event loop (so no write of the preferences finishes).
  void send(const char* id, const char* status, const char* station) {
    const QCoro::Task<> handed =
        feed->setStatus(Order::fromJson(orderRow(id, "accepted")), status, StatusChange{.station = station});
    EXPECT_TRUE(handed.isReady());
  }
  // The queue as "id status station".
  QStringList queued() {
    QStringList out;
    for (const Json& e : feed->statusQueue())
      out << jr::textOr(e, {"id"}) + " " + jr::textOr(e, {"status"}) + " " + jr::textOr(e, {"station"});
    return out;
  }
  // The preferences file as it is now, once what is pending has been written.
  QByteArray prefsNow() {
    prefs().flush();
    QFile file(data.prefsFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  QString journalFile() const { return data.support() + "/" + StatusJournal::kFileName; }
};

TEST_F(StatusCrash, ChangesTheFileDidNotHoldYetComeBackOnceAndInOrder) {
  for (const char* id : {"o1", "o2", "o3"}) answer(id, 503);
  send("o1", "preparing", "grill");
  // What the application leaves on disk if it dies now: the first change stored, the next two not.
  const QByteArray onDisk = prefsNow();
  send("o2", "ready", "bar");
  send("o3", "preparing", "kitchen");
  send("o1", "ready", "grill");
  restart(rows(), true, onDisk);
  EXPECT_EQ(queued(), QStringList({"o1 preparing grill", "o2 ready bar", "o3 preparing kitchen", "o1 ready grill"}));
  EXPECT_EQ(logCount("3 status change(s) the last run had not stored are back in the queue"), 1);

  // Once stored they are not read back again, and what the records took is not sent again.
  ASSERT_TRUE(await(prefs().written()));
  for (const char* id : {"o1", "o2", "o3"}) answer(id, 200);
  await(feed->drainStatusQueue());
  ASSERT_TRUE(waitUntil([&] { return feed->statusQueueCount() == 0 && !feed->statusDraining(); }));
  ASSERT_TRUE(await(prefs().written()));
  EXPECT_FALSE(QFile::exists(journalFile()));
  restart(rows(), true, prefsNow());
  EXPECT_EQ(queued(), QStringList());
}

TEST_F(StatusCrash, ALineCutShortIsSkipped) {
  answer("o1", 503);
  answer("o2", 503);
  const QByteArray onDisk = prefsNow();
  send("o1", "preparing", "grill");
  send("o2", "ready", "bar");
  feed.reset();
  // The crash came while the second line was being written.
  QFile file(journalFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray lines = file.readAll();
  file.close();
  lines.chop(lines.size() - lines.lastIndexOf("\"status\""));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(lines);
  file.close();
  restart(rows(), true, onDisk);
  EXPECT_EQ(queued(), QStringList({"o1 preparing grill"}));
}

}  // namespace
