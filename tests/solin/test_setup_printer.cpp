// The set-up's "Find my printer": the printer screen's search over the set-up's parts, knocking only at loopback
// addresses here, and the line that says what answered or how to add the printer by its address.
#include "core/platform/dev_log.h"
#include "printing/printer_scan.h"
#include "solin/screens/setup_printer.h"
#include "solin/screens/solin_link.h"
#include "support/await.h"
#include "support/fake_tcp_printer.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class SetupPrinter : public DataTest {
 protected:
  // The set-up's search over the network printers at `addresses`, knocking on `port`.
  QString lineAfterSearch(const QStringList& addresses, quint16 port) {
    const PrinterScan scan(log(), {.ownAddress = [] { return std::optional<QString>(); },
                                   .addresses = [addresses] { return addresses; },
                                   .knockTimeoutMs = 400});
    SolinLink link(nullptr);
    SolinScreenServices services;
    services.printers = PrinterSearchParts{nullptr, &scan, port};
    link.setServices(services);
    SolinPrinterSearchState search;
    search.setLink(&link);
    search.find();
    EXPECT_TRUE(search.looking());
    if (!waitUntil([&] { return !search.looking(); })) return QStringLiteral("<still looking>");
    return search.line();
  }
};

TEST_F(SetupPrinter, SaysWhatAnsweredOrHowToAddThePrinterByItsAddress) {
  FakeTcpPrinter printer(QHostAddress(QStringLiteral("127.0.0.1")));
  ASSERT_TRUE(printer.listening());
  const quint16 port = printer.port();
  EXPECT_EQ(lineAfterSearch({QStringLiteral("127.0.0.1")}, port),
            "Found a network printer at 127.0.0.1. Choose it later in Settings › Printing › Printer.");
  // Where no printer is switched on, nothing answers on that port (the printer holds it on 127.0.0.1 alone).
  EXPECT_EQ(lineAfterSearch({QStringLiteral("127.0.0.2")}, port), SolinPrinterSearchState::kNothing);
}

}  // namespace
