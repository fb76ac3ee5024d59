/*
 * Runs the floor's screens without a user or other pages: questions are answered from a script,
 * and opened pages are recorded and answered by the test. startTill() comes first, because
 * services() hands out references to the store and session that must already exist. floor() and
 * bill() then build screen states on those services and collect their toasts, while
 * cloudTakesTableWrites() and seat() supply a cloud that accepts tabs and a table with a bill.
 */
#include "floor_env.h"

namespace tavrin::test {

// The question is recorded before whileAsked runs, and the script is read after it, so that hook
// may still add the answer. An answer of the wrong kind is used up all the same. Both failures let
// the test go on and return nothing, as a dismissed dialog would.
QCoro::Task<std::optional<QVariant>> ScriptedAsker::ask(checkout::Question q) {
  asked << Asked{q.kind, q.data};
  if (whileAsked) whileAsked(q.kind);
  if (script.empty()) {
    ADD_FAILURE() << "an unexpected question: " << q.kind.toStdString() << " "
                  << q.data.value(QStringLiteral("title")).toString().toStdString();
    co_return std::nullopt;
  }
  const Answer a = script.front();
  script.pop_front();
  if (a.kind != q.kind) {
    ADD_FAILURE() << "asked " << q.kind.toStdString() << " where " << a.kind.toStdString() << " was expected";
    co_return std::nullopt;
  }
  co_return a.value;
}

// Searches from the newest question back; an empty map means that the kind was never asked.
QVariantMap ScriptedAsker::last(const QString& kind) const {
  for (int i = int(asked.size()) - 1; i >= 0; --i)
    if (asked[i].kind == kind) return asked[i].data;
  return {};
}

QStringList ScriptedAsker::kinds() const {
  QStringList out;
  for (const Asked& a : asked) out << a.kind;
  return out;
}

// Recorded before runBill starts, so the hook can already see its own entry. Without a hook the
// bill closes at once, which the caller sees as left unpaid.
QCoro::Task<> ScriptedPages::bill(floorplan::BillArgs args) {
  bills << args;
  if (runBill) co_await runBill(args);
}

QCoro::Task<std::optional<QString>> ScriptedPages::closeScreen(TableTab tab) {
  closeScreens << tab;
  co_return closeAnswer;
}

QCoro::Task<> ScriptedPages::addItems(QString tabId) {
  registers << tabId;
  co_return;
}

// The inputs are kept even when no pay function is set, so a test can check what the checkout was
// offered without paying.
QCoro::Task<std::optional<checkout::CheckoutResult>> ScriptedPages::checkout(checkout::CheckoutInputs inputs) {
  checkouts << inputs;
  if (!pay) co_return std::nullopt;
  const std::optional<checkout::CheckoutResult> result = pay(inputs);
  co_return result;
}

FloorTest::FloorTest() = default;

// The floor state goes before the table store because its services refer to that store. Both end
// while the asker and pages, which those services point to, still exist.
FloorTest::~FloorTest() {
  floorState.reset();
  tables.reset();
}

// The service charge must be in the profile before pairing, and the table definitions must be
// ready at the cloud before the store starts.
void FloorTest::startTill(double rate, const Json& defs) {
  Json profile = tillProfile();
  profile["branch"]["serviceCharge"] = Json{{"rate", rate}, {"services", Json::array({"dine-in"})}};
  pair(profile);
  cloud.respond("GET", "/api/device/table-defs", ScriptedResponse::json(defs));
  start();
}

floorplan::FloorServices FloorTest::services() {
  floorplan::FloorServices s{*tables, *session, log(), clock, brand};
  s.ownRoll = receiptPrinter.get();
  s.pages = &pages;
  s.printers = printers.get();
  s.templates = templates.get();
  s.lan = &lanRegistry;
  s.asker = &asker;
  s.roster = [] {
    return QList<StaffMember>{StaffMember{"s1", "Ann", "staff", std::nullopt}, StaffMember{"s2", "Bo", "manager", std::nullopt}};
  };
  // A split part is looked for until the store holds it: the looks end as soon as it is there, and their bound is
  // for a part that never comes, not for one that a loaded machine brings late.
  s.timings.splitLookMs = 5;
  // 2000 looks 5 ms apart give a missing part about 10 seconds.
  s.timings.splitLooks = 2000;
  return s;
}

void FloorTest::hear(QObject* state) {
  QObject::connect(state, SIGNAL(toast(QString, bool)), state, SLOT(deleteLater()), Qt::UniqueConnection);
  QObject::disconnect(state, SIGNAL(toast(QString, bool)), state, SLOT(deleteLater()));
  // The error flag picks the list. The state is the connection's context, so listening ends when
  // the state is destroyed.
  if (auto* s = qobject_cast<floorplan::FloorScreen*>(state))
    QObject::connect(s, &floorplan::FloorScreen::toast, s, [this](const QString& text, bool error) {
      (error ? errors : toasts) << text;
    });
}

// Replaces the state of an earlier call, so a reference kept from that call is no longer valid.
floorplan::TablesScreenState& FloorTest::floor(bool orderOnly, bool picking) {
  floorState = std::make_unique<floorplan::TablesScreenState>(services(), orderOnly, picking);
  hear(floorState.get());
  return *floorState;
}

// Returns only after loadNow() has finished, so a test can read the rounds and totals at once. The
// caller owns the state.
std::unique_ptr<floorplan::TableDetailScreenState> FloorTest::bill(floorplan::BillArgs args) {
  auto state = std::make_unique<floorplan::TableDetailScreenState>(services(), std::move(args));
  hear(state.get());
  await(state->loadNow());
  return state;
}

std::unique_ptr<floorplan::TableDetailScreenState> FloorTest::bill(const QString& tabId) {
  floorplan::BillArgs args;
  args.tabId = tabId;
  return bill(args);
}

// Asks `first` before the standard answers, so a test can override one request and return nothing
// for the rest. New tabs are numbered in hexadecimal, padded to 24 digits: the first ends in 1
// after 23 zeros.
void FloorTest::cloudTakesTableWrites(std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> first) {
  cloud.respond("POST", "/api/device/orders", ScriptedResponse::json({{"_id", "o1"}}, 201));
  cloud.setResponder([this, first](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
    if (first)
      if (std::optional<ScriptedResponse> answer = first(r)) return answer;
    // Each new tab gets an id of its own.
    if (r.method == "POST" && r.path == "/api/device/tables")
      return ScriptedResponse::json({{"_id", QStringLiteral("%1").arg(++tabsTaken, 24, 16, QLatin1Char('0')).toStdString()}}, 201);
    // The closing slash limits this to writes on an existing tab; opening one posts to the bare
    // path above.
    if ((r.method == "POST" || r.method == "PATCH") && r.path.startsWith("/api/device/tables/"))
      return ScriptedResponse::json(Json::object());
    return std::nullopt;
  });
}

void FloorTest::defineTables(const Json& defs) {
  cloud.respond("GET", "/api/device/table-defs", ScriptedResponse::json(defs));
  await(tables->rereadTableDefs());
}

void FloorTest::addCounterPrinter() {
  printers->add(StationPrinter(QStringLiteral("counter"), counter.host(), true, {.port = int(counter.port())}));
}

// Gives a copy, so call it again after the store has changed.
std::optional<TableTab> FloorTest::tabAt(const QString& number) {
  for (const TableTab& t : tables->tabs())
    if (t.tableNumber == number) return t;
  return std::nullopt;
}

// The counter is static, so item ids stay distinct across calls: two lines get m1 and m2, the next
// call starts at m3. The lines must add up to more than zero, or the wait below never succeeds.
TableTab FloorTest::seat(const QString& number, const QList<std::tuple<QString, double, int>>& lines) {
  static int next = 0;
  const TableTab tab = await(tables->openTable(number));
  QList<PosLine> round;
  for (const auto& [name, price, qty] : lines)
    round << line(menuItem(QStringLiteral("m%1").arg(++next), name, price), qty);
  sendRound(tab, round);
  // Sent and taken: every round of the bill is synchronised.
  const bool taken = waitUntil([&] {
    // A total seen while the store is still draining or syncing could change again, so it is not
    // accepted yet.
    if (tables->draining() || tables->syncing()) return false;
    const std::optional<TableTab> now = tabAt(number);
    return now && now->total > 0;
  });
  // Does not stop the test; the caller still gets the current tab, or the one first opened if none
  // is found.
  if (!taken) ADD_FAILURE() << "the round of table " << number.toStdString() << " was not taken";
  return tabAt(number).value_or(tab);
}

}  // namespace tavrin::test
