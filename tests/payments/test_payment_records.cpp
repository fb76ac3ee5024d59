// What the till keeps of payments: the file of payments being taken (its format, one write chain, a damaged file
// kept aside), the card reader's ledger (three days, refunds, one change at a time, a damaged value kept aside),
// and the reader slot that is never ready.

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "payments/payment_gateway.h"
#include "payments/pending_takings.h"
#include "payments/zettle_ledger.h"

#include "support/await.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class PendingTest : public DataTest {
 protected:
  PendingTakings& pending() {
    if (!pending_) pending_ = std::make_unique<PendingTakings>(data.support(), &log());
    return *pending_;
  }
  PendingTaking taking(const QString& id, std::int64_t minor = 1250) {
    PendingTaking t;
    t.id = id;
    t.method = QStringLiteral("cash");
    t.amountMinor = minor;
    t.at = QDateTime(QDate(2026, 1, 15), QTime(14, 5));
    t.label = QStringLiteral("Table 4");
    t.table = QStringLiteral("4");
    t.staff = QStringLiteral("Ann");
    t.orders = {QStringLiteral("pos-1")};
    t.what = QStringLiteral("2× Soup");
    return t;
  }
  QByteArray file() {
    QFile f(pending().filePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void writeFile(const QByteArray& bytes) {
    QFile f(QDir(data.support()).filePath(QStringLiteral("pending_takings.json")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  std::unique_ptr<PendingTakings> pending_;
};

}  // namespace

TEST_F(PendingTest, TheFileKeepsItsKeysInOrderAndTimesInUtc) {
  EXPECT_TRUE(await(pending().all()).isEmpty());
  await(pending().drop(QStringLiteral("none")));
  EXPECT_FALSE(QFile::exists(pending().filePath()));  // a drop of nothing writes nothing
  await(pending().put(taking(QStringLiteral("a"))));
  EXPECT_EQ(file(),
            R"([{"id":"a","method":"cash","amountMinor":1250,"at":"2026-01-15T13:05:00.000Z","label":"Table 4",)"
            R"("table":"4","staff":"Ann","orders":["pos-1"],"what":"2× Soup"}])");
  const QList<PendingTaking> back = await(pending().all());
  ASSERT_EQ(back.size(), 1);
  EXPECT_EQ(back[0].at, QDateTime(QDate(2026, 1, 15), QTime(14, 5)));  // local again
  // A put of a known id replaces it and goes to the end.
  await(pending().put(taking(QStringLiteral("b"))));
  await(pending().put(taking(QStringLiteral("a"), 99)));
  const QList<PendingTaking> order = await(pending().all());
  ASSERT_EQ(order.size(), 2);
  EXPECT_EQ(order[0].id, QStringLiteral("b"));
  EXPECT_EQ(order[1].amountMinor, 99);
}

TEST_F(PendingTest, ChainedCallsKeepTheirOrder) {
  // A put and at once a drop of the same id, neither awaited before the next starts.
  std::vector<QCoro::Task<>> steps;
  for (int i = 0; i < 20; ++i) {
    steps.push_back(pending().put(taking(QStringLiteral("t%1").arg(i))));
    if (i % 2 == 0) steps.push_back(pending().drop(QStringLiteral("t%1").arg(i)));
  }
  for (auto& s : steps) await(std::move(s));
  const QList<PendingTaking> left = await(pending().all());
  ASSERT_EQ(left.size(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(left[i].id, QStringLiteral("t%1").arg(2 * i + 1));
}

// The file's keeper let go while its steps are on the worker: each step still lands and its caller is answered; only
// the report of what it did is left out.
TEST_F(PendingTest, StepsUnderWayLandAndAnswerWhenTheKeeperGoes) {
  await(pending().put(taking(QStringLiteral("kept"))));
  writeFile(R"({"id":"not a list"})");
  std::vector<QCoro::Task<>> steps;
  steps.push_back(pending().put(taking(QStringLiteral("a"))));
  steps.push_back(pending().put(taking(QStringLiteral("b"))));
  steps.push_back(pending().drop(QStringLiteral("a")));
  QCoro::Task<QList<PendingTaking>> reading = pending().all();
  pending_.reset();
  for (auto& step : steps) await(std::move(step));
  const QList<PendingTaking> read = await(std::move(reading));
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(read[0].id, QStringLiteral("b"));
  EXPECT_EQ(await(pending().all()).size(), 1);
  EXPECT_FALSE(logged(QStringLiteral("could not be read — kept aside"))) << "nothing reports for a keeper gone";
}

TEST_F(PendingTest, ReadingIsForgivingAndADamagedFileIsKeptAside) {
  writeFile(R"([{"id":"x","at":"2026-01-15T13:05:00Z","amountMinor":1250.9,"orders":[12,"a"]},)"
            R"({"id":"","at":"2026-01-15T13:05:00Z"},{"id":"y","at":"soon"},7])");
  const QList<PendingTaking> read = await(pending().all());
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(read[0].amountMinor, 1250);
  EXPECT_EQ(read[0].method, QStringLiteral("card"));
  EXPECT_EQ(read[0].orders, (QStringList{QStringLiteral("12"), QStringLiteral("a")}));

  writeFile(R"({"id":"not a list"})");
  await(pending().put(taking(QStringLiteral("new"))));
  QStringList aside = QDir(data.support()).entryList({QStringLiteral("pending_takings.json.unreadable-*")});
  ASSERT_EQ(aside.size(), 1);
  QFile kept(QDir(data.support()).filePath(aside[0]));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray(R"({"id":"not a list"})"));
  EXPECT_EQ(await(pending().all()).size(), 1);
  EXPECT_TRUE(logged(QStringLiteral("could not be read — kept aside")));
}

// A time past the year 9999 in UTC was read, then written back as a text nothing reads: the payment vanished from
// the file at the next write without a word. It is unreadable from the first read, and told once.
TEST_F(PendingTest, ATimeTheFileCouldNotHoldAgainIsUnreadableAndTold) {
  writeFile(R"([{"id":"far","at":"9999-12-31T23:30:00-05:00","amountMinor":500},)"
            R"({"id":"last","at":"9999-12-31T23:59:59.999Z","amountMinor":600},)"
            R"({"id":"first","at":"0001-01-01T00:30:00+01:00","amountMinor":700}])");
  const QList<PendingTaking> read = await(pending().all());
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(read[0].id, QStringLiteral("last"));
  const QString told = QStringLiteral("A payment being taken could not be read — left out of the file");
  EXPECT_EQ(logCount(told), 2);
  EXPECT_EQ(logLine(told)->detail, std::optional<QString>(R"(id "first", at "0001-01-01T00:30:00+01:00")"));
  EXPECT_EQ(logLine(told)->level, LogLevel::error);

  // What can be read is written back so that it reads again; each entry left out is told once.
  await(pending().put(taking(QStringLiteral("new"))));
  EXPECT_EQ(logCount(told), 2);
  const QList<PendingTaking> again = await(pending().all());
  ASSERT_EQ(again.size(), 2);
  EXPECT_EQ(again[0].at, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
}

TEST_F(PendingTest, TheReaderLedgerKeepsThreeDaysAndOneEntryPerReference) {
  ZettleLedger ledger(prefs(), clock, &log());
  ZettlePayment p;
  p.reference = QStringLiteral("r1");
  p.amountMinor = 1250;
  p.takenAt = clock.now();
  p.label = QStringLiteral("Table 4");
  await(ledger.record(p));
  // A recorded payment is on disk once recording ends: the recovery after a crash reads it from there.
  EXPECT_TRUE(Preferences(data.prefsFile()).getString(ZettleLedger::kPrefsKey).value_or(QString()).contains(QStringLiteral("r1")));
  p.amountMinor = 1;
  await(ledger.record(p));  // the first stays
  // Two changes started together both land.
  ZettlePayment q = p;
  q.reference = QStringLiteral("r2");
  q.takenAt = clock.now().addSecs(-259201);  // three days and a second ago
  auto one = ledger.record(q);
  auto two = ledger.markRefunded(QStringLiteral("r1"), 300);
  await(std::move(one));
  await(std::move(two));
  await(ledger.markRefunded(QStringLiteral("r1"), 200));
  const std::vector<ZettlePayment> all = await(ledger.all());
  ASSERT_EQ(all.size(), 1);
  EXPECT_EQ(all[0].amountMinor, 1250);
  EXPECT_EQ(all[0].refundedMinor, 500);
  EXPECT_FALSE(prefs().getString(ZettleLedger::kPrefsKey)->contains(QStringLiteral("r2")));
  EXPECT_FALSE(prefs().getString(ZettleLedger::kPrefsKey)->contains(QStringLiteral("slip")));

  EXPECT_EQ(ZettleLedger::cardLabel(QStringLiteral("VISA"), QStringLiteral("**** 5678")), QStringLiteral("VISA •• 5678"));
  EXPECT_EQ(ZettleLedger::cardLabel(std::nullopt, QStringLiteral("12345678")), QStringLiteral("•• 5678"));
  EXPECT_EQ(ZettleLedger::cardLabel(QStringLiteral("VISA"), QStringLiteral("****")), QStringLiteral("VISA"));
  EXPECT_EQ(ZettleLedger::cardLabel(std::nullopt, std::nullopt), QString());

  prefs().setString(ZettleLedger::kPrefsKey, QStringLiteral("[{\"ref\":\"x\",\"at\":\"2026-01-15T12:00:00\",\"amount\":\"lots\"}]"));
  EXPECT_TRUE(await(ledger.all()).empty());
  EXPECT_TRUE(prefs().getString(ZettleLedger::kAsideKey)->contains(QStringLiteral("lots")));
  EXPECT_TRUE(logged(QStringLiteral("The card reader's payments could not be read — kept aside")));
}

TEST(PaymentGatewayTest, TheReaderOfThisBuildIsNeverReady) {
  auto gateway = payment_config::build();
  EXPECT_EQ(await(gateway->charge(500, QStringLiteral("1"))).message, QStringLiteral("No card terminal is set up."));
  int changes = 0;
  QObject::connect(gateway.get(), &PaymentGateway::changed, [&changes] { ++changes; });
  gateway->activate();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(gateway->activeName(), QStringLiteral("Zettle"));
  const PaymentResult r = await(gateway->charge(500, QStringLiteral("1")));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, QStringLiteral("Zettle isn't ready — sign in or pair a reader in settings."));
  EXPECT_EQ(await(gateway->provider()->refund(500, QStringLiteral("1"))).message,
            QStringLiteral("Zettle is not signed in on this device."));
  EXPECT_FALSE(await(gateway->provider()->lookup(QStringLiteral("1"))).has_value());
  EXPECT_EQ(await(gateway->provider()->charge(500, QStringLiteral("1"))).message,
            QStringLiteral("There is no card reader in this build."));
}
