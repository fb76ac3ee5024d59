// This device's printer: the loads, the search, choosing and adding a printer, test prints and the two switches.
#include "roles/terminal/diagnostics/device_printer_state.h"

#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "net/http_client.h"
#include "printing/escpos.h"
#include "printing/printer_scan.h"
#include "printing/printer_search.h"
#include "printing/printer_settings.h"
#include "printing/printer_share.h"
#include "printing/raw_printer.h"
#include "printing/star_printing.h"
#include "printing/station_printers.h"
#include "roles/terminal/diagnostics/printer_asks.h"
#include "roles/terminal/diagnostics/qml_printer_asks.h"
#include "roles/terminal/diagnostics/till_diagnostics.h"
#include "session/device_session.h"
#include "ui/screen_text.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace tavrin {

namespace {

using printer_rules::Found;
using printer_rules::KnownPrinters;

const QString kPrint = QStringLiteral("print");
const QString kStar = QStringLiteral("star");

// The known printers' answer, decoded and read on a worker; an answer that is not JSON or not a list gives none.
KnownPrinters knownOf(const QByteArray& body) {
  // The view borrows the body's bytes without copying them, so `body` has to stay alive through
  // the parse.
  const auto json = jr::parse(std::string_view(body.constData(), std::size_t(body.size())), jr::kPeerLimits);
  return json ? printer_rules::knownFrom(*json) : KnownPrinters{};
}

QFuture<KnownPrinters> knownOnWorker(QByteArray body) {
  // The lambda takes the bytes over, so the worker never reads from a response that the waiting
  // coroutine may already have dropped.
  return QtConcurrent::run([body = std::move(body)] { return knownOf(body); });
}

HttpRequest deviceRequest(QByteArray method, const QString& url, const QString& token, int timeoutMs) {
  HttpRequest r;
  r.method = std::move(method);
  r.url = QUrl(url);
  r.headers = {{"x-device-token", token.toUtf8()}};
  r.timeoutMs = timeoutMs;
  return r;
}

}  // namespace

DevicePrinterState::DevicePrinterState(QObject* parent) : QObject(parent) {}

// Defined here, where PrinterAsks is a complete type: the header only declares it, and the
// unique_ptr needs the whole class to delete it.
DevicePrinterState::~DevicePrinterState() = default;

QObject* DevicePrinterState::till() const { return till_; }

void DevicePrinterState::setTill(QObject* till) {
  // The first till stays; a later binding change does not move the screen to another one.
  if (till_) return;
  if (auto* t = qobject_cast<TillDiagnostics*>(till)) {
    till_ = t;
    attachFromQml();
  }
}

void DevicePrinterState::setScreen(QQuickItem* screen) {
  screen_ = screen;
  attachFromQml();
}

void DevicePrinterState::componentComplete() {
  complete_ = true;
  attachFromQml();
}

void DevicePrinterState::attachFromQml() {
  // QML may set the till, the screen and completion in any order, so each of the three calls this
  // and only the last one gets through. A set `asks_` means attaching has already happened.
  if (!complete_ || asks_ || !till_ || !screen_) return;
  // `qmlAsks_` owns the dialogs and `asks_` merely points at them; with `attach` called directly
  // the caller keeps the ownership.
  qmlAsks_ = std::make_unique<QmlPrinterAsks>(screen_.data());
  attach(*till_, qmlAsks_.get());
}

void DevicePrinterState::attach(TillDiagnostics& till, PrinterAsks* asks) {
  if (asks_) return;
  till_ = &till;
  asks_ = asks;
  const DiagnosticsServices& s = till.services();
  // Entries and switches are read from the services on every call, so passing their signals on as
  // `changed` is enough to refresh the screen.
  connect(&s.printers, &StationPrinters::changed, this, &DevicePrinterState::changed);
  connect(&s.session, &DeviceSession::changed, this, &DevicePrinterState::changed);
  Q_EMIT attached();
  // Opening the screen is not a user action, so a failure here goes to the log as a warning and
  // not through `act`, which would show a notice.
  runDetached(loadNow(), &s.log, kPrint, QStringLiteral("reading this device's printer"), LogLevel::warn);
}

const DiagnosticsServices* DevicePrinterState::services() const { return till_ ? &till_->services() : nullptr; }

void DevicePrinterState::say(const QString& text, bool bad) { Q_EMIT notice(text, bad); }

void DevicePrinterState::act(QCoro::Task<> task, const QString& what) {
  // The task can fail after the screen has closed, so both the state and the log are held weakly
  // and checked one by one: the log still gets its line when only the screen is gone. The log
  // receives the failure as it came, the notice a wording for the screen.
  QPointer<DevicePrinterState> self(this);
  QPointer<DevLog> log = till_ ? &till_->services().log : nullptr;
  runDetached(std::move(task), [self, log, what](const QString& failure) {
    if (log) log->add(kPrint, what + QStringLiteral(" failed"), failure, LogLevel::warn);
    if (self) self->say(screenTextOf(failure), true);
  });
}

// --- what the screen shows -------------------------------------------------------------------------------------

QString DevicePrinterState::starTitle() const { return star_ ? starLabel(star_->model) : QString(); }

QString DevicePrinterState::starDetail() const {
  return star_ ? starName(star_->interface) + QStringLiteral(" · ") + star_->identifier : QString();
}

// Rows keep the order of the printer store, because removeEntry and testEntry take the row's index
// straight back into it. The `testing` flag compares host and port, so two entries with the same
// pair would both show it.
QVariantList DevicePrinterState::entries() const {
  QVariantList out;
  const DiagnosticsServices* s = services();
  if (!s) return out;
  for (const StationPrinter& p : s->printers.printers())
    out << QVariantMap{{QStringLiteral("name"), printer_rules::shownName(known_, p)},
                       {QStringLiteral("detail"), printer_rules::entryDetail(p)},
                       {QStringLiteral("local"), p.local()},
                       {QStringLiteral("synced"), p.synced()},
                       {QStringLiteral("testing"), testing_ == printer_rules::keyOf(p.host(), p.port())}};
  return out;
}

// Before a till is attached there are no services, and that counts as having no printer.
bool DevicePrinterState::noPrinter() const {
  const DiagnosticsServices* s = services();
  return !star_ && (!s || s->printers.printers().empty());
}

QVariantList DevicePrinterState::foundList() const {
  QVariantList out;
  // No list means that no search has been made; a list that is there but empty means that nothing
  // has answered so far. The screen tells the two apart through `searched`.
  if (!found_) return out;
  for (const Found& f : *found_)
    out << QVariantMap{{QStringLiteral("name"), printer_rules::foundName(known_, f)},
                       {QStringLiteral("subtitle"), f.subtitle},
                       {QStringLiteral("star"), f.star.has_value()}};
  return out;
}

bool DevicePrinterState::sharePrinter() const {
  const DiagnosticsServices* s = services();
  return s && s->session.sharePrinter();
}

bool DevicePrinterState::printArrivals() const {
  const DiagnosticsServices* s = services();
  return s && s->session.printArrivals();
}

QString DevicePrinterState::shareLine() const {
  const DiagnosticsServices* s = services();
  // The setting and the listener are looked at separately, so the line can tell sharing that is
  // switched on from sharing that is really running.
  const bool listening = s && s->parts.share && s->parts.share->running();
  return printer_rules::shareLine(sharePrinter(), listening);
}

QString DevicePrinterState::arrivalsLine() const { return printer_rules::arrivalsLine(printArrivals()); }

// --- opening ---------------------------------------------------------------------------------------------------

QCoro::Task<> DevicePrinterState::loadNow() {
  // Both start at once; neither waits for the other.
  QCoro::Task<> star = loadStar();
  // A QCoro task begins running when it is called, so this request is already on its way while the
  // Star read is awaited; the two awaits below only collect the ends.
  QCoro::Task<> known = loadKnown();
  co_await std::move(star);
  co_await std::move(known);
}

QCoro::Task<> DevicePrinterState::loadStar() {
  const DiagnosticsServices* s = services();
  std::optional<StarXpandPrinter> saved;
  if (s && s->parts.star) {
    // A failed read is kept as a value and not thrown, so the lines below still run: the screen
    // stops loading and shows no Star printer.
    const Kept<std::optional<StarXpandPrinter>> read = co_await scope_(keepingFailure(s->parts.star->saved()));
    if (read.value) saved = *read.value;
  }
  star_ = saved;
  loading_ = false;
  Q_EMIT changed();
}

QCoro::Task<> DevicePrinterState::loadKnown() {
  const DiagnosticsServices* s = services();
  if (!s) co_return;
  const std::optional<QString> token = s->session.fields().deviceToken;
  // Without a device token the request could not be signed in, so nothing is sent and `known_`
  // stays as it was.
  if (!token) co_return;
  HttpClient& http = s->http;
  const HttpRequest request =
      deviceRequest("GET", s->session.config().apiBase() + QStringLiteral("/api/device/known-printers"), *token,
                    s->parts.options.cloudTimeoutMs);
  // Any failure leaves the names as addresses, without a word.
  const Kept<HttpResponse> answer = co_await scope_(keepingFailure(http.send(request)));
  if (!answer.value || answer.value->status != 200) co_return;
  // Decoding happens on a worker to keep the interface responsive, while `known_` is replaced back
  // here in one step. The names in `entries` and `foundList` are looked up in it on each read, so
  // one `changed` renames both lists.
  const KnownPrinters known = co_await scope_(knownOnWorker(answer.value->body));
  known_ = known;
  Q_EMIT changed();
}

// --- the search --------------------------------------------------------------------------------------------------

void DevicePrinterState::find() { act(findNow(), QStringLiteral("search")); }

QCoro::Task<> DevicePrinterState::findNow() {
  if (!services() || looking_) co_return;
  // The callback carries this number along, and `land` compares it with `search_` to tell the
  // results of this search from those of an earlier one.
  const int search = ++search_;
  looking_ = true;
  // One for each part that reports, and `land` takes one off per call: the first brings 2 to 1 and
  // the search goes on, the second brings 1 to 0 and `looking_` ends.
  pending_ = 2;
  found_ = QList<Found>{};
  Q_EMIT changed();
  const DiagnosticsParts& given = services()->parts;
  const QPointer<DevicePrinterState> self(this);
  // Named: a temporary handed to a coroutine in the awaited expression goes twice.
  PrinterSearchParts parts{given.bridge, given.scan, given.options.searchPort};
  // This runs whenever a part reports, possibly after the screen has closed, hence the weak
  // pointer. Star printers and network addresses go through the same conversion whichever part
  // brought them.
  std::function<void(const PrinterHits&)> landed = [self, search](const PrinterHits& hits) {
    if (!self) return;
    QList<Found> results = printer_rules::starResults(hits.stars);
    results << printer_rules::networkResults(hits.addresses);
    self->land(search, results);
  };
  co_await searchPrinters(std::move(parts), std::move(landed));
}

void DevicePrinterState::land(int search, const QList<Found>& results) {
  if (search != search_ || !found_) return;
  // Results are merged into those already shown, so the quicker part appears while the other is
  // still looking.
  found_ = printer_rules::landed(*found_, results);
  if (--pending_ <= 0) looking_ = false;
  Q_EMIT changed();
}

// --- choosing a printer ------------------------------------------------------------------------------------------

bool DevicePrinterState::hasHandAdded() const {
  const DiagnosticsServices* s = services();
  if (!s) return false;
  for (const StationPrinter& p : s->printers.printers())
    if (!p.synced()) return true;
  return false;
}

void DevicePrinterState::clearHandAdded() {
  const DiagnosticsServices* s = services();
  if (!s) return;
  // Runs from the end because a removal shifts the later entries down. With a synced entry at 0
  // and added ones at 1 and 2, it removes 2 and then 1; counting up, removing 1 would move the
  // last one into its place and the loop would step past it.
  for (int i = int(s->printers.printers().size()) - 1; i >= 0; --i)
    if (!s->printers.printers()[std::size_t(i)].synced()) s->printers.removeAt(i);
}

QCoro::Task<bool> DevicePrinterState::confirmReplace() {
  // Printers set by the back office are not replaced, so they alone raise no question. With no way
  // to ask, the answer is no and the present printer stays.
  if (!star_ && !hasHandAdded()) co_return true;
  if (!asks_) co_return false;
  const bool replace = co_await asks_->confirmReplace();
  co_return replace;
}

// The strings are taken by value because the coroutine goes on after its caller's arguments may
// have gone. Callers ask about replacing beforehand; nothing is asked here.
QCoro::Task<> DevicePrinterState::setEntry(QString host, bool wide, int port, bool local) {
  clearHandAdded();
  if (const DiagnosticsServices* s = services(); s && s->parts.star) co_await scope_(s->parts.star->forget());
  // Looked up again after the wait: the till is held weakly and may have gone while the Star
  // printer was being forgotten.
  const DiagnosticsServices* s = services();
  if (!s) co_return;
  s->printers.add(StationPrinter(QString(), host, wide, StationPrinterOptions{.port = port, .local = local}));
  star_.reset();
  found_.reset();
  Q_EMIT changed();
  say(printer_rules::nameOf(known_, host, port, host) + QStringLiteral(" is this device's printer"));
}

void DevicePrinterState::use(int result) { act(useNow(result), QStringLiteral("choosing a printer")); }

QCoro::Task<> DevicePrinterState::useNow(int result) {
  if (!services() || !found_ || result < 0 || result >= found_->size()) co_return;
  // Copied, not referenced: `found_` can change or be dropped while the dialogs below are open.
  const Found chosen = found_->at(result);
  if (!chosen.star) {
    // A width the known printers already give is used without asking; the dialog opens only when
    // they have none for this address.
    std::optional<bool> wide = printer_rules::knownWidth(known_, chosen.host, printer_rules::kPort);
    if (!wide && asks_) wide = co_await scope_(asks_->paperWidth());
    // Closing the dialog ends the choice. Every question is put before anything is removed, so
    // backing out at any of them leaves the present printer alone.
    if (!wide) co_return;
    const bool replace = co_await scope_(confirmReplace());
    if (!replace) co_return;
    co_await setEntry(chosen.host, *wide, printer_rules::kPort, false);
    co_return;
  }
  const bool replace = co_await scope_(confirmReplace());
  if (!replace) co_return;
  clearHandAdded();
  const StarXpandPrinter printer = *chosen.star;
  // Where the Star part is there, it has to finish remembering before `star_` is set, so a failure
  // to store never shows the printer as chosen.
  if (const DiagnosticsServices* s = services(); s && s->parts.star) co_await scope_(s->parts.star->remember(printer));
  star_ = printer;
  found_.reset();
  Q_EMIT changed();
  say(chosen.title + QStringLiteral(" is this device's printer"));
  // A newly chosen Star printer gets a test print at once; its result comes as a second notice
  // after the one above.
  co_await testStarPrinter(printer);
}

void DevicePrinterState::addByAddress() { act(addByAddressNow(), QStringLiteral("adding a printer")); }

QCoro::Task<> DevicePrinterState::addByAddressNow() {
  if (!services() || !asks_) co_return;
  const std::optional<AddressAnswer> answer = co_await scope_(asks_->address());
  if (!answer) co_return;
  const QString address = answer->address.trimmed();
  if (address.isEmpty()) co_return;
  // The address is checked before the replace question, so nobody is asked to give up a printer
  // for an address that is then refused.
  if (const std::optional<QString> refused = printer_rules::addressRefusal(address)) {
    say(*refused, true);
    co_return;
  }
  const int port = printer_rules::typedPort(answer->port);
  const bool replace = co_await scope_(confirmReplace());
  if (!replace) co_return;
  co_await setEntry(address, answer->wide, port, false);
}

void DevicePrinterState::useInstalled() { act(useInstalledNow(), QStringLiteral("choosing the computer's printer")); }

QCoro::Task<> DevicePrinterState::useInstalledNow() {
  const DiagnosticsServices* s = services();
  if (!s || !asks_) co_return;
  QStringList names;
  // Without a spooler the list stays empty, and that ends in the same notice as a computer with no
  // printers.
  if (const RawPrinter* spooler = s->parts.spooler) names = co_await scope_(spooler->list());
  if (names.isEmpty()) {
    say(QStringLiteral("This computer has no printers installed. Install the printer's driver first."), true);
    co_return;
  }
  const std::optional<QString> name = co_await scope_(asks_->installed(names));
  if (!name) co_return;
  const std::optional<bool> wide = co_await scope_(asks_->paperWidth());
  if (!wide) co_return;
  const bool replace = co_await scope_(confirmReplace());
  if (!replace) co_return;
  // For a local printer the host field holds the name of the print queue. The port only fills its
  // place: testEntryNow sends such an entry to the spooler by name.
  co_await setEntry(*name, *wide, printer_rules::kPort, true);
}

void DevicePrinterState::removeStar() { act(removeStarNow(), QStringLiteral("removing the Star printer")); }

QCoro::Task<> DevicePrinterState::removeStarNow() {
  // Forgetting comes first: if it throws, `star_` is untouched and the screen goes on showing the
  // printer. Network and local entries are not affected.
  if (const DiagnosticsServices* s = services(); s && s->parts.star) co_await scope_(s->parts.star->forget());
  star_.reset();
  Q_EMIT changed();
}

void DevicePrinterState::removeEntry(int index) {
  const DiagnosticsServices* s = services();
  // The index comes from a row on the screen, and the list may have changed since that row was
  // drawn.
  if (!s || index < 0 || index >= int(s->printers.printers().size())) return;
  // What the back office set stays.
  if (s->printers.printers()[std::size_t(index)].synced()) return;
  // This slot does not run through `act`, so it has to turn an exception into a notice itself.
  try {
    s->printers.removeAt(index);
  } catch (const std::exception& e) {
    say(screenTextOf(e), true);
  }
}

// --- test prints -------------------------------------------------------------------------------------------------

void DevicePrinterState::testStar() { act(testStarNow(), QStringLiteral("Star test print")); }

QCoro::Task<> DevicePrinterState::testStarNow() {
  if (!star_) co_return;
  // The printer is handed over by value, so removing it during the test does not change what is
  // being printed to.
  co_await testStarPrinter(*star_);
}

QCoro::Task<> DevicePrinterState::testStarPrinter(StarXpandPrinter printer) {
  const DiagnosticsServices* s = services();
  // `testing_` is shared by Star and entry tests, so one test runs at a time on this screen and a
  // press during another is ignored without a notice.
  if (!s || !testing_.isEmpty()) co_return;
  testing_ = kStar;
  Q_EMIT changed();
  const QString label = starLabel(printer.model);
  Kept<bool> printed;
  if (s->parts.star) {
    // Three outcomes are kept apart: an error with its text, true for a test that was sent, and
    // false for a printer that did not answer. As errors arrive as values, `testing_` is cleared
    // after a failure too. A missing Star part counts as no answer.
    printed = co_await scope_(keepingFailure(s->parts.star->testPrint(printer, s->session.deviceName())));
  } else {
    printed.value = false;
  }
  testing_.clear();
  Q_EMIT changed();
  if (printed.failed())
    say(QStringLiteral("Could not print: ") + printed.text(), true);
  else if (printed.value.value_or(false))
    say(QStringLiteral("Test sent to ") + label);
  else
    say(label + QStringLiteral(" did not answer"), true);
}

void DevicePrinterState::testEntry(int index) { act(testEntryNow(index), QStringLiteral("test print")); }

QCoro::Task<> DevicePrinterState::testEntryNow(int index) {
  const DiagnosticsServices* s = services();
  if (!s || !testing_.isEmpty() || index < 0 || index >= int(s->printers.printers().size())) co_return;
  // A copy, because the store may change its list while the print is awaited, which would leave a
  // reference dangling.
  const StationPrinter entry = s->printers.printers()[std::size_t(index)];
  // These entries are printed by queue name through the computer's spooler; the others get the
  // bytes directly at their host and port. That is also why only the latter have an address on the
  // receipt.
  const bool throughSpooler = entry.local() || entry.integrated();
  testing_ = printer_rules::keyOf(entry.host(), entry.port());
  Q_EMIT changed();

  printer_rules::TestFacts facts;
  facts.branch = s->session.branchName();
  facts.device = s->session.deviceName();
  facts.printer = printer_rules::shownName(known_, entry);
  if (!throughSpooler) facts.address = printer_rules::keyOf(entry.host(), entry.port());
  facts.wide = entry.wide();
  facts.at = s->clock.now();
  // Without printer settings the receipt is rendered with no shift.
  const int shift = s->printerSettings ? s->printerSettings->head().shift : 0;
  const QByteArray bytes = EscPos::render(printer_rules::testReceipt(facts), entry.dots(), shift);

  QString failure;
  if (throughSpooler) {
    bool taken = false;
    // With no spooler `taken` stays false, and the test ends in the same message as a job the
    // queue refused.
    if (const RawPrinter* spooler = s->parts.spooler) taken = co_await scope_(spooler->printRaw(entry.host(), bytes));
    if (!taken) failure = QStringLiteral("the computer's print queue refused it");
  } else {
    // A connection error is kept as text, so the code below can clear `testing_` first and then
    // show the reason in the notice.
    const Kept<void> sent = co_await scope_(keepingFailure(s->printers.link().sendRaw(entry.host(), entry.port(), bytes)));
    if (sent.failed()) failure = sent.text();
  }
  testing_.clear();
  Q_EMIT changed();
  if (failure.isEmpty())
    say(QStringLiteral("Test sent"));
  else
    say(QStringLiteral("Failed: ") + failure, true);
}

// --- the switches ------------------------------------------------------------------------------------------------

void DevicePrinterState::setShare(bool on) { act(setShareNow(on), QStringLiteral("sharing this printer")); }

QCoro::Task<> DevicePrinterState::setShareNow(bool on) {
  const DiagnosticsServices* s = services();
  if (!s) co_return;
  // The device's own setting and the listener first; the cloud is told after, and its answer changes nothing.
  s->session.settings().setSharePrinter(on);
  // The listener is told before `changed` goes out, because shareLine asks it whether it is
  // running as soon as the screen refreshes.
  if (s->parts.share) s->parts.share->apply(on);
  Q_EMIT changed();
  co_await postSwitch(QStringLiteral("/api/device/me/share-printer"), on);
}

void DevicePrinterState::setPrintArrivals(bool on) {
  act(setPrintArrivalsNow(on), QStringLiteral("printing orders from other screens"));
}

// Works like setShareNow but has no listener to tell: the setting is stored, the screen refreshed
// and the cloud told last.
QCoro::Task<> DevicePrinterState::setPrintArrivalsNow(bool on) {
  const DiagnosticsServices* s = services();
  if (!s) co_return;
  s->session.settings().setPrintArrivals(on);
  Q_EMIT changed();
  co_await postSwitch(QStringLiteral("/api/device/me/print-arrivals"), on);
}

QCoro::Task<> DevicePrinterState::postSwitch(QString path, bool on) {
  const DiagnosticsServices* s = services();
  if (!s) co_return;
  const std::optional<QString> token = s->session.fields().deviceToken;
  // A device without a token keeps its new setting and simply tells the cloud nothing.
  if (!token) co_return;
  HttpRequest request = deviceRequest("POST", s->session.config().writeBase() + path, *token,
                                      s->parts.options.cloudTimeoutMs);
  request.headers.append(qMakePair(QByteArray("content-type"), QByteArray("application/json")));
  // Switching on sends {"on":true}, switching off {"on":false}; the path alone says which switch
  // is meant.
  request.body = QByteArray::fromStdString(Json{{"on", on}}.dump());
  // The wait below does not go through `scope_`, and no member is touched after it, so the rest of
  // this coroutine needs nothing from the screen's state.
  HttpClient& http = s->http;
  // The answer is not read, and a failure is not shown: the device's setting stands.
  const Kept<HttpResponse> ignored = co_await keepingFailure(http.send(std::move(request)));
  Q_UNUSED(ignored);
}

}  // namespace tavrin
