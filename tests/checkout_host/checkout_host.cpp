// A till without a screen on a data folder, for the checkout's durability test and its kill benchmark: it first
// settles the payments a crash interrupted (the recovery of pending takings, against the hub link and the card
// machine), rings again the ticket a crash left on it, then takes card sales one after another on the (fake) card machine through the device API, each
// finished on its sale summary and kept with an order row of its own (kind "order", as a counter sale's order goes
// with its sale, holding the sale's reference and the card machine's), and prints a line per step:
//   "RECOVERED"            nothing is left in the pending file
//   "RERING <n>"           the ticket of the n-th sale was still on the till when it started: it is rung again, as
//                          staff would, with the same ticket (and its identity); its sale ends as the others do
//   "CHARGE <n>"           the n-th sale starts (its pending taking is written next)
//   "SOLD <n> <ref>"       the n-th sale is finished (or "UNSOLD <n>" when the card was not taken)
//   "SUMMARY <n>"          with --hold-summary: the n-th sale's summary shows, and is left showing
//   "DONE"                 after --sales sales and the hub has every payment
//
//   tavrin_checkout_host --data DIR --cloud URL --hub URL [--key K] [--branch-id B] [--sales N] [--hold-summary]

#include "lan/master_client.h"
#include "payments/pending_recovery.h"
#include "checkout/checkout_dialogs.h"
#include "checkout/checkout_host.h"
#include "checkout/checkout_state.h"
#include "support/checkout_till.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTimer>
#include <QUuid>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace tavrin;

namespace {

void say(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
  std::fflush(stdout);
}

// Confirms each summary as it shows and gives up a card that was not taken (the screen then goes back).
class HostAsker : public checkout::CheckoutAsker {
 public:
  QPointer<checkout::CheckoutState> current;
  bool holdSummary = false;
  int sale = 0;
  QCoro::Task<std::optional<QVariant>> ask(checkout::Question q) override {
    if (q.kind == QLatin1String("cardFailed")) {
      QTimer::singleShot(0, [s = current] {
        if (s) s->back();
      });
      co_return QVariant(QStringLiteral("cancel"));
    }
    co_return std::nullopt;
  }
  void show(const QString&, QObject* live) override {
    if (auto* summary = qobject_cast<checkout::SaleSummary*>(live)) {
      if (holdSummary) {
        summary->hold();
        say(QStringLiteral("SUMMARY %1").arg(sale));
        return;
      }
      QPointer<checkout::SaleSummary> s(summary);
      QTimer::singleShot(0, summary, [s] {
        if (s) s->confirm();
      });
    }
  }
  void hide(const QString&) override {}
  void dismiss(const QString&) override {}
  void dismissAll() override {}
};

struct Host {
  QString data;
  test::CheckoutTill till;
  HostAsker asker;
  std::unique_ptr<lan::MasterClient> link;
  std::unique_ptr<PendingRecovery> recovery;

  explicit Host(const QString& folder)
      : data(folder), till(folder, HubTakingsOptions{100}, checkout::SaleBookOptions{100, 2000}) {}
};

QCoro::Task<std::vector<PendingTaking>> pendingNow(Host& h) {
  const QList<PendingTaking> all = co_await h.till.pending.all();
  co_return std::vector<PendingTaking>(all.begin(), all.end());
}

// The ticket on the till: kept in its folder from the moment it goes to the checkout until its sale is kept (the
// order row of its sale names it) or the card was not taken, as the register keeps its ticket.
struct Ticket {
  QString basket;
  int n = 0;
};

QString ticketPath(const Host& h) { return QDir(h.data).filePath(QStringLiteral("ticket.json")); }

std::optional<Ticket> ticketLeft(const Host& h) {
  QFile f(ticketPath(h));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  const std::optional<Json> j = jr::parse(f.readAll().toStdString());
  if (!j || !j->is_object()) return std::nullopt;
  const QString basket = jr::textOr(*j, {"basket"});
  if (basket.isEmpty()) return std::nullopt;
  return Ticket{basket, int(jr::numberOr(*j, {"n"}, 0))};
}

void keepTicket(const Host& h, const Ticket& t) {
  QSaveFile f(ticketPath(h));
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(QByteArray::fromStdString(Json{{"basket", jr::ss(t.basket)}, {"n", t.n}}.dump()));
  f.commit();
}

bool ticketSold(Host& h, const QString& basket) {
  for (const Json& row : h.till.store.pending(QStringLiteral("order")))
    if (jr::textOr(row, {"basket"}) == basket) return true;
  return false;
}

// One checkout of the ticket, to its end; whether the card was taken.
QCoro::Task<bool> ring(Host& h, Ticket ticket) {
  keepTicket(h, ticket);
  const int n = ticket.n;
  checkout::CheckoutInputs in;
  in.lines = {checkout::BillLine{false, QStringLiteral("Lunch"), {}, {}, 1, 0, 10.0 + n % 7}};
  in.currency = QStringLiteral("GBP");
  in.title = QStringLiteral("Checkout");
  in.presetTender = QStringLiteral("card");
  in.basketRef = ticket.basket;
  in.rowsWithSale = [basket = ticket.basket](const checkout::CheckoutResult& r) {
    return std::vector<checkout::RowWithSale>{checkout::RowWithSale{
        QStringLiteral("order"), QStringLiteral("order-") + r.saleRef,
        Json{{"saleRef", jr::ss(r.saleRef)},
             {"cardRef", jr::ss(r.providerRef.value_or(QString()))},
             {"basket", jr::ss(basket)}}}};
  };
  checkout::CheckoutServices sv = h.till.services(&h.asker);
  sv.terminalTimings.pollEveryMs = 20;
  sv.timings.summarySecondMs = 10;
  h.asker.sale = n;
  auto state = std::make_unique<checkout::CheckoutState>(in, sv);
  h.asker.current = state.get();
  state->shown();
  const std::optional<checkout::CheckoutResult> r = co_await state->result();
  if (r)
    say(QStringLiteral("SOLD %1 %2").arg(n).arg(r->saleRef));
  else
    say(QStringLiteral("UNSOLD %1").arg(n));
  state.release()->deleteLater();
  QFile::remove(ticketPath(h));
  co_return r.has_value();
}

QCoro::Task<> run(Host& h, QString hubUrl, int sales) {
  co_await h.link->start(hubUrl, std::nullopt, false);
  while (!h.link->greeted()) co_await QCoro::sleepFor(std::chrono::milliseconds(20));

  // Settle what a crash left before anything new is taken.
  for (;;) {
    co_await h.recovery->run();
    const std::vector<PendingTaking> left = co_await pendingNow(h);
    if (left.empty()) break;
    co_await QCoro::sleepFor(std::chrono::milliseconds(50));
  }
  h.recovery->stop();
  say(QStringLiteral("RECOVERED"));

  // The ticket a crash left on the till is rung again first, unless its sale was kept before the crash.
  if (const std::optional<Ticket> left = ticketLeft(h)) {
    if (ticketSold(h, left->basket)) {
      QFile::remove(ticketPath(h));
    } else {
      say(QStringLiteral("RERING %1").arg(left->n));
      co_await ring(h, *left);
    }
  }

  for (int n = 0; n < sales; ++n) {
    say(QStringLiteral("CHARGE %1").arg(n));
    co_await ring(h, Ticket{QStringLiteral("ticket-") + QUuid::createUuid().toString(QUuid::WithoutBraces), n});
  }
  while (h.till.book.waiting() > 0 || h.till.hub.waiting() > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
  say(QStringLiteral("DONE"));
  co_await h.link->stop();
  QCoreApplication::quit();
}

QCoro::Task<> guarded(Host& h, QString hubUrl, int sales) {
  try {
    co_await run(h, hubUrl, sales);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    QCoreApplication::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOptions({{"data", "till folder", "dir"},
                     {"cloud", "the device API's address", "url"},
                     {"hub", "the shop hub's address", "url"},
                     {"key", "branch key", "key", "shop-secret-key"},
                     {"branch-id", "branch id", "id", "b1"},
                     {"sales", "sales to take", "n", "1000000"},
                     {"hold-summary", "leave each sale's summary showing"}});
  parser.process(app);
  QDir().mkpath(parser.value("data"));
  Host h(parser.value("data"));
  h.asker.holdSummary = parser.isSet("hold-summary");
  h.till.log.load();
  // The device log goes to the standard error as it is written.
  QObject::connect(&h.till.log, &DevLog::changed, &app, [&h] {
    const auto& lines = h.till.log.lines();
    if (!lines.empty()) std::fprintf(stderr, "%s\n", lines.back().fileLine().toUtf8().constData());
  });
  h.till.registry.deviceId = QStringLiteral("dev-host");
  h.till.device.base = parser.value("cloud");
  h.till.device.f.deviceToken = QStringLiteral("tok-host");
  h.till.device.f.role = QStringLiteral("pos");
  h.till.device.f.terminalId = QStringLiteral("T1");
  lan::MasterClientTimings t;
  t.cleanRedialMs = 50;
  t.failedRedialMs = 100;
  h.link = std::make_unique<lan::MasterClient>(Json{{"name", "Headless till"}, {"role", "pos"}}, [](const Json&) {},
                                               [](bool) {}, h.till.log, h.till.clock, h.till.registry, nullptr, nullptr, t);
  h.link->setBranch(parser.value("key"), parser.value("branch-id"));

  RecoveryServices rs{h.till.pending, h.till.ledger, h.till.hub, h.till.log, h.till.clock, h.till.http, h.till.gateway.get()};
  rs.isSolin = [] { return false; };
  rs.currency = [] { return QStringLiteral("GBP"); };
  rs.writeBase = [&h] { return h.till.device.base; };
  rs.headers = [&h] { return h.till.device.headers(); };
  // A card that never got as far as the machine's answer was never followed on it: not taken.
  rs.ask = [](QString, QString, QString, QString) -> QCoro::Task<bool> { co_return false; };
  rs.saleRecorded = [&h](const QString& ref) { return h.till.store.hasSale(ref); };
  rs.pollSale = [&h](QString at) -> QCoro::Task<std::optional<TerminalPoll>> {
    TerminalDevice d;
    d.token = [&h] { return h.till.device.f.deviceToken; };
    TerminalSale sale(h.till.http, h.till.log, h.till.clock, [&h] { return h.till.device.base; }, d);
    std::optional<TerminalPoll> p = co_await sale.poll(at);
    co_return p;
  };
  RecoveryTimings rt;
  rt.youngMs = 0;  // a till that has just started has nothing in progress
  rt.againMs = 50;
  h.recovery = std::make_unique<PendingRecovery>(rs, rt);

  QTimer::singleShot(0, &app, [&h, &parser] { guarded(h, parser.value("hub"), parser.value("sales").toInt()); });
  return app.exec();
}
