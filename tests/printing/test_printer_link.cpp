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
