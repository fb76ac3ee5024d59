// The link to a network printer, against fake printers on 127.0.0.1: sending raw bytes, its failures, and the
// status probe. Every wait on the socket must end as soon as the printer refuses, hangs up or fails, not only
// when its time-out runs out.

#include "printing/printer_link.h"
#include "support/await.h"
#include "support/fake_tcp_printer.h"
#include "support/held_port.h"
#include "support/test_env.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using namespace tavrin;
using tavrin::test::FakeTcpPrinter;

namespace {

// The failure of a send, or none.
std::exception_ptr failureOf(const PrinterLink& link, const QString& host, int port, const QByteArray& bytes) {
  return QCoro::waitFor(test::failureOf(link.sendRaw(host, port, bytes))).error;
}

QString messageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const PrinterError& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("not a PrinterError");
  }
}

// Time-outs far longer than any of these tests may take: a wait that ends only at its time-out shows.
constexpr int kLong = 30'000;
constexpr int kPromptMs = 5'000;
const PrinterTimeouts kLongTimeouts{.connectMs = kLong,
                                    .writeMs = kLong,
                                    .statusConnectMs = kLong,
                                    .paperAnswerMs = kLong,
                                    .statusAnswerMs = kLong,
                                    .settleMs = 40};

}  // namespace

TEST(PrinterLink, SendRawDeliversEveryByteAndCloses) {
  FakeTcpPrinter printer;
  QByteArray bytes(200'000, '\0');
  for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  EXPECT_FALSE(failureOf(PrinterLink(), printer.host(), printer.port(), bytes));
  ASSERT_TRUE(printer.waitForFinished(1));
  EXPECT_EQ(printer.connections(), QList<QByteArray>{bytes});
}

TEST(PrinterLink, APortOutsideTheTcpRangeIsNeverDialled) {
  FakeTcpPrinter printer;
  const PrinterLink link;
  // Narrowed to 16 bits, the first two would reach the fake printer's own port.
  for (int port : {65536 + printer.port(), printer.port() - 65536, 0, -1, 70000}) {
    const auto error = failureOf(link, printer.host(), port, "x");
    ASSERT_TRUE(error) << port;
    EXPECT_EQ(messageOf(error), QStringLiteral("port %1 is out of range").arg(port));
    EXPECT_FALSE(QCoro::waitFor(link.ready(printer.host(), port))) << port;
  }
  ASSERT_TRUE(printer.settle());
  EXPECT_TRUE(printer.connections().isEmpty());
}

TEST(PrinterLink, APrinterThatStopsReadingFailsTheSendWithinTheWriteTimeout) {
  FakeTcpPrinter stalled;
  stalled.setStalled(true);
  // Far more than the socket buffers of both ends hold.
  const QByteArray bytes(64 * 1024 * 1024, 'x');
  const auto error = failureOf(PrinterLink({.writeMs = 500}), stalled.host(), stalled.port(), bytes);
  ASSERT_TRUE(error) << "a stalled printer must not hold the till";
  EXPECT_EQ(messageOf(error), QStringLiteral("the printer stopped taking data"));
}

// ---- waits that end early ------------------------------------------------------------------------------------

TEST(PrinterLinkWaits, ARefusedConnectionFailsTheSendAtOnce) {
  const test::HeldPort closed;  // nothing answers on it
  ASSERT_TRUE(closed.held());
  QElapsedTimer t;
  t.start();
  const auto error = failureOf(PrinterLink(kLongTimeouts), QStringLiteral("127.0.0.1"), closed.port(), "x");
  EXPECT_LT(t.elapsed(), kPromptMs) << "the refusal ends the wait, not the time-out";
  ASSERT_TRUE(error);
  EXPECT_NE(messageOf(error), QStringLiteral("not a PrinterError"));
  EXPECT_TRUE(failureOf(PrinterLink(), QString(), 9100, "x")) << "no host at all";

  t.restart();
  EXPECT_FALSE(QCoro::waitFor(PrinterLink(kLongTimeouts).ready(QStringLiteral("127.0.0.1"), closed.port())));
  EXPECT_LT(t.elapsed(), kPromptMs);
}

TEST(PrinterLinkWaits, APrinterThatHangsUpInTheMiddleOfTheSendFailsItAtOnce) {
  FakeTcpPrinter printer;
  printer.setHangUpAfter(100'000);
  const QByteArray bytes(64 * 1024 * 1024, 'x');
  QElapsedTimer t;
  t.start();
  const auto error = failureOf(PrinterLink(kLongTimeouts), printer.host(), printer.port(), bytes);
  EXPECT_LT(t.elapsed(), kPromptMs) << "the hang-up ends the wait, not the time-out";
  ASSERT_TRUE(error) << "a job cut short is not printed";
  EXPECT_NE(messageOf(error), QStringLiteral("not a PrinterError"));
}

TEST(PrinterLinkWaits, APrinterThatHangsUpOnTheStatusQueryEndsTheProbeAtOnce) {
  FakeTcpPrinter printer;
  printer.setHangUpAfter(3);  // DLE EOT 4, then the line goes dead without an answer
  QElapsedTimer t;
  t.start();
  // No answer at all: a printer that does not answer status queries is taken to be ready.
  EXPECT_TRUE(QCoro::waitFor(PrinterLink(kLongTimeouts).ready(printer.host(), printer.port())));
  EXPECT_LT(t.elapsed(), kPromptMs) << "the hang-up ends the wait, not the time-out";
  ASSERT_EQ(printer.connections().size(), 1);
  EXPECT_EQ(printer.connections()[0], QByteArray::fromHex("100404"));
}

// ---- the status probe's answers --------------------------------------------------------------------------------

// The probe against the answers a printer gives. A real-time status reply is one byte with fixed bits; as soon as an
// answer's last byte has that shape the answer is complete, so a settle far longer than these tests may take shows
// a probe that waited for more. Bytes of another shape before the reply (a stray null, a status back block) are
// waited past, and the status is read from the reply that follows them.
struct AnswerCase {
  const char* name;
  FakeTcpPrinter::Status status;
  QByteArray stray;  // sent before the answer to DLE EOT 4, which follows 15 ms later
  bool ready;
};

class StatusAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(StatusAnswers, TheAnswerEndsWithItsReplyAndTellsWhetherThePrinterCanPrint) {
  const AnswerCase& c = GetParam();
  const bool silent = c.status == FakeTcpPrinter::Status::silent;
  FakeTcpPrinter printer;
  printer.setStatus(c.status);
  if (!c.stray.isEmpty()) printer.setSplitPaperAnswer(c.stray, 15);
  PrinterTimeouts timeouts = kLongTimeouts;
  timeouts.settleMs = kLong;
  // A printer that answers nothing is waited for only as long as the first byte of an answer may take.
  if (silent) timeouts.paperAnswerMs = 100;
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(QCoro::waitFor(PrinterLink(timeouts).ready(printer.host(), printer.port())), c.ready);
  EXPECT_LT(t.elapsed(), kPromptMs) << "the reply ends the answer, not the settle";
  ASSERT_TRUE(printer.settle());
  ASSERT_EQ(printer.connections().size(), 1);
  // A printer that does not answer the paper query is not asked the other.
  EXPECT_EQ(printer.connections()[0], silent ? QByteArray::fromHex("100404") : QByteArray::fromHex("100404100401"));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, StatusAnswers,
    ::testing::Values(
        AnswerCase{"ReplyAlone", FakeTcpPrinter::Status::ready, {}, true},
        AnswerCase{"PaperNearItsEnd", FakeTcpPrinter::Status::paperLow, {}, true},
        AnswerCase{"PaperEnd", FakeTcpPrinter::Status::paperEnd, {}, false},
        AnswerCase{"Offline", FakeTcpPrinter::Status::offline, {}, false},
        AnswerCase{"StrayNullThenReply", FakeTcpPrinter::Status::ready, QByteArray(1, '\0'), true},
        // A status back block's four bytes (none of them shaped as a reply), then the paper answer.
        AnswerCase{"StatusBackBlockThenReply", FakeTcpPrinter::Status::ready, QByteArray::fromHex("10000000"), true},
        AnswerCase{"StatusBackBlockThenPaperEnd", FakeTcpPrinter::Status::paperEnd, QByteArray::fromHex("10000000"),
                   false},
        AnswerCase{"StrayNullThenOffline", FakeTcpPrinter::Status::offline, QByteArray(1, '\0'), false},
        AnswerCase{"AnsweringNothing", FakeTcpPrinter::Status::silent, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });
