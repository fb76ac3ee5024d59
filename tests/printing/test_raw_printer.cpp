// The application's side of "tavrin/raw_printer": listing the spooler's printers and sending raw jobs, against
// the runner's own channel handler over a recording spooler and, where it can start, a private CUPS daemon whose
// raw queue hands the job to a fake network printer.

#include "printing/escpos.h"
#include "printing_env.h"
#include "support/fake_tcp_printer.h"
#include "support/private_cups.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace tavrin;
using tavrin::test::FakeSpooler;

namespace {

// Jobs go from rawPrinter, directly or through the printer routing, over the channel to whatever
// handler is installed, and QCoro::waitFor blocks until the answer is there. A FakeSpooler behind
// the handler records the steps it was taken through and the bytes of each job, so a test can
// compare both with what it sent. A test has to install its spooler or handler before the call it
// checks; one that installs none sees the answers of an empty channel.
const QString kChannel = QString::fromLatin1(RawPrinter::kChannel);

Receipt receipt() {
  return Receipt({ReceiptLine{.text = QStringLiteral("RECEIPT"), .align = LineAlign::center, .bold = true},
                  ReceiptLine{.text = QStringLiteral("Flat white"), .right = QStringLiteral("£3.20")},
                  ReceiptLine::rule(),
                  ReceiptLine{.text = QStringLiteral("Total"), .bold = true, .right = QStringLiteral("£3.20")}});
}

class RawPrinterTest : public tavrin::test::PrintingTest {
 protected:
  // The returned pointer shares the spooler with the channel handler, so a test can set a failure
  // before printing and read the record afterwards.
  std::shared_ptr<FakeSpooler> installSpooler(QStringList names = {QStringLiteral("Kitchen"), QStringLiteral("Bar")}) {
    return PrintingTest::installSpooler(std::move(names));
  }
  // A till whose counter printer is the spooler printer `name`.
  bool printOnSpoolerPrinter(const QString& name) {
    // The list is loaded before the printer is added, and printFor then has to find that entry and
    // hand its job to the spooler printer behind it.
    printers.load();
    printers.add(StationPrinter(QStringLiteral("Counter"), name, true, {.local = true}));
    return QCoro::waitFor(printers.printFor(QStringLiteral("counter"), receipt()));
  }
};

}  // namespace

TEST_F(RawPrinterTest, WithoutTheRunnerThereAreNoPrintersAndNothingPrints) {
  EXPECT_TRUE(QCoro::waitFor(rawPrinter.list()).isEmpty());
  EXPECT_FALSE(QCoro::waitFor(rawPrinter.printRaw(QStringLiteral("Kitchen"), "abc")));
  // ASSERT_TRUE has to stop the test here when there is no log entry, because the detail below is
  // read through the result.
  const auto refused = findLog(QStringLiteral("the spooler did not take the job"));
  ASSERT_TRUE(refused) << "the reason is in the device log";
  EXPECT_EQ(*refused->detail, QStringLiteral("Kitchen: no spooler behind the channel"));
}

TEST_F(RawPrinterTest, ListsTheSpoolersPrinters) {
  installSpooler();
  EXPECT_EQ(QCoro::waitFor(rawPrinter.list()), (QStringList{QStringLiteral("Kitchen"), QStringLiteral("Bar")}));
}

TEST_F(RawPrinterTest, SendsTheBytesAsOneRawJob) {
  auto spooler = installSpooler();
  // Eight bytes with a zero among them and values above 0x7f: code that treated the job as a C
  // string or as text would shorten or change it.
  const QByteArray bytes = QByteArray::fromHex("1b40000102fffe0a");
  EXPECT_TRUE(QCoro::waitFor(rawPrinter.printRaw(QStringLiteral("Kitchen"), bytes)));
  // The whole list is compared, so the order counts as well as the steps: one document of type
  // RAW, one page, one write of all 8 bytes, and everything closed again.
  EXPECT_EQ(spooler->calls, (QStringList{QStringLiteral("open:Kitchen"), QStringLiteral("startDoc:Tavrin receipt:RAW"),
                                         QStringLiteral("startPage"), QStringLiteral("write:8"),
                                         QStringLiteral("endPage"), QStringLiteral("endDoc"), QStringLiteral("close")}));
  EXPECT_EQ(spooler->jobs, QList<QByteArray>{bytes});
}

class RawPrinterRefusal : public RawPrinterTest, public ::testing::WithParamInterface<FakeSpooler::Fail> {};

TEST_P(RawPrinterRefusal, AnyRefusedStepAnswersFalse) {
  auto spooler = installSpooler();
  // The failure is set before printing, since the spooler is only taken through its steps during
  // printRaw.
  spooler->failAt = GetParam();
  EXPECT_FALSE(QCoro::waitFor(rawPrinter.printRaw(QStringLiteral("Kitchen"), "abc")));
  // One refused job leaves exactly one warning, whichever step failed.
  EXPECT_EQ(countLog(QStringLiteral("the spooler did not take the job"), LogLevel::warn), 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, RawPrinterRefusal,
                         ::testing::Values(FakeSpooler::Fail::Open, FakeSpooler::Fail::StartDoc,
                                           FakeSpooler::Fail::StartPage, FakeSpooler::Fail::Write,
                                           FakeSpooler::Fail::ShortWrite));

TEST_F(RawPrinterTest, MissingArgumentsAndOddAnswersAnswerFalseOrNothing) {
  auto spooler = installSpooler();
  // A null name or an empty job answers false and leaves no job in the spooler.
  EXPECT_FALSE(QCoro::waitFor(rawPrinter.printRaw(QString(), "abc")));
  EXPECT_FALSE(QCoro::waitFor(rawPrinter.printRaw(QStringLiteral("Kitchen"), QByteArray())));
  EXPECT_TRUE(spooler->jobs.isEmpty());

  // This handler replaces the spooler's and answers with the wrong types. A loose QVariant
  // conversion would turn the string into a list of one printer and the 1 into true; the
  // expectations below hold only if the types are checked.
  channels.setHandler(kChannel, [](const QString& method, const QVariant&) {
    return MethodResult::success(method == QLatin1String("list") ? QVariant(QStringLiteral("Kitchen")) : QVariant(1));
  });
  EXPECT_TRUE(QCoro::waitFor(rawPrinter.list()).isEmpty());
  EXPECT_FALSE(QCoro::waitFor(rawPrinter.printRaw(QStringLiteral("Kitchen"), "abc")));
}

TEST_F(RawPrinterTest, AReceiptReachesTheSpoolerPrinterThroughTheRouting) {
  auto spooler = installSpooler();
  EXPECT_TRUE(printOnSpoolerPrinter(QStringLiteral("Kitchen")));
  ASSERT_EQ(spooler->jobs.size(), 1);
  // The expected bytes are the raster at 576 dots without a shift, so the routing must neither
  // narrow nor move the ticket for this printer.
  EXPECT_EQ(spooler->jobs[0], EscPos::render(receipt(), 576, 0));
}

TEST_F(RawPrinterTest, AReceiptReachesANetworkPrinterThroughAPrivateCupsRawQueue) {
  tavrin::test::PrivateCups cups;
  if (!cups.available()) GTEST_SKIP() << cups.whyUnavailable().toStdString();
  tavrin::test::FakeTcpPrinter printer;
  ASSERT_TRUE(printer.listening());
  // The fake printer must be listening by now, because the queue is created with its port; the
  // channel gets the system spooler only once the queue exists.
  ASSERT_TRUE(cups.addRawQueue(QStringLiteral("Kitchen"), printer.port()));
  runner::installRawPrinterChannel(channels, runner::makeSystemSpooler());

  EXPECT_TRUE(QCoro::waitFor(rawPrinter.list()).contains(QStringLiteral("Kitchen")));
  EXPECT_TRUE(printOnSpoolerPrinter(QStringLiteral("Kitchen")));
  // A true answer above only means that the spooler took the job. CUPS delivers it later, so the
  // test waits for it before looking at the bytes.
  ASSERT_TRUE(printer.waitForFinished(1, 30000)) << cups.errorLog().toStdString();
  ASSERT_EQ(printer.jobs().size(), 1);
  // Comparing inside EXPECT_TRUE keeps a failure short, where EXPECT_EQ would print both rasters.
  EXPECT_TRUE(printer.jobs()[0] == EscPos::render(receipt(), 576, 0)) << "the job's bytes arrive unchanged";

  EXPECT_FALSE(QCoro::waitFor(rawPrinter.printRaw(QStringLiteral("NoSuchQueue"), "abc")));
}
