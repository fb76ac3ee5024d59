#pragma once
// The checkout's test bench: a checkout over a scripted answerer for its dialogs, a fake card machine and a fake
// cloud on 127.0.0.1, a fake counter printer, a real device database, pending file and reader ledger in a
// temporary folder, and a hub link to a fake shop hub. The device session is a plain set of fields.

#include "core/domain/brand.h"
#include "core/platform/native_channel.h"
#include "core/platform/preferences.h"
#include "core/storage/local_store.h"
#include "lan/fake_hub.h"
#include "lan/lan_session.h"
#include "lan/master_client.h"
#include "net/http_client.h"
#include "payments/hub_takings.h"
#include "payments/payment_gateway.h"
#include "payments/pending_takings.h"
#include "payments/terminal_picker.h"
#include "payments/zettle_ledger.h"
#include "printing/printer_settings.h"
#include "printing/raw_printer.h"
#include "printing/receipt_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "printing/tickets/print_templates.h"
#include "printing/tickets/ticket_device.h"
#include "checkout/checkout_core.h"
#include "checkout/checkout_state.h"
#include "checkout/sale_book.h"
#include "services/partner_passes.h"
#include "starxpand/starxpand.h"
#include "support/await.h"
#include "support/checkout_device.h"
#include "support/fake_card_terminal.h"
#include "support/fake_http_server.h"
#include "support/fake_hub_book.h"
#include "support/fake_tcp_printer.h"
#include "support/test_env.h"
#include "support/till_link.h"

#include <QDir>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

namespace tavrin::test {

using checkout::BillLine;
using checkout::CheckoutInputs;
using checkout::CheckoutResult;
using checkout::CheckoutState;
using checkout::Question;

// Answers the checkout's dialogs from a script: per kind a queue of answers (none: dismissed), and what to do with
// a summary when it shows.
class ScriptedAsker : public checkout::CheckoutAsker {
 public:
  QCoro::Task<std::optional<QVariant>> ask(Question q) override;
  void show(const QString& kind, QObject* live) override;
  void hide(const QString& kind) override { hidden << kind; }
  void dismiss(const QString& kind) override { dismissed << kind; }
  void dismissAll() override {}

  // Answers queued per kind; a kind without one is answered none.
  std::map<QString, std::deque<std::optional<QVariant>>> answers;
  // What is done with each summary that shows: "confirm", "close", "back", "keep" (the change as a tip),
  // "receipt" (print the receipt, then confirm) or "wait" (left alone).
  std::deque<QString> summaries;
  QString summaryDefault = QStringLiteral("confirm");
  std::function<void(const QString& kind, QObject* live)> onShow;

  QList<Question> asked;
  QStringList shown;
  QStringList hidden;
  QStringList dismissed;
  QList<QPointer<QObject>> summaryObjects;

  const Question* last(const QString& kind) const;
  int count(const QString& kind) const;
};

class RecordingDrawer : public checkout::CashDrawerLink {
 public:
  QList<QPair<double, double>> sales;  // change, cash
  void recordSale(double change, double cash) override { sales << qMakePair(change, cash); }
};

class FakeTables : public checkout::CheckoutTables {
 public:
  QList<Order> together;
  QStringList calls;
  QList<checkout::CheckoutInputs::Share> shares;
  std::optional<Json> keptDiscount;
  int discountFailures = 0;  // the next this many discount writes fail
  QList<Order> payTogether(const Order& order) override { return together.isEmpty() ? QList<Order>{order} : together; }
  QCoro::Task<> settleTakeaway(Order order, QString method, double service, double discount,
                               std::optional<QString> reason) override;
  QCoro::Task<> setTableDiscount(checkout::TableRef tab, std::optional<Json> discount) override;
  QCoro::Task<checkout::SplitOutAnswer> splitOut(checkout::TableRef tab, Json plates, std::optional<QString> reason,
                                                 bool serviceOff, std::optional<Json> tableDiscount,
                                                 double discount) override;
  QCoro::Task<> payPartial(checkout::TableRef tab, QString method, std::optional<QString> person, double amount,
                           double serviceShare, bool inRoomBook, double serviceWaived, double tip) override;
};

BillLine billLine(const QString& name, double subtotal, int qty = 1, bool eatIn = true, int seat = 0);

class CheckoutTest : public DataTest {
 protected:
  CheckoutTest();
  ~CheckoutTest() override;

  LocalStore& store();
  PendingTakings& pending();
  ZettleLedger& ledger();
  HubTakings& hubTakings();
  checkout::SaleBook& book();
  StationPrinters& printers();
  checkout::CheckoutServices services();
  // A checkout over the inputs, shown (its preset tender charges at once).
  CheckoutState& open(CheckoutInputs inputs);
  // Waits until the checkout closed; its result.
  std::optional<CheckoutResult> closedWith(int timeoutMs = 8000);
  // A hub link to the fake hub, greeted.
  void connectHub();
  std::vector<Json> taken() const;
  std::vector<Json> hubFrames(const QString& type) const;
  // The day book rows.
  std::vector<Json> sales();
  QStringList pendingIds();
  // Waits until the state's flows settle (no dialog or live dialog is still open after the summary).
  void addCounterPrinter();

  FakeHttpServer cloud;
  FakeCardTerminal machine{cloud};
  NetworkHttpClient http;
  FakeTcpPrinter counter;
  NativeChannels channels;
  BrandState brand;
  FixedTicketDevice ticketDevice;
  FieldsCheckoutDevice device;
  ScriptedAsker asker;
  RecordingDrawer drawer;
  FakeTables tables;
  FakeHub hub;
  FakeHubBook hubBook{hub};
  lan::LanRegistry registry;
  std::unique_ptr<lan::MasterClient> link;
  std::unique_ptr<PaymentGateway> gateway = payment_config::build();
  std::unique_ptr<CardMachines> machines;
  std::unique_ptr<CheckoutState> state;
  std::unique_ptr<PartnerPasses> partners;
  std::unique_ptr<AllowanceLedger> allowances;
  std::unique_ptr<PrintTemplates> templates;
  checkout::CheckoutTimings timings;
  QStringList said;
  std::function<QSet<QString>(const QString&)> categoryNames;

 private:
  std::unique_ptr<StoredPrinterSettings> printerSettings_;
  std::unique_ptr<RawPrinter> raw_;
  std::unique_ptr<ReceiptPrinter> roll_;
  std::unique_ptr<StarXpand> star_;
  std::unique_ptr<StarPrinting> starPrinting_;
  std::unique_ptr<StationPrinters> printers_;
  std::unique_ptr<LocalStore> store_;
  std::unique_ptr<PendingTakings> pending_;
  std::unique_ptr<ZettleLedger> ledger_;
  std::unique_ptr<HubTakings> hubTakings_;
  std::unique_ptr<checkout::SaleBook> book_;
};

}  // namespace tavrin::test
