// The runner's side of "tavrin/raw_printer": argument checks, the spooler steps of a raw job and the failure of
// each step, against a recording spooler; then the same channel on the machine's CUPS through a private daemon.
#include "runner/raw_printer_channel.h"
#include "support/fake_spooler.h"
#include "support/private_cups.h"
#include "support/test_env.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace tavrin;
using tavrin::runner::handleRawPrinter;
using tavrin::test::FakeSpooler;

namespace {

// An invalid QVariant leaves its key out of the map, so `{}` stands for a missing argument.
// QString() and QByteArray() make valid variants, so they go in as present but empty values. The
// refusal table below relies on that difference.
QVariantMap printArgs(const QVariant& printer, const QVariant& bytes) {
  QVariantMap m;
  if (printer.isValid()) m.insert(QStringLiteral("printer"), printer);
  if (bytes.isValid()) m.insert(QStringLiteral("bytes"), bytes);
  return m;
}

// The length is given because the last byte is a NUL: built from the literal alone, QByteArray
// would stop there and hold 10 bytes. Counted out: ESC, @, the five letters of Hello, the newline,
// 0x1d, V and NUL make 11.
const QByteArray kJob = QByteArray("\x1b@Hello\n\x1d" "V\x00", 11);

// The full course of a successful job, in the form FakeSpooler records it. The number in
// "write:11" is the size of kJob, so a change to the job's length has to be made here too.
const QStringList kJobSteps = {"open:Kitchen", "startDoc:Tavrin receipt:RAW", "startPage", "write:11",
                               "endPage",      "endDoc",                      "close"};

}  // namespace

// Each round has its own spooler, so the recorded calls belong to one "list". The single entry
// "printers" shows that listing opens no printer and starts no document.
TEST(RawPrinterChannel, ListAnswersThePrinterNamesAndNeverFails) {
  const QStringList cases[] = {{}, {"Kitchen"}, {"Bar", "Küche 2", "Receipt"}};
  for (const QStringList& names : cases) {
    FakeSpooler spooler;
    spooler.printerNames = names;
    const MethodResult r = handleRawPrinter(spooler, "list", {});
    ASSERT_EQ(r.kind, MethodResult::Kind::Success) << names.join(',').toStdString();
    // toStringList() also gives an empty list for a variant that holds nothing, so in the round
    // without printers this comparison alone would pass for a missing value. The type check that
    // follows tells the two apart.
    EXPECT_EQ(r.value.toStringList(), names);
    // A list with no printers is still a list, not nothing.
    EXPECT_EQ(r.value.typeId(), QMetaType::QStringList);
    EXPECT_EQ(spooler.calls, QStringList{"printers"});
  }
}

// The empty call list at the end of the loop proves the order: the arguments are checked before
// the printer is opened. Types are not converted either: a number or a byte array as the printer,
// and a text or a list of ints as the bytes, are refused like a missing key.
TEST(RawPrinterChannel, PrintRefusesBadArgumentsWithoutTouchingTheSpooler) {
  QVariantMap withOtherKeys = printArgs("Kitchen", kJob);
  withOtherKeys.insert("copies", 2);
  struct Case {
    const char* name;
    QVariant argument;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {"no argument", QVariant(), "expected a map"},
      {"a list", QVariantList{"Kitchen", kJob}, "expected a map"},
      {"a text", QStringLiteral("Kitchen"), "expected a map"},
      {"printer missing", printArgs({}, kJob), "printer and bytes are required"},
      {"printer empty", printArgs(QString(), kJob), "printer and bytes are required"},
      {"printer a number", printArgs(7, kJob), "printer and bytes are required"},
      {"printer as bytes", printArgs(QByteArray("Kitchen"), kJob), "printer and bytes are required"},
      {"bytes missing", printArgs("Kitchen", {}), "printer and bytes are required"},
      {"bytes empty", printArgs("Kitchen", QByteArray()), "printer and bytes are required"},
      {"bytes as a list of ints", printArgs("Kitchen", QVariantList{27, 64, 72}), "printer and bytes are required"},
      {"bytes as text", printArgs("Kitchen", QStringLiteral("\x1b@")), "printer and bytes are required"},
      {"other keys are ignored", withOtherKeys, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSpooler spooler;
    const MethodResult r = handleRawPrinter(spooler, "print", c.argument);
    // The accepted row runs the complete job, which shows that the extra "copies" key neither
    // fails the call nor adds a step.
    if (!c.message) {
      EXPECT_EQ(r.kind, MethodResult::Kind::Success);
      EXPECT_EQ(spooler.calls, kJobSteps);
      continue;
    }
    // ASSERT leaves the whole test, not just this round, so a wrong kind here also keeps the later
    // rows from running.
    ASSERT_EQ(r.kind, MethodResult::Kind::Error);
    EXPECT_EQ(r.code, "bad_args");
    EXPECT_EQ(r.message, c.message);
    EXPECT_FALSE(r.details.isValid());
    EXPECT_TRUE(spooler.calls.isEmpty()) << spooler.calls.join(' ').toStdString();
  }
}

TEST(RawPrinterChannel, PrintSendsOneRawJobWithAllTheBytes) {
  FakeSpooler spooler;
  const MethodResult r = handleRawPrinter(spooler, "print", printArgs("Kitchen", kJob));
  ASSERT_EQ(r.kind, MethodResult::Kind::Success);
  // toBool() would turn a non-zero number into true as well, so the type is checked before the
  // value.
  EXPECT_EQ(r.value.typeId(), QMetaType::Bool);
  EXPECT_TRUE(r.value.toBool());
  EXPECT_EQ(spooler.calls, kJobSteps);
  EXPECT_EQ(spooler.documentName, "Tavrin receipt");
  EXPECT_EQ(spooler.dataType, "RAW");
  ASSERT_EQ(spooler.jobs.size(), 1);
  EXPECT_EQ(spooler.jobs[0], kJob);  // NUL bytes and all
}

// Each row's steps include the call that failed, followed by the clean-up. A step that failed is
// not ended itself, but those that succeeded before it are ended in reverse order: when startPage
// fails there is no endPage, yet endDoc and close still follow; when the open fails there is
// nothing to close.
TEST(RawPrinterChannel, EachFailedStepIsNamedAndWhatWasOpenedIsClosed) {
  using Fail = FakeSpooler::Fail;
  struct Case {
    Fail fail;
    const char* message;
    QStringList steps;
  } cases[] = {
      {Fail::Open, "cannot open printer", {"open:Kitchen"}},
      {Fail::StartDoc, "StartDocPrinter failed", {"open:Kitchen", "startDoc:Tavrin receipt:RAW", "close"}},
      {Fail::StartPage,
       "StartPagePrinter failed",
       {"open:Kitchen", "startDoc:Tavrin receipt:RAW", "startPage", "endDoc", "close"}},
      // After a failed or short write the page and document are still ended, so the spooler prints what it has.
      {Fail::Write, "write failed", kJobSteps},
      {Fail::ShortWrite, "write failed", kJobSteps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    FakeSpooler spooler;
    // The failure has to be set before the call, since handleRawPrinter runs through all the steps
    // in one go.
    spooler.failAt = c.fail;
    const MethodResult r = handleRawPrinter(spooler, "print", printArgs("Kitchen", kJob));
    ASSERT_EQ(r.kind, MethodResult::Kind::Error);
    EXPECT_EQ(r.code, "print_failed");
    EXPECT_EQ(r.message, c.message);
    EXPECT_FALSE(r.details.isValid());
    EXPECT_EQ(spooler.calls, c.steps);
  }
}

// The arguments are those of a valid print job, so the name alone decides the outcome. Names match
// exactly: a capital letter, a trailing space or a longer word is enough for NotImplemented, and
// the spooler is not touched.
TEST(RawPrinterChannel, OtherMethodNamesAreNotImplemented) {
  for (const char* method : {"List", "printer", "Print", "", "list ", "printRaw"}) {
    FakeSpooler spooler;
    const MethodResult r = handleRawPrinter(spooler, method, printArgs("Kitchen", kJob));
    EXPECT_EQ(r.kind, MethodResult::Kind::NotImplemented) << method;
    EXPECT_TRUE(spooler.calls.isEmpty()) << method;
  }
}

TEST(RawPrinterChannel, CallsThroughTheInstalledChannelReachItsSpooler) {
  // The spooler is shared with the installed channel, and the test keeps its own pointer to read
  // the recorded jobs after the calls.
  auto spooler = std::make_shared<FakeSpooler>();
  spooler->printerNames = {"Kitchen"};
  NativeChannels channels;
  runner::installRawPrinterChannel(channels, spooler);
  const NativeChannel channel(channels, runner::kRawPrinterChannel);
  EXPECT_EQ(channel.invoke("list").value.toStringList(), QStringList{"Kitchen"});
  EXPECT_TRUE(channel.invoke("print", printArgs("Kitchen", kJob)).value.toBool());
  EXPECT_EQ(spooler->jobs, QList<QByteArray>{kJob});
}

// ---- On CUPS ----

namespace {

// A printer on a loopback port: it keeps what each connection sent until the sender hangs up.
class FakeRawPrinter {
 public:
  FakeRawPrinter() {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One newConnection signal may stand for several waiting connections, so the queue is
      // emptied each time.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        // Each connection keeps its index, not a reference to its entry: a later append may move
        // the list's elements, while the index stays right.
        const int index = int(received_.size());
        received_.append(QByteArray());
        done_.append(false);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, index] { received_[index] += s->readAll(); });
        QObject::connect(s, &QTcpSocket::disconnected, s, [this, s, index] {
          // Bytes still buffered when the sender hangs up are taken first, and done_ is set after
          // them, so a connection marked done has its whole job in received_.
          received_[index] += s->readAll();
          done_[index] = true;
          // The socket is still emitting its own signal here, so its deletion is left to the event
          // loop.
          s->deleteLater();
        });
      }
    });
    // Port 0 lets the system pick a free port, which port() then reports. If listening failed,
    // port() gives 0, and the first CUPS test checks for that.
    server_.listen(QHostAddress::LocalHost, 0);
  }
  quint16 port() const { return server_.serverPort(); }
  // The bytes of the first finished connection, waiting up to `ms` for it.
  std::optional<QByteArray> firstJob(int ms) {
    // A timeout gives nullopt, which stays distinct from a connection that sent no bytes. Entry 0
    // is the first connection made, so later ones do not affect the answer.
    if (!test::waitUntil([&] { return !done_.isEmpty() && done_[0]; }, ms)) return std::nullopt;
    return received_[0];
  }

 private:
  QTcpServer server_;
  QList<QByteArray> received_;
  QList<bool> done_;
};

}  // namespace

TEST(RawPrinterChannelOnCups, ListAndPrintThroughAPrivateSpooler) {
  test::PrivateCups cups;
  // Where no private daemon can be run the test is skipped with the reason, not failed.
  if (!cups.available()) GTEST_SKIP() << cups.whyUnavailable().toStdString();
  FakeRawPrinter printer;
  ASSERT_TRUE(printer.port() > 0);
  ASSERT_TRUE(cups.addRawQueue("Kitchen", printer.port())) << cups.lastAdminOutput().toStdString();

  NativeChannels channels;
  runner::installRawPrinterChannel(channels, runner::makeSystemSpooler());
  const NativeChannel channel(channels, runner::kRawPrinterChannel);

  const MethodResult list = channel.invoke("list");
  ASSERT_EQ(list.kind, MethodResult::Kind::Success);
  EXPECT_TRUE(list.value.toStringList().contains("Kitchen")) << list.value.toStringList().join(',').toStdString();

  // Every byte value, so that nothing on the way filters or re-encodes the job.
  QByteArray job;
  // Four rounds of 256 values make a job of 1024 bytes, with NUL, newline and the bytes above 0x7f
  // among them.
  for (int round = 0; round < 4; ++round)
    for (int b = 0; b < 256; ++b) job.append(char(b));
  const MethodResult printed = channel.invoke("print", printArgs("Kitchen", job));
  ASSERT_EQ(printed.kind, MethodResult::Kind::Success) << printed.message.toStdString();
  EXPECT_TRUE(printed.value.toBool());
  // A successful print means that the spooler took the job; the bytes reach the printer on their
  // own connection, hence the wait of up to 30 s.
  const auto received = printer.firstJob(30000);
  ASSERT_TRUE(received.has_value()) << cups.errorLog().toStdString();
  EXPECT_EQ(received->size(), job.size());
  // Comparing inside EXPECT_TRUE keeps 1024 raw bytes out of the failure message; the size check
  // above already shows a job that was cut short or grew.
  EXPECT_TRUE(*received == job);

  // A name beyond ASCII comes out of "list" as the same text that "print" finds the printer by.
  FakeRawPrinter second;
  const QString umlaut = QStringLiteral("K\u00fcche");
  ASSERT_TRUE(cups.addRawQueue(umlaut, second.port())) << cups.lastAdminOutput().toStdString();
  const QStringList names = channel.invoke("list").value.toStringList();
  EXPECT_TRUE(names.contains(umlaut)) << names.join(',').toStdString();
  const MethodResult printedThere = channel.invoke("print", printArgs(umlaut, QByteArray("\x1b@Bon\n")));
  EXPECT_EQ(printedThere.kind, MethodResult::Kind::Success) << printedThere.message.toStdString();
  EXPECT_EQ(second.firstJob(30000), std::optional<QByteArray>(QByteArray("\x1b@Bon\n")));

  // A queue that does not exist fails at the first step, with the same code and message as
  // Fail::Open gives on the recording spooler.
  const MethodResult unknown = channel.invoke("print", printArgs("Nowhere", job));
  ASSERT_EQ(unknown.kind, MethodResult::Kind::Error);
  EXPECT_EQ(unknown.code, "print_failed");
  EXPECT_EQ(unknown.message, "cannot open printer");
}

TEST(RawPrinterChannelOnCups, AJobTheServerRefusesIsAFailedWrite) {
  // The server takes requests of at most 4 KiB: a larger job is refused when its document is finished.
  test::PrivateCups cups("MaxRequestSize 4k\n");
  if (!cups.available()) GTEST_SKIP() << cups.whyUnavailable().toStdString();
  FakeRawPrinter printer;
  ASSERT_TRUE(cups.addRawQueue("Kitchen", printer.port())) << cups.lastAdminOutput().toStdString();
  auto spooler = runner::makeSystemSpooler();

  // 20,000 bytes are well over the 4,096 allowed. The refusal must still come back as "write
  // failed", although it arrives when the document is finished.
  const MethodResult refused =
      runner::handleRawPrinter(*spooler, "print", printArgs("Kitchen", QByteArray(20000, 'x')));
  ASSERT_EQ(refused.kind, MethodResult::Kind::Error);
  EXPECT_EQ(refused.code, "print_failed");
  EXPECT_EQ(refused.message, "write failed");

  // The same spooler object then prints three bytes, so a refused job does not block the next one.
  // As firstJob reads the first connection, "ok\n" also shows that nothing of the refused job
  // reached the printer before it.
  const MethodResult small = runner::handleRawPrinter(*spooler, "print", printArgs("Kitchen", QByteArray("ok\n")));
  EXPECT_EQ(small.kind, MethodResult::Kind::Success) << small.message.toStdString();
  EXPECT_EQ(printer.firstJob(30000), std::optional<QByteArray>(QByteArray("ok\n")));
}
