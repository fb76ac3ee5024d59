/*
 * Runs a checkout from opening to result for the tests: open() builds a CheckoutState over
 * services(), ScriptedAsker answers its questions, and closedWith() waits for it to close. The
 * stores, printers and books are built on first call and then kept, each accessor calling those it
 * depends on, so the order in which a test asks for them does not matter. The fakes write down
 * what they are told, for a test to read afterwards. Timings, gateway and category names are
 * copied or pointed to when services() runs, so a test sets them before open().
 */
#include "checkout_env.h"

#include "checkout/checkout_dialogs.h"

namespace tavrin::test {

// The question is noted even when nobody answers it. An answer serves once, and a queued none
// dismisses one dialog while leaving the later answers in place.
QCoro::Task<std::optional<QVariant>> ScriptedAsker::ask(Question q) {
  asked << q;
  auto it = answers.find(q.kind);
  if (it == answers.end() || it->second.empty()) co_return std::nullopt;
  std::optional<QVariant> a = it->second.front();
  it->second.pop_front();
  co_return a;
}

void ScriptedAsker::show(const QString& kind, QObject* live) {
  shown << kind;
  if (onShow) onShow(kind, live);
  auto* summary = qobject_cast<checkout::SaleSummary*>(live);
  if (!summary) return;
  summaryObjects << summary;
  // With one "back" queued, the first summary goes back and the next one falls to the default,
  // "confirm".
  QString action = summaryDefault;
  if (!summaries.empty()) {
    action = summaries.front();
    summaries.pop_front();
  }
  QPointer<checkout::SaleSummary> s(summary);
  // The action waits for the event loop, so it runs after show() has returned and not inside the
  // checkout's own call. An action named nowhere below, such as "wait", does nothing.
  QTimer::singleShot(0, summary, [s, action] {
    if (!s) return;
    if (action == QLatin1String("confirm")) s->confirm();
    if (action == QLatin1String("close")) s->closeSummary();
    if (action == QLatin1String("back")) s->back();
    if (action == QLatin1String("keep")) s->keepChangeAsTip();
    if (action == QLatin1String("receipt")) {
      // Connected before printing starts, so no change during it is missed. The signal can come
      // several times: confirming waits until the summary is neither printing nor held, and done()
      // stops a second confirm.
      QObject::connect(s.data(), &checkout::SaleSummary::changed, s.data(), [s] {
        if (s && !s->done() && !s->printing() && !s->held()) s->confirm();
      });
      s->printReceipt();
    }
  });
}

// Searches from the newest back. The pointer goes into asked, so it must not be kept across
// another question.
const Question* ScriptedAsker::last(const QString& kind) const {
  for (int i = int(asked.size()) - 1; i >= 0; --i)
    if (asked[i].kind == kind) return &asked[i];
  return nullptr;
}

int ScriptedAsker::count(const QString& kind) const {
  int n = 0;
  for (const Question& q : asked)
    if (q.kind == kind) ++n;
  return n;
}

QCoro::Task<> FakeTables::settleTakeaway(Order order, QString method, double service, double discount,
                                         std::optional<QString> reason) {
  // Amounts have two decimals and a missing reason is a dash, as in "settle o1 cash 1.50 0.00 -".
  calls << QStringLiteral("settle %1 %2 %3 %4 %5")
               .arg(order.id, method)
               .arg(service, 0, 'f', 2)
               .arg(discount, 0, 'f', 2)
               .arg(reason.value_or(QStringLiteral("-")));
  co_return;
}

QCoro::Task<> FakeTables::setTableDiscount(checkout::TableRef tab, std::optional<Json> discount) {
  calls << QStringLiteral("discount ") + tab.id;
  // The call is noted before it can fail, so retries can be counted. With discountFailures at 2,
  // two writes throw and the third is kept; a failed write leaves keptDiscount as it was.
  if (discountFailures > 0) {
    --discountFailures;
    throw std::runtime_error("HTTP 503");
  }
  keptDiscount = discount;
  co_return;
}

QCoro::Task<checkout::SplitOutAnswer> FakeTables::splitOut(checkout::TableRef tab, Json plates,
                                                           std::optional<QString>, bool, std::optional<Json>, double) {
  calls << QStringLiteral("split ") + tab.id + QLatin1Char(' ') + jr::qs(plates.dump());
  co_return checkout::SplitOutAnswer{QStringLiteral("tab-new"), QStringLiteral("4A")};
}

QCoro::Task<> FakeTables::payPartial(checkout::TableRef tab, QString method, std::optional<QString> person,
                                     double amount, double serviceShare, bool inRoomBook, double serviceWaived,
                                     double tip) {
  checkout::CheckoutInputs::Share s;
  s.amount = amount;
  s.method = method;
  // The person arrives as text and is kept as a number; text that is no number becomes 0, and none
  // stays none.
  s.person = person ? std::optional<int>(person->toInt()) : std::nullopt;
  s.serviceShare = serviceShare;
  s.serviceWaived = serviceWaived;
  s.inRoomBook = inRoomBook;
  s.tip = tip;
  shares << s;
  calls << QStringLiteral("partial ") + tab.id;
  co_return;
}

BillLine billLine(const QString& name, double subtotal, int qty, bool eatIn, int seat) {
  BillLine l;
  l.name = name;
  l.subtotal = subtotal;
  l.qty = qty;
  l.eatIn = eatIn;
  l.seat = seat;
  return l;
}

CheckoutTest::CheckoutTest() {
  registry.deviceId = QStringLiteral("dev-1");
  device.base = cloud.baseUrl();
  device.f.deviceToken = QStringLiteral("tok-1");
  device.f.role = QStringLiteral("pos");
  device.f.deviceName = QStringLiteral("Till 1");
  device.f.branchName = QStringLiteral("Nova");
  device.f.currency = QStringLiteral("GBP");
  device.f.hasDrawer = true;
  // Two units are cut to 5 ms to keep tests short, while noticeMs outlasts the 8000 ms that
  // closedWith() waits by default.
  timings.summarySecondMs = 5;
  timings.keepRetryUnitMs = 5;
  timings.noticeMs = 60000;
  ticketDevice.base = cloud.baseUrl();
}

// The checkout must go first: it points to partners, templates, printers and books that are
// declared after it and would otherwise be destroyed before it. The link is stopped while the
// registry, log and clock it was given still exist.
CheckoutTest::~CheckoutTest() {
  state.reset();
  if (link) await(link->stop());
}

LocalStore& CheckoutTest::store() {
  if (!store_)
    store_ = std::make_unique<LocalStore>(QDir(data.support()).filePath(QStringLiteral("tavrin.db")), prefs(), log(), clock);
  return *store_;
}

PendingTakings& CheckoutTest::pending() {
  if (!pending_) pending_ = std::make_unique<PendingTakings>(data.support(), &log());
  return *pending_;
}

ZettleLedger& CheckoutTest::ledger() {
  if (!ledger_) ledger_ = std::make_unique<ZettleLedger>(prefs(), clock, &log());
  return *ledger_;
}

HubTakings& CheckoutTest::hubTakings() {
  if (!hubTakings_) hubTakings_ = std::make_unique<HubTakings>(&store(), registry, log(), HubTakingsOptions{50});
  return *hubTakings_;
}

checkout::SaleBook& CheckoutTest::book() {
  if (!book_) {
    // Whichever of book() and services() runs first makes the allowance ledger, and both then use
    // the same one.
    if (!allowances) allowances = std::make_unique<AllowanceLedger>(prefs(), clock);
    book_ = std::make_unique<checkout::SaleBook>(
        checkout::SaleBook::Services{&store(), hubTakings(), pending(), log(), clock, http, allowances.get()},
        checkout::SaleBookOptions{20, 2000});
    book_->setCashDrawer(&drawer);
  }
  return *book_;
}

// Built in order of need, since each printer object takes references to the ones made before it.
StationPrinters& CheckoutTest::printers() {
  if (!printers_) {
    printerSettings_ = std::make_unique<StoredPrinterSettings>(prefs());
    raw_ = std::make_unique<RawPrinter>(channels, log());
    roll_ = std::make_unique<ReceiptPrinter>(channels, *printerSettings_, log());
    star_ = std::make_unique<StarXpand>(channels);
    starPrinting_ = std::make_unique<StarPrinting>(prefs(), *star_);
    PrinterTimeouts t;
    t.connectMs = 1000;
    t.writeMs = 1000;
    printers_ = std::make_unique<StationPrinters>(prefs(), log(), *printerSettings_, *roll_, *starPrinting_, *raw_, t);
    printers_->load();
  }
  return *printers_;
}

void CheckoutTest::addCounterPrinter() {
  printers().add(StationPrinter(QStringLiteral("counter"), counter.host(), true, {.port = int(counter.port())}));
}

checkout::CheckoutServices CheckoutTest::services() {
  if (!partners)
    partners = std::make_unique<PartnerPasses>(http, [this] { return cloud.baseUrl(); }, prefs(),
                                               PartnerPassesOptions{2000, 2000});
  if (!allowances) allowances = std::make_unique<AllowanceLedger>(prefs(), clock);
  if (!templates) templates = std::make_unique<PrintTemplates>(prefs(), log(), http, ticketDevice);
  if (!machines) machines = std::make_unique<CardMachines>(prefs());
  checkout::CheckoutServices s{log(), clock, http, device, book(), pending(), ledger(), hubTakings()};
  s.asker = &asker;
  s.partners = partners.get();
  s.allowances = allowances.get();
  s.printers = &printers();
  s.templates = templates.get();
  s.registry = &registry;
  s.gateway = gateway.get();
  s.machines = machines.get();
  s.categoryNames = categoryNames;
  s.timings = timings;
  return s;
}

CheckoutState& CheckoutTest::open(CheckoutInputs inputs) {
  if (inputs.currency.isEmpty()) inputs.currency = QStringLiteral("GBP");
  state = std::make_unique<CheckoutState>(std::move(inputs), services());
  // Connected before shown(), because a preset tender charges at once and what it says then would
  // be lost.
  QObject::connect(state.get(), &CheckoutState::said, [this](const QString& t) { said << t; });
  state->shown();
  return *state;
}

// None can mean that no checkout was opened or that it did not close in time; only the second
// fails the test here.
std::optional<CheckoutResult> CheckoutTest::closedWith(int timeoutMs) {
  if (!state) return std::nullopt;
  if (!waitUntil([this] { return state->closed(); }, timeoutMs)) {
    ADD_FAILURE() << "the checkout did not close";
    return std::nullopt;
  }
  return state->resultIfClosed();
}

void CheckoutTest::connectHub() {
  link = tillLink(hub.url(), registry, log(), clock);
  // A failed assert leaves only this function, so the test itself runs on unless it checks for the
  // failure.
  ASSERT_TRUE(link->greeted());
}

// Frames come out list by list as the hub holds them, so their order across lists is not the order
// of arrival.
std::vector<Json> CheckoutTest::hubFrames(const QString& type) const {
  std::vector<Json> out;
  for (const auto& frames : hub.frames)
    for (const Json& f : frames)
      if (jr::textOr(f, {"type"}) == type) out.push_back(f);
  return out;
}

std::vector<Json> CheckoutTest::taken() const {
  return std::vector<Json>(hubBook.takings.begin(), hubBook.takings.end());
}

// The widest range of times, so no row is left out for its date.
std::vector<Json> CheckoutTest::sales() { return store().sales(0, std::numeric_limits<std::int64_t>::max()); }

QStringList CheckoutTest::pendingIds() {
  QStringList out;
  for (const PendingTaking& t : await(pending().all())) out << t.id;
  return out;
}

}  // namespace tavrin::test
