// What a sale records is the same wherever it is kept. A till paired with its own stand-alone shop (the shop's
// document store and device API, answered in this process as the application answers them) makes every kind of
// sale it makes: a counter ticket, a quick sale, a ticket with a custom item, a table's bill, a table split equally,
// by item, a counter ticket paid in custom amounts, and a table paid in part and settled on a later visit; each
// without extras, with a discount, with a service charge, with a tip, and with all three. For each, the till's
// sales rows, the "taken" messages it keeps for the hub, the orders the shop stores (total, discount, service,
// payments and their tips) and the shop's day report agree to the penny with one another and with the sale.

#include "solin_till.h"

#include "checkout/checkout_core.h"
#include "checkout/checkout_dialogs.h"
#include "checkout/checkout_host.h"
#include "checkout/checkout_state.h"
#include "register/register_asks.h"
#include "register/register_host.h"
#include "register/register_sending.h"
#include "register/register_state.h"
#include "register/register_ticket.h"
#include "roles/terminal/till_sales.h"
#include "services/api_bases.h"
#include "services/menu_repo.h"
#include "solin/local/local_shop.h"
#include "solin/local/shop_db.h"
#include "tables/tables_state.h"
#include "ui/staff_pin.h"

#include <QQuickItem>
#include <QTimer>

#include <cmath>
#include <map>

using namespace tavrin;
using namespace tavrin::test;

namespace {

enum class Kind { counter, quick, custom, table, equal, item, counterCustom, part };
enum Extra { none = 0, discount = 1, service = 2, tip = 4, all = 7 };

struct SaleCase {
  const char* name;
  Kind kind;
  int extras;
  // What the sale comes to: what was taken without the tip, the tip, the discount, the service charge, and what
  // each tender took (without the tip).
  double taken;
  double tipAmount;
  double off;
  double charge;
  double cash;  // below 0: the tenders' parts are not known to the penny, only their sum
  double card;
};

void PrintTo(const SaleCase& c, std::ostream* os) { *os << c.name; }

const QString kFamily = QStringLiteral("Family");

bool penny(double a, double b) { return std::fabs(a - b) < 0.005; }

double number(const Json& j, const char* key) { return jr::numberOr(j, {key}, 0); }

// Money by tender.
using Tenders = std::map<QString, double>;

void add(Tenders& t, const QString& method, double amount) {
  const QString m = method.contains(QLatin1String("card")) ? QStringLiteral("card") : QStringLiteral("cash");
  t[m] += amount;
}

::testing::AssertionResult sameTenders(const Tenders& got, const Tenders& want) {
  for (const QString& m : {QStringLiteral("cash"), QStringLiteral("card")}) {
    const double g = got.count(m) ? got.at(m) : 0;
    const double w = want.count(m) ? want.at(m) : 0;
    if (!penny(g, w))
      return ::testing::AssertionFailure() << m.toStdString() << " " << g << " where " << w << " was taken";
  }
  return ::testing::AssertionSuccess();
}

class SaleKinds : public SolinTillTest, public ::testing::WithParamInterface<SaleCase> {
 protected:
  // The shop is set up as a new one is, its menu priced and its service charge set, and the till paired with it.
  void SetUp() override {
    installShop({{"Burger", 9.0, "kitchen"}, {"Chips", 3.0, "kitchen"}, {"Cola", 2.5, "bar"}});
    ShopDb& db = shop->db();
    Json branch = db.metaJson(QStringLiteral("branch"));
    branch["serviceCharge"] = Json{{"rate", 10}, {"services", Json::array({"dine-in"})}};
    db.setMetaJson(QStringLiteral("branch"), branch);
    db.bumpMenu(true);
    openTill(3);
  }

  bool has(int extra) const { return (GetParam().extras & extra) != 0; }

  // The extras of the case, given at the open checkout before any money is taken.
  void giveExtras(checkout::CheckoutState& co) {
    co.setServiceOn(has(service));
    if (has(discount)) {
      const int asked = int(staff.asked.count(QStringLiteral("discountAmount")));
      co.applyDiscount();
      ASSERT_TRUE(waitUntil([&] { return staff.asked.count(QStringLiteral("discountAmount")) > asked; }));
      ASSERT_TRUE(waitUntil([&] { return co.core().bill.s.discountReason.has_value(); }));
    }
  }
  void giveTip(checkout::CheckoutState& co) {
    if (!has(tip)) return;
    co.tipKey();
    ASSERT_TRUE(waitUntil([&] { return co.core().bill.s.tip > 0.004; }));
  }
  // Types an amount on the checkout's pad.
  static void type(checkout::CheckoutState& co, const QString& amount) {
    for (const QChar c : amount) co.press(QString(c));
  }
  // Waits for a payment to be done: `legs` payments or shares recorded, or the checkout closed.
  bool paid(checkout::CheckoutState& co, int payments) {
    QPointer<checkout::CheckoutState> alive(&co);
    return waitUntil([&] {
      if (!alive || alive->closed()) return true;
      const checkout::BillState& s = alive->core().bill.s;
      return int(s.legs.size() + s.paidShares.size() + s.plateLegs.size()) >= payments && !alive->core().liveSummary;
    });
  }

  // --- the sales ---------------------------------------------------------------------------------------------------

  // A counter ticket eaten in (so that a service charge can apply): a burger and chips, 12.00.
  void counterTicket() {
    reg->setServeMode(true);
    await(reg->ticket().add(item(QStringLiteral("Burger"))));
    await(reg->ticket().add(item(QStringLiteral("Chips"))));
  }
  // Charges the register's ticket and pays it as `pay` says at the open checkout.
  void charge(const std::function<void(checkout::CheckoutState&)>& pay) {
    const int before = int(sold().size());
    QCoro::Task<> charging = reg->sending().charge();
    checkout::CheckoutState* co = open();
    ASSERT_NE(co, nullptr) << "the charge opened the checkout";
    giveExtras(*co);
    pay(*co);
    await(std::move(charging));
    ASSERT_TRUE(waitUntil([&] { return int(sold().size()) > before && reg->core().lines.isEmpty(); }))
        << toasts.join(" | ").toStdString();
  }
  void wholeBy(checkout::CheckoutState& co, const QString& tender) {
    giveTip(co);
    if (tender == QLatin1String("cash")) co.cashKey();
    else co.cardKey();
  }

  // A table with one round of a burger, chips and a cola (14.50), as the floor would open it.
  TableTab seatTable() {
    const QString number = QStringLiteral("5");
    TableTab tab = await(till->tables()->openTable(number));
    QList<PosLine> lines;
    for (const QString& name : {QStringLiteral("Burger"), QStringLiteral("Chips"), QStringLiteral("Cola")})
      lines << PosLine{.item = item(name)};
    const std::optional<QDateTime> noPickup;
    await(till->tables()->sendRound(tab, lines, noPickup));
    EXPECT_TRUE(waitUntil([&] { return shop->db().all(QStringLiteral("orders")).size() == 1; }))
        << "the round reached the shop";
    return tab;
  }
  // The table's bill handed to the checkout as the table bill hands it, and its result recorded as the bill
  // records it: a part payment, or the table closed. `pay` takes the money at the open checkout.
  void payTable(const QString& number, const QString& mode, const std::function<void(checkout::CheckoutState&)>& pay,
                bool extras = true) {
    TablesState& tables = *till->tables();
    await(tables.refresh());
    std::optional<TableTab> found;
    for (const TableTab& t : tables.tabs())
      if (t.tableNumber == number) found = t;
    ASSERT_TRUE(found) << "table " << number.toStdString() << " is open";
    const TableTab tab = *found;
    const TableBill bill = await(tables.bill(tab.id));
    checkout::CheckoutInputs in;
    for (const RoundView& r : bill.rounds)
      for (const BillLine& l : r.lines) {
        checkout::BillLine line;
        line.eatIn = true;
        line.name = l.name;
        line.options = l.options;
        for (const QString& o : l.options)
          if (o.startsWith(QLatin1Char('+')) || o.startsWith(QStringLiteral("✎"))) line.notes << o;
        line.qty = l.qty;
        line.seat = l.seat;
        line.subtotal = l.subtotal;
        in.lines << line;
      }
    in.currency = bill.tab.currency;
    in.eatIn = true;
    in.serviceAllowed = !tables.splitTermsOf(bill.tab).serviceOff && tables.serviceStillOn(bill.tab).value_or(true);
    in.paidBefore = bill.tab.paidAmount;
    in.title = QStringLiteral("Table ") + number;
    in.startMode = mode;
    for (const TablePayment& p : bill.tab.payments) in.earlierPayments << checkout::EarlierPayment{p.amount, p.at, p.method};
    in.tableNumber = number;
    if (!bill.rounds.isEmpty()) in.openedAt = bill.rounds.front().at;
    const checkout::TableRef ref{bill.tab.id, number, bill.tab.currency};
    in.onShare = checkout::tableShareWriter(till->sales()->tables(), ref);
    in.serviceWaived = tables.serviceWaivedOf(bill.tab);
    in.tabId = bill.tab.id;
    const PaidPlates plates = tables.paidPlatesOf(bill.tab);
    in.paidPlates = Json::array();
    for (const Json& p : plates.plates) in.paidPlates.push_back(p);
    in.paidPlatesAmount = plates.amount;
    in.tableDiscount = tables.tableDiscountOf(bill.tab);
    in.onKeepDiscount = checkout::tableDiscountKeeper(till->sales()->tables(), ref);

    std::optional<checkout::CheckoutResult> result;
    bool ended = false;
    QCoro::Task<> running = [](checkout::CheckoutHost& host, checkout::CheckoutInputs in,
                               std::optional<checkout::CheckoutResult>& out, bool& ended) -> QCoro::Task<> {
      out = co_await host.open(std::move(in));
      ended = true;
    }(host(), in, result, ended);
    checkout::CheckoutState* co = open();
    ASSERT_NE(co, nullptr);
    if (extras) giveExtras(*co);
    pay(*co);
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    await(std::move(running));
    ASSERT_TRUE(result);
    const checkout::TableSettlement settled = checkout::tableSettlementOf(*result);
    if (result->partial && result->partAmount > 0) {
      double value = 0;
      for (const checkout::BillLine& l : in.lines) value += l.subtotal;
      const double share = value > 0.001 ? result->service / value : 0;
      const std::optional<QString> person =
          result->person ? std::optional<QString>(QString::number(*result->person)) : std::nullopt;
      PartialOptions o;
      o.tip = settled.tip;
      await(tables.payPartial(bill.tab, settled.method, person, result->partAmount, share, o));
    } else if (!result->partial) {
      CloseOptions o;
      o.discount = settled.discount;
      o.discountReason = settled.discountReason;
      o.service = settled.service;
      o.tip = settled.tip;
      await(tables.closeTable(bill.tab, settled.method, o));
    }
    // What the table store kept reaches the shop.
    await(tables.kickSync());
  }

  // --- what each place keeps -----------------------------------------------------------------------------------------

  Json dayReport() {
    HttpRequest r;
    r.method = "GET";
    r.url = QUrl(cloud.baseUrl() + QStringLiteral("/api/device/report/day"));
    r.headers = session->headers();
    const HttpResponse answer = await(graph.http.send(r));
    EXPECT_EQ(answer.status, 200) << answer.body.toStdString();
    return Json::parse(answer.body.toStdString(), nullptr, false);
  }

};

TEST_P(SaleKinds, TheTillTheShopAndTheDayReportAgreeToThePenny) {
  const SaleCase& c = GetParam();
  switch (c.kind) {
    case Kind::counter:
      counterTicket();
      staff.discountText = QStringLiteral("2.00");
      charge([&](checkout::CheckoutState& co) { wholeBy(co, QStringLiteral("cash")); });
      break;
    case Kind::custom: {
      reg->setServeMode(true);
      registerStaff.custom = CustomItemAnswer{QStringLiteral("Birthday cake"), QStringLiteral("4,50"),
                                              QStringLiteral("candles"), QStringLiteral("kitchen")};
      await(reg->sending().addCustomItem());
      await(reg->ticket().add(item(QStringLiteral("Chips"))));
      ASSERT_EQ(reg->core().lines.size(), 2);
      staff.discountText = QStringLiteral("1.50");
      charge([&](checkout::CheckoutState& co) { wholeBy(co, QStringLiteral("card")); });
      break;
    }
    case Kind::counterCustom:
      counterTicket();
      staff.discountText = QStringLiteral("2.00");
      charge([&](checkout::CheckoutState& co) {
        co.switchMode(QStringLiteral("custom"));
        co.payCustom(5);  // the tender sheet is not asked: cash is taken as handed over
        ASSERT_TRUE(paid(co, 1));
        co.switchMode(QStringLiteral("whole"));
        wholeBy(co, QStringLiteral("card"));
      });
      break;
    case Kind::quick: {
      // A quick sale goes straight to the card; with extras staff leave the card machine, give the discount and tip
      // and take cash.
      staff.discountText = QStringLiteral("10");
      staff.discountPercent = true;
      registerStaff.typed = {QStringLiteral("60")};
      if (c.extras != none) staff.byHand = {QString()};
      const int before = int(sold().size());
      QCoro::Task<> selling = reg->sending().quickSale();
      checkout::CheckoutState* co = open();
      ASSERT_NE(co, nullptr);
      if (c.extras != none) {
        ASSERT_TRUE(waitUntil([&] { return staff.asked.contains(QStringLiteral("byHand")); }));
        giveExtras(*co);
        wholeBy(*co, QStringLiteral("cash"));
      }
      await(std::move(selling));
      ASSERT_TRUE(waitUntil([&] { return int(sold().size()) > before; }));
      break;
    }
    case Kind::table:
      seatTable();
      payTable(QStringLiteral("5"), QStringLiteral("whole"),
               [&](checkout::CheckoutState& co) { wholeBy(co, QStringLiteral("card")); });
      break;
    case Kind::equal:
      seatTable();
      payTable(QStringLiteral("5"), QStringLiteral("whole"), [&](checkout::CheckoutState& co) {
        // The tip is given before the bill is split in two.
        giveTip(co);
        co.switchMode(QStringLiteral("equal"));
        co.setPeople(2);
        co.takeGuest(0);
        co.cashKey();
        ASSERT_TRUE(paid(co, 1));
        co.takeGuest(1);
        co.cardKey();
      });
      break;
    case Kind::item:
      seatTable();
      payTable(QStringLiteral("5"), QStringLiteral("item"), [&](checkout::CheckoutState& co) {
        co.toggleUnit(0);  // the burger
        giveTip(co);
        co.cashKey();
        ASSERT_TRUE(paid(co, 1));
        co.toggleUnit(1);
        co.toggleUnit(2);
        co.cardKey();
      });
      break;
    case Kind::part:
      seatTable();
      // First visit: 5.00 in cash, and the table stays open.
      payTable(
          QStringLiteral("5"), QStringLiteral("whole"),
          [&](checkout::CheckoutState& co) {
            co.setServiceOn(has(service));
            type(co, QStringLiteral("5"));
            co.cashKey();
            ASSERT_TRUE(paid(co, 1));
            co.keepOpen();
          },
          false);
      ASSERT_TRUE(sold().empty()) << "a bill left open is not a sale yet";
      // Second visit: the rest by card.
      payTable(QStringLiteral("5"), QStringLiteral("whole"),
               [&](checkout::CheckoutState& co) { wholeBy(co, QStringLiteral("card")); });
      break;
  }

  // The till's own record: one sales row.
  const std::vector<Json> rows = sold();
  ASSERT_EQ(rows.size(), 1u);
  const Json& row = rows.front();
  EXPECT_TRUE(penny(number(row, "total"), c.taken)) << row.dump(2);
  EXPECT_TRUE(penny(number(row, "tip"), c.tipAmount)) << row.dump(2);
  EXPECT_TRUE(penny(number(row, "discount"), c.off)) << row.dump(2);
  EXPECT_TRUE(penny(number(row, "service"), c.charge)) << row.dump(2);
  Tenders rowTenders;
  for (const Json& p : row["payments"]) add(rowTenders, jr::textOr(p, {"method"}), number(p, "amount"));
  const Tenders want = c.cash < 0 ? Tenders{{QStringLiteral("cash"), c.taken}}
                                  : Tenders{{QStringLiteral("cash"), c.cash}, {QStringLiteral("card"), c.card}};
  // Tenders whose parts are not known to the penny are compared as one sum.
  auto asWanted = [&](Tenders t) {
    if (c.cash < 0) t = Tenders{{QStringLiteral("cash"), t[QStringLiteral("cash")] + t[QStringLiteral("card")]}};
    return t;
  };
  EXPECT_TRUE(sameTenders(asWanted(rowTenders), want)) << "the sales row: " << row.dump(2);

  // The "taken" messages it keeps for the hub: each payment of this visit with the tip inside.
  double takenAmount = 0, takenTip = 0;
  for (const Json& t : store->pending(QString::fromLatin1(HubTakings::kQueueKind))) {
    const Json& p = t.contains("payment") ? t["payment"] : t;
    takenAmount += number(p, "amount");
    takenTip += number(p, "tip");
  }
  const double earlier = c.kind == Kind::part ? 5.0 : 0.0;
  EXPECT_TRUE(penny(takenAmount, c.taken - earlier + c.tipAmount)) << takenAmount;
  EXPECT_TRUE(penny(takenTip, c.tipAmount)) << takenTip;

  // The shop's orders: total, discount, service, and every payment with its tip apart.
  double total = 0, off = 0, charged = 0, tips = 0;
  Tenders shopTenders;
  for (const Json& o : orders()) {
    EXPECT_EQ(jr::textOr(o, {"paymentStatus"}), "paid") << o.dump(2);
    total += number(o, "totalAmount");
    off += number(o, "discountAmount");
    charged += number(o, "serviceCharge");
    for (const Json& p : o["payments"]) {
      add(shopTenders, jr::textOr(p, {"method"}), number(p, "amount"));
      tips += number(p, "tip");
    }
  }
  EXPECT_TRUE(penny(total, c.taken)) << "the shop's total " << total;
  EXPECT_TRUE(penny(off, c.off)) << "the shop's discount " << off;
  EXPECT_TRUE(penny(charged, c.charge)) << "the shop's service " << charged;
  EXPECT_TRUE(penny(tips, c.tipAmount)) << "the shop's tips " << tips;
  EXPECT_TRUE(sameTenders(asWanted(shopTenders), want)) << "the shop's payments";

  // The day report of the shop.
  const Json report = dayReport();
  EXPECT_TRUE(penny(number(report, "takings"), c.taken)) << report.dump(2);
  EXPECT_TRUE(penny(number(report, "tips"), c.tipAmount)) << report.dump(2);
  EXPECT_TRUE(penny(number(report, "service"), c.charge)) << report.dump(2);
  EXPECT_TRUE(penny(number(report["discounts"], "total"), c.off)) << report.dump(2);
  EXPECT_TRUE(penny(number(report, "rung"), c.taken)) << report.dump(2);
  Tenders reportTenders;
  for (const Json& t : report["tenders"]) add(reportTenders, jr::textOr(t, {"method"}), number(t, "amount"));
  EXPECT_TRUE(sameTenders(asWanted(reportTenders), want)) << "the report's tenders: " << report["tenders"].dump();
  // Whatever the shares came to, each tender is the same in all three.
  EXPECT_TRUE(sameTenders(shopTenders, rowTenders)) << "the shop's payments against the sales row";
  EXPECT_TRUE(sameTenders(reportTenders, rowTenders)) << "the report's tenders against the sales row";
}

// Counter and custom item: burger 9 + chips 3 (12.00) less 2.00, service 10 % of what is left; cake 4.50 + chips 3
// (7.50) less 1.50. Quick sale 60 less 10 %. Tables: burger, chips and cola (14.50) less 2.50, service 10 %.
// Every tip is 1.00.
const SaleCase kCases[] = {
    {"Counter", Kind::counter, none, 12, 0, 0, 0, 12, 0},
    {"CounterDiscount", Kind::counter, discount, 10, 0, 2, 0, 10, 0},
    {"CounterService", Kind::counter, service, 13.2, 0, 0, 1.2, 13.2, 0},
    {"CounterTip", Kind::counter, tip, 12, 1, 0, 0, 12, 0},
    {"CounterAll", Kind::counter, all, 11, 1, 2, 1, 11, 0},
    {"QuickSale", Kind::quick, none, 60, 0, 0, 0, 0, 60},
    {"QuickSaleDiscount", Kind::quick, discount, 54, 0, 6, 0, 54, 0},
    {"QuickSaleTip", Kind::quick, tip, 60, 1, 0, 0, 60, 0},
    // A quick sale is a takeaway: the service charge asked for is not charged, and nowhere recorded.
    {"QuickSaleService", Kind::quick, service, 60, 0, 0, 0, 60, 0},
    {"QuickSaleAll", Kind::quick, all, 54, 1, 6, 0, 54, 0},
    {"QuickSaleDiscountAndTip", Kind::quick, discount | tip, 54, 1, 6, 0, 54, 0},
    {"CustomItem", Kind::custom, none, 7.5, 0, 0, 0, 0, 7.5},
    {"CustomItemDiscount", Kind::custom, discount, 6, 0, 1.5, 0, 0, 6},
    {"CustomItemService", Kind::custom, service, 8.25, 0, 0, 0.75, 0, 8.25},
    {"CustomItemTip", Kind::custom, tip, 7.5, 1, 0, 0, 0, 7.5},
    {"CustomItemAll", Kind::custom, all, 6.6, 1, 1.5, 0.6, 0, 6.6},
    {"TableBill", Kind::table, none, 14.5, 0, 0, 0, 0, 14.5},
    {"TableBillDiscount", Kind::table, discount, 12, 0, 2.5, 0, 0, 12},
    {"TableBillService", Kind::table, service, 15.95, 0, 0, 1.45, 0, 15.95},
    {"TableBillTip", Kind::table, tip, 14.5, 1, 0, 0, 0, 14.5},
    {"TableBillAll", Kind::table, all, 13.2, 1, 2.5, 1.2, 0, 13.2},
    {"SplitEqual", Kind::equal, none, 14.5, 0, 0, 0, 7.25, 7.25},
    {"SplitEqualDiscount", Kind::equal, discount, 12, 0, 2.5, 0, 6, 6},
    {"SplitEqualService", Kind::equal, service, 15.95, 0, 0, 1.45, -1, -1},
    {"SplitEqualTip", Kind::equal, tip, 14.5, 1, 0, 0, 7.25, 7.25},
    {"SplitEqualAll", Kind::equal, all, 13.2, 1, 2.5, 1.2, 6.6, 6.6},
    {"SplitByItem", Kind::item, none, 14.5, 0, 0, 0, 9, 5.5},
    {"SplitByItemTip", Kind::item, tip, 14.5, 1, 0, 0, 9, 5.5},
    {"SplitByItemService", Kind::item, service, 15.95, 0, 0, 1.45, 9.9, 6.05},
    {"SplitByItemDiscount", Kind::item, discount, 12, 0, 2.5, 0, -1, -1},
    {"SplitByItemAll", Kind::item, all, 13.2, 1, 2.5, 1.2, -1, -1},
    {"CounterCustomAmounts", Kind::counterCustom, none, 12, 0, 0, 0, 5, 7},
    {"CounterCustomAmountsAll", Kind::counterCustom, all, 11, 1, 2, 1, 5, 6},
    {"PartPayment", Kind::part, none, 14.5, 0, 0, 0, 5, 9.5},
    {"PartPaymentDiscount", Kind::part, discount, 12, 0, 2.5, 0, 5, 7},
    {"PartPaymentService", Kind::part, service, 15.95, 0, 0, 1.45, 5, 10.95},
    {"PartPaymentTip", Kind::part, tip, 14.5, 1, 0, 0, 5, 9.5},
    {"PartPaymentAll", Kind::part, all, 13.2, 1, 2.5, 1.2, 5, 8.2},
};

INSTANTIATE_TEST_SUITE_P(EveryKind, SaleKinds, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SaleCase>& info) { return std::string(info.param.name); });

}  // namespace
