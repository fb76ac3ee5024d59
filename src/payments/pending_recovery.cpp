/*
 * Settles payments that were under way when the till closed, so that money taken reaches the day's
 * takings once. A timer starts `run`, which goes through the pending file and finds how each
 * taking ended from the recorded sales, the card machine, the reader's ledger and look-up or,
 * last, the staff. `settle` then books the taking on the hub or through the device API, or
 * nowhere, and drops it from the file. What cannot be decided yet stays there, and the run
 * schedules another.
 */
#include "payments/pending_recovery.h"

#include "core/domain/format.h"
#include "core/platform/clock.h"
#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "payments/hub_takings.h"
#include "payments/payment_gateway.h"
#include "payments/zettle_ledger.h"
#include "printing/tickets/customer_slip.h"

#include <QRegularExpression>
#include <QUrl>

namespace tavrin {

namespace {

const QString kTill = QStringLiteral("till");

// Takes a hundred minor units to the main unit: 1250 is passed on as 12.5.
QString moneyOf(std::int64_t minor, const QString& currency) {
  return format::money(double(minor) / 100.0, currency);
}

QString currencyOf(const RecoveryServices& s) { return s.currency ? s.currency() : QStringLiteral("GBP"); }

Json ordersOf(const PendingTaking& t) {
  Json list = Json::array();
  for (const QString& o : t.orders) list.push_back(jr::ss(o));
  return list;
}

// Where a settled taking is booked before it leaves the pending file.
struct Settling {
  // `nowhere` means the money was not taken: the taking is logged and dropped without a booking.
  // `device` and `dojo` both post to the local device API but build different ids and fields.
  enum Where { nowhere, hub, device, dojo } where = nowhere;
  // Stays none when the staff, not the reader, said that the money went through.
  std::optional<PaymentResult> payment;  // the reader's, for the hub's book
  std::optional<TerminalPoll> sale;      // the network machine's, for the hub's book
};

// Parameters are taken by value because the coroutine outlives the call that made it. Any status
// but 200 throws, which stops `settle` before its drop, so the taking is still in the pending file
// for the next run.
QCoro::Task<> postTaking(RecoveryServices s, int timeoutMs, Json m) {
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(s.writeBase() + QStringLiteral("/api/device/takings"));
  request.headers = withJsonType(s.headers ? s.headers() : HttpHeaders{});
  request.body = QByteArray::fromStdString(m.dump());
  request.timeoutMs = timeoutMs;
  const HttpResponse response = co_await s.http.send(std::move(request));
  if (response.status != 200)
    throw std::runtime_error("the till's own book answered " + std::to_string(response.status));
}

// Builds the hub's message in one of three shapes: a sale on the network card machine (`sale`
// set), a card on the reader, or cash. Only the reader's card is also written to the Zettle
// ledger.
QCoro::Task<> bookOnHub(RecoveryServices s, PendingTaking taking, std::optional<PaymentResult> payment,
                        std::optional<TerminalPoll> sale) {
  const bool card = taking.method == QLatin1String("card");
  QString cardLabel;
  if (card && !sale) {
    SlipCard slip;
    QMap<QString, QString> slipMap;
    if (payment) {
      cardLabel = ZettleLedger::cardLabel(payment->cardType, payment->maskedPan);
      slip = customer_slip::slipCardOf(payment->applicationName, payment->authCode, payment->cardType,
                                       payment->entryMode, payment->maskedPan, payment->cardReference,
                                       double(taking.amountMinor) / 100.0, payment->aid, payment->tvr);
      slipMap = zettle_payment::slipOf(slip);
    }
    // The reference is the taking's id, by which `run` recognises a taking that is already in the
    // ledger and drops it instead of booking it again.
    ZettlePayment p;
    p.reference = taking.id;
    p.amountMinor = taking.amountMinor;
    p.takenAt = taking.at;
    p.label = taking.label;
    p.card = cardLabel;
    p.slip = slipMap;
    co_await s.ledger.record(std::move(p));
  }
  Json m = Json::object();
  // The id depends only on the taking, so a repeated booking carries the same one and the hub
  // counts it once. For example, "sale-7-card-2" on the reader becomes "zettle-sale-7-card-2", and
  // "sale-7-cash1" becomes "interrupted-sale-7-cash1".
  if (card && sale && taking.sale)
    m["id"] = jr::ss(PendingRecovery::terminalPaymentId(*taking.sale));
  else
    m["id"] = jr::ss((card && !sale ? QStringLiteral("zettle-") : QStringLiteral("interrupted-")) + taking.id);
  m["at"] = jr::ss(PendingTaking::utcText(taking.at));
  m["amount"] = double(taking.amountMinor) / 100.0;
  m["method"] = card ? "card" : "cash";
  if (card && sale) {
    // Filled in only so that `cardLabel` can word the card from its name and last digits.
    TerminalResult r;
    r.card = sale->card;
    r.last4 = sale->last4;
    r.receipt = sale->receipt;
    m["provider"] = "dojo";
    if (sale->ref) m["providerRef"] = jr::ss(*sale->ref);
    m["card"] = jr::ss(r.cardLabel());
    if (!sale->receipt.empty()) m["receipt"] = sale->receipt;
  } else if (card) {
    m["provider"] = "zettle";
    m["zettleRef"] = jr::ss(taking.id);
    m["card"] = jr::ss(cardLabel);
  }
  m["label"] = jr::ss(PendingRecovery::bookedLabel(taking));
  m["table"] = jr::ss(taking.table);
  m["staff"] = jr::ss(taking.staff);
  if (!taking.orders.isEmpty()) m["orders"] = ordersOf(taking);
  // `send` keeps the payment until the hub shows it, so the taking can leave the pending file
  // without waiting for the hub's answer.
  s.hub.send(m);
}

// Posts a taking without any provider fields; the reader's card details are not passed on here.
QCoro::Task<> bookOnDevice(RecoveryServices s, int timeoutMs, PendingTaking taking) {
  const bool card = taking.method == QLatin1String("card");
  Json m = Json::object();
  m["id"] = jr::ss((card ? QStringLiteral("card-") : QStringLiteral("interrupted-")) + taking.id);
  m["at"] = jr::ss(PendingTaking::utcText(taking.at));
  m["amount"] = double(taking.amountMinor) / 100.0;
  m["method"] = card ? "card" : "cash";
  m["label"] = jr::ss(PendingRecovery::bookedLabel(taking));
  m["table"] = jr::ss(taking.table);
  m["staff"] = jr::ss(taking.staff);
  if (!taking.orders.isEmpty()) m["orders"] = ordersOf(taking);
  co_await postTaking(std::move(s), timeoutMs, std::move(m));
}

QCoro::Task<> bookDojoOnDevice(RecoveryServices s, int timeoutMs, PendingTaking taking, QString at) {
  // The session is what follows the first "#": "abc#42" gives "42" and the id "dojo-42". Without a
  // "#", `indexOf` gives -1 and the whole text is used.
  const QString session = at.mid(at.indexOf(QLatin1Char('#')) + 1);
  Json m = Json::object();
  m["id"] = jr::ss(QStringLiteral("dojo-") + session);
  m["at"] = jr::ss(PendingTaking::utcText(taking.at));
  m["amount"] = double(taking.amountMinor) / 100.0;
  m["method"] = "card";
  m["provider"] = "dojo";
  m["providerRef"] = jr::ss(session);
  m["label"] = jr::ss(PendingRecovery::bookedLabel(taking));
  m["table"] = jr::ss(taking.table);
  m["staff"] = jr::ss(taking.staff);
  if (!taking.orders.isEmpty()) m["orders"] = ordersOf(taking);
  co_await postTaking(std::move(s), timeoutMs, std::move(m));
}

// Books a taking (or not), says so in the log and drops it from the pending file. It holds what it needs itself
// and never touches the recovery: a taking that is booked is always dropped with it.
QCoro::Task<> settle(RecoveryServices s, int timeoutMs, Settling how, PendingTaking taking, QString said,
                     LogLevel level) {
  switch (how.where) {
    case Settling::nowhere: break;
    case Settling::hub: co_await bookOnHub(s, taking, how.payment, how.sale); break;
    case Settling::device: co_await bookOnDevice(s, timeoutMs, taking); break;
    // `taking.sale` is set here, because `run` chooses `dojo` only in the branch that has checked
    // it.
    case Settling::dojo: co_await bookDojoOnDevice(s, timeoutMs, taking, *taking.sale); break;
  }
  s.log.add(kTill, said, PendingRecovery::describe(taking, currencyOf(s)), level);
  // Last on purpose: if the booking throws, the taking stays and is tried again. If only the drop
  // fails, the next booking goes out under the same id.
  co_await s.pending.drop(taking.id);
}

}  // namespace

PendingRecovery::PendingRecovery(RecoveryServices services, Timings timings, QObject* parent)
    : QObject(parent), s_(std::move(services)), t_(timings) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this,
          [this] { runDetached(run(), QPointer<DevLog>(&s_.log), kTill, QStringLiteral("payment recovery")); });
}

PendingRecovery::~PendingRecovery() = default;

void PendingRecovery::start() {
  stopped_ = false;
  schedule(t_.firstMs);
}

// Does not interrupt a run that is waiting for something; the run sees `stopped_` at its next
// check and schedules nothing more.
void PendingRecovery::stop() {
  stopped_ = true;
  timer_.stop();
}

void PendingRecovery::schedule(int ms) {
  timer_.stop();
  timer_.start(ms);
}

// Label "Table 4" with what "2 teas" gives "Table 4 · till closed · 2 teas"; an empty label reads
// "Sale". The details come last, so the cut at 60 characters takes them first.
QString PendingRecovery::bookedLabel(const PendingTaking& t) {
  QString label = (t.label.isEmpty() ? QStringLiteral("Sale") : t.label) + QStringLiteral(" · till closed");
  if (!t.what.isEmpty()) label += QStringLiteral(" · ") + t.what;
  return label.left(60);
}

// One line for the log. It ends with the taking's id, so an entry can be matched to the booking
// made from it.
QString PendingRecovery::describe(const PendingTaking& t, const QString& currency) {
  QString d = moneyOf(t.amountMinor, currency) + QStringLiteral(" by ") + t.method + QStringLiteral(" at ") +
              format::hhmm(t.at);
  if (!t.label.isEmpty()) d += QStringLiteral(" — ") + t.label;
  if (!t.what.isEmpty()) d += QStringLiteral(" (") + t.what + QLatin1Char(')');
  return d + QStringLiteral(" · ref ") + t.id;
}

// Any method other than "card" is worded as cash, which is also how the booking functions record
// it.
QString PendingRecovery::questionText(const PendingTaking& t, const QString& currency) {
  const bool card = t.method == QLatin1String("card");
  QString text = moneyOf(t.amountMinor, currency) + QStringLiteral(" by ") +
                 (card ? QStringLiteral("card") : QStringLiteral("cash")) + QStringLiteral(" at ") +
                 format::hhmm(t.at);
  if (!t.label.isEmpty()) text += QStringLiteral(" — ") + t.label;
  if (!t.what.isEmpty()) text += QStringLiteral("\n") + t.what;
  text += QStringLiteral("\n\nThe till closed before it could record this payment. ");
  if (card) text += QStringLiteral("Check the card reader or the Zettle app if you are not sure. ");
  text += QStringLiteral(
      "Did the money go through?\n\nYes puts the money in the day's takings. It does not ring the order again.");
  return text;
}

// "sale-12-cash3" and "sale-12-card-2" both give "sale-12". An id of another form gives none, and
// `run` then skips the check for a recorded sale.
std::optional<QString> PendingRecovery::saleOf(const QString& takingId) {
  static const QRegularExpression pattern(QStringLiteral("^(sale-.+)-(?:cash\\d+|card-\\d+)$"));
  const QRegularExpressionMatch m = pattern.match(takingId);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1);
}

// Asks the local backend to settle the card machine's unheard sales. True means that something is
// still open or that the request failed, and makes `run` come back later.
QCoro::Task<bool> PendingRecovery::settleDojo() {
  HttpRequest request;
  request.method = "POST";
  request.url = QUrl(s_.writeBase() + QStringLiteral("/api/device/terminal/recover"));
  request.headers = withJsonType(s_.headers ? s_.headers() : HttpHeaders{});
  request.body = QByteArrayLiteral("{}");
  request.timeoutMs = t_.recoverTimeoutMs;
  DevLog& log = s_.log;
  try {
    const HttpResponse response = co_await s_.http.send(std::move(request));
    if (response.status != 200) {
      log.add(kTill, QStringLiteral("the card machine's unheard sales could not be settled — trying again later"),
              QStringLiteral("http=%1").arg(response.status), LogLevel::warn);
      co_return true;
    }
    const std::optional<Json> body =
        jr::parse(std::string_view(response.body.constData(), std::size_t(response.body.size())), jr::kPeerLimits);
    if (!body || !body->is_object()) {
      log.add(kTill, QStringLiteral("the card machine's unheard sales could not be settled — trying again later"),
              QStringLiteral("the answer was not a JSON object"), LogLevel::warn);
      co_return true;
    }
    // These are only logged; nothing is booked for them here.
    if (const Json* recovered = jr::field(*body, "recovered"); recovered && recovered->is_array()) {
      for (const Json& r : *recovered) {
        if (!r.is_object()) continue;
        log.add(kTill, QStringLiteral("Dojo took a card the till never heard back about — put in the takings"),
                QStringLiteral("£") + jr::textOr(r, {"amount"}) + QStringLiteral(" at ") + jr::textOr(r, {"at"}) +
                    QStringLiteral(" · ref ") + jr::textOr(r, {"ref"}),
                LogLevel::warn);
      }
    }
    // An "open" of 2 asks for another run; 0, a missing field or one that is not a number does
    // not.
    const Json* open = jr::field(*body, "open");
    co_return open && open->is_number() && open->get<double>() > 0;
  } catch (const std::exception& e) {
    log.add(kTill, QStringLiteral("the card machine's unheard sales could not be settled — trying again later"),
            QString::fromUtf8(e.what()), LogLevel::warn);
  }
  co_return true;
}

// Each taking passes the checks in order, cheapest and surest first, and the staff are asked only
// when nothing else can tell. `retry` gathers whether anything was left for later.
QCoro::Task<> PendingRecovery::run() {
  auto mounted = [this] { return !stopped_; };
  // A run can wait long on a question or the network. A second one alongside it would go through
  // the same takings and could ask or book twice.
  if (busy_) co_return;
  busy_ = true;
  ++runs_;
  bool retry = false;
  DevLog& log = s_.log;
  const bool solin = s_.isSolin && s_.isSolin();
  try {
    const QDateTime now = s_.clock.now();
    // Comes before the pending file is read, so the backend's own recovery has had its turn when
    // the takings are looked at one by one.
    if (solin) {
      const bool open = co_await scope_(settleDojo());
      retry = open;
    }
    const QList<PendingTaking> all = co_await scope_(s_.pending.all());
    for (const PendingTaking& taking : all) {
      const std::int64_t age = taking.at.msecsTo(now);
      // A young or held taking may belong to a payment still in progress. If `youngMs` were 60000,
      // one of 45 seconds would wait for a later run; so would one stamped after `now`, whose age
      // is negative.
      if (age < t_.youngMs || s_.pending.isHeld(taking.id)) {
        retry = true;
        continue;
      }
      // Dropped without being booked, so the log entry is what remains of it on this till.
      if (age > t_.oldMs) {
        log.add(kTill, QStringLiteral("an interrupted payment was too old to settle here — left to the office"),
                describe(taking, QStringLiteral("GBP")), LogLevel::warn);
        co_await scope_(s_.pending.drop(taking.id));
        continue;
      }
      // Where the takings go to the hub, nothing is settled or asked while it is out of reach. The
      // local device API needs no such link.
      if (!solin && !s_.hub.connected()) {
        retry = true;
        continue;
      }
      if (!mounted()) break;
      // Booked with its sale: the day book row and its hub messages were written together.
      if (auto sale = saleOf(taking.id); sale && s_.saleRecorded && s_.saleRecorded(*sale)) {
        co_await scope_(s_.pending.drop(taking.id));
        continue;
      }
      // A taking that is booked is dropped with it, whatever becomes of the recovery meanwhile: `settle` holds
      // what it needs itself, and only the run's next step waits for it through the scope.
      if (taking.method == QLatin1String("card") && taking.sale) {
        // A sale on the network card machine: the device API knows how it ended.
        std::optional<TerminalPoll> p;
        if (s_.pollSale) {
          std::optional<TerminalPoll> answer = co_await scope_(s_.pollSale(*taking.sale));
          p = std::move(answer);
        }
        // No answer and "not finished" are treated alike: the taking stays, and the staff are not
        // asked about a sale the machine can still report on.
        if (!p || !p->finished) {
          retry = true;
          continue;
        }
        // Left at `nowhere` when the sale finished without being approved: it is then logged and
        // dropped, with no booking.
        Settling how;
        QString said = QStringLiteral("An interrupted card payment was not taken on the card machine");
        LogLevel level = LogLevel::info;
        if (p->ok && !solin) {
          how.where = Settling::hub;
          how.sale = p;
          said = QStringLiteral("The card machine approved a card the till never heard back about — put in the book");
          level = LogLevel::warn;
        } else if (p->ok) {
          // The local backend books only the sales whose end nobody saw; one this till saw end (or sees now) and
          // never booked is booked here, under the id the backend's own recovery gives it, so it counts once.
          how.where = Settling::dojo;
          said = QStringLiteral(
              "The card machine approved a card the till never heard back about — put in the shop's takings");
          level = LogLevel::warn;
        }
        co_await scope_(settle(s_, t_.takingsTimeoutMs, how, taking, said, level));
        continue;
      }
      if (taking.method == QLatin1String("card")) {
        bool known = false;
        // A reference already in the ledger means that this card payment was recorded, so only the
        // pending entry is left to clear.
        const std::vector<ZettlePayment> booked = co_await scope_(s_.ledger.all());
        for (const ZettlePayment& p : booked)
          if (p.reference == taking.id) known = true;
        if (known) {
          co_await scope_(s_.pending.drop(taking.id));
          continue;
        }
        if (!mounted()) break;
        if (PaymentGateway* gateway = s_.gateway.data()) {
          // Uses the registered provider rather than the active one, so a look-up does not depend
          // on `activate` having been called.
          if (PaymentProvider* provider = gateway->provider(); provider && dynamic_cast<ZettleProvider*>(provider)) {
            const std::optional<ZettleLookup> look = co_await scope_(provider->lookup(taking.id));
            // None means the reader cannot tell, and control falls through to the question for the
            // staff. An answer without a payment settles the taking as never taken.
            if (look) {
              Settling how;
              QString said = QStringLiteral("An interrupted card payment was never taken — Zettle has nothing under it");
              LogLevel level = LogLevel::info;
              if (look->payment) {
                how.where = solin ? Settling::device : Settling::hub;
                // Only the hub's booking uses the reader's details; `bookOnDevice` takes none.
                if (!solin) how.payment = look->payment;
                said = QStringLiteral("Zettle approved a card the till never heard back about — put in the book");
                level = LogLevel::warn;
              }
              co_await scope_(settle(s_, t_.takingsTimeoutMs, how, taking, said, level));
              continue;
            }
          }
        }
      }
      // Looked at again after the waits above, so that no question opens once the recovery has
      // been stopped.
      if (!mounted()) break;
      bool yes = false;
      if (s_.ask) {
        const QString currency = currencyOf(s_);
        const bool answer = co_await scope_(s_.ask(QStringLiteral("A payment was interrupted"), questionText(taking, currency),
                                                   QStringLiteral("Not taken"), QStringLiteral("Yes, record it")));
        yes = answer;
      }
      // A "Not taken" goes through `settle` as well: it books nothing but logs and drops the
      // taking, so the question does not come back at the next run.
      Settling how;
      QString said = QStringLiteral("An interrupted payment was not taken, said the till");
      LogLevel level = LogLevel::info;
      if (yes) {
        how.where = solin ? Settling::device : Settling::hub;
        said = QStringLiteral("An interrupted payment was confirmed at the till — put in the book");
        level = LogLevel::warn;
      }
      co_await scope_(settle(s_, t_.takingsTimeoutMs, how, taking, said, level));
    }
  } catch (const std::exception& e) {
    log.add(kTill, QStringLiteral("could not settle an interrupted payment"), QString::fromUtf8(e.what()),
            LogLevel::warn);
    // The exception ended the whole loop, so the taking that failed and those after it wait for
    // the next run.
    retry = true;
  }
  // Cleared before `ranOnce`, so a listener that starts the recovery again is not turned away by
  // the busy check.
  busy_ = false;
  if (retry && mounted()) schedule(t_.againMs);
  Q_EMIT ranOnce();
}

}  // namespace tavrin
