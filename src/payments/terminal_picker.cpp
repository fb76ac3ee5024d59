/*
 * Lets staff choose a card machine and hands one answer to whoever waits for it. Opening shows the
 * list remembered for the branch, or asks the cloud when there is none; a reload asks again. Both
 * requests go through load, which records either a list or a message and signals the change so
 * that a screen can redraw. Picking, taking by hand, closing and destruction share one flag, so
 * the first of them decides the answer. Remembered lists live in memory and in the preferences.
 */
#include "payments/terminal_picker.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/tasks.h"

#include <QUrl>
#include <QVariantMap>

#include <algorithm>
#include <limits>

namespace tavrin {

namespace {
const QString kPay = QStringLiteral("pay");

QString textAt(const Json& m, const char* key) {
  const Json* v = jr::field(m, key);
  return v ? jr::textOf(*v) : QString();
}
}  // namespace

QString CardMachine::title() const {
  if (!name.isEmpty()) return name;
  if (!usedBy.isEmpty()) return usedBy.join(QStringLiteral(" · "));
  return tpi;
}

// The status is not stored, so a machine read back later makes no claim to be free, busy or
// offline.
Json CardMachine::toJson() const {
  Json used = Json::array();
  for (const QString& u : usedBy) used.push_back(jr::ss(u));
  return Json{{"tpi", jr::ss(tpi)}, {"name", jr::ss(name)}, {"usedBy", std::move(used)}};
}

CardMachine CardMachine::remembered(const Json& m) {
  CardMachine c;
  c.tpi = textAt(m, "tpi");
  c.name = textAt(m, "name");
  if (const Json* used = jr::field(m, "usedBy"); used && used->is_array())
    for (const Json& u : *used) c.usedBy << jr::textOf(u);
  return c;
}

// Looks in memory, then in the preferences. Nothing stored, text that does not parse and a stored
// list without one usable entry all give none, which makes open ask the cloud.
std::optional<QList<CardMachine>> CardMachines::remembered(const QString& branch) {
  const QString key = keyOf(branch);
  if (auto it = held_.constFind(key); it != held_.cend()) return *it;
  try {
    const std::optional<QString> text = prefs_.getString(key.toStdString());
    if (!text || text->isEmpty()) return std::nullopt;
    const std::optional<Json> doc = jr::parse(text->toStdString());
    if (!doc || !doc->is_array()) return std::nullopt;
    QList<CardMachine> list;
    for (const Json& e : *doc) {
      if (!e.is_object()) continue;
      CardMachine c = CardMachine::remembered(e);
      if (!c.tpi.isEmpty()) list << c;
    }
    if (list.isEmpty()) return std::nullopt;
    held_.insert(key, list);
    return list;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void CardMachines::keep(const QString& branch, const QList<CardMachine>& list) {
  const QString key = keyOf(branch);
  QList<CardMachine> copy;
  Json array = Json::array();
  for (const CardMachine& c : list) {
    // The trip through JSON strips the status, so the list held in memory matches what a restart
    // would read from the preferences.
    array.push_back(c.toJson());
    copy << CardMachine::remembered(c.toJson());
  }
  held_.insert(key, copy);
  try {
    prefs_.setString(key.toStdString(), jr::qs(array.dump()));
  } catch (const std::exception&) {
    // the memory still holds it
  }
}

QList<CardMachine> sortedMachines(QList<CardMachine> list, const QString& currentId) {
  const QString current = currentId.trimmed().toLower();
  // The current machine leads even when it is offline; then come the rest, the busy ones and the
  // offline ones. With T2 current and offline, T3 busy and T1 free, the order is T2, T1, T3. Equal
  // ranks go by title, compared by character code, so "Zed" comes before "bar".
  auto rank = [&](const CardMachine& c) {
    if (c.tpi.toLower() == current) return 0;
    if (c.offline()) return 3;
    if (c.busy()) return 2;
    return 1;
  };
  std::stable_sort(list.begin(), list.end(), [&](const CardMachine& a, const CardMachine& b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb;
    return a.title() < b.title();
  });
  return list;
}

TerminalPicker::TerminalPicker(Services services, std::optional<QString> amountText, QObject* parent)
    : QObject(parent), s_(std::move(services)), amount_(std::move(amountText)) {}

TerminalPicker::~TerminalPicker() {
  *alive_ = false;
  // A caller may still be waiting for the answer; giving none here ends that wait.
  if (!answered_) {
    answered_ = true;
    shot_.give(TerminalPick::none());
  }
}

QCoro::Task<TerminalPick> TerminalPicker::answerWhenGiven() {
  if (answered_) {
    // A copy: a later caller reads the answer again (see the coroutine notes in docs/layout.md).
    TerminalPick out = answer_;
    co_return out;
  }
  lan::OneShot<TerminalPick> shot = shot_;
  const std::optional<TerminalPick> pick = co_await shot.wait(std::numeric_limits<int>::max());
  co_return pick.value_or(TerminalPick::none());
}

QString TerminalPicker::title() const {
  return amount_ ? QStringLiteral("Card · ") + *amount_ : QStringLiteral("Card machines");
}

QString TerminalPicker::subtitle() const {
  return amount_ ? QStringLiteral("Which card machine?")
                 : QStringLiteral("Pick the one to offer first. Every card payment still asks.");
}

bool TerminalPicker::byHandOffered() const {
  // Needs a payment, a finished load, and either a message or an empty list. A failed reload keeps
  // the earlier machines, so this can be true while there is still a list to show.
  return amount_.has_value() && !loading_ && (message_.has_value() || (machines_ && machines_->isEmpty()));
}

QCoro::Task<> TerminalPicker::open() {
  auto alive = alive_;
  const QString branch = s_.device.branch ? s_.device.branch() : QString();
  std::optional<QList<CardMachine>> kept = s_.memory.remembered(branch);
  if (!*alive) co_return;
  if (!kept) {
    co_await load();
    co_return;
  }
  machines_ = sortedMachines(*kept, s_.device.terminalId ? s_.device.terminalId() : QString());
  loading_ = false;
  Q_EMIT changed();
}

void TerminalPicker::reload() {
  // One request at a time: a reload during a load is ignored, so two answers cannot race for the
  // same fields.
  if (loading_) return;
  runDetached(load(), QPointer<DevLog>(&s_.log), kPay, QStringLiteral("card machine list"));
}

namespace {

// What the cloud's list of card machines came to: the machines, or why there are none to show.
struct Listed {
  std::optional<QList<CardMachine>> machines;
  QString message;
  bool noConnectKey = false;
};

// Asks the cloud for the branch's card machines, to its end whether or not the sheet is still there: what it
// answered is told in the log and a list is remembered for the branch.
QCoro::Task<Listed> listMachines(TerminalPicker::Services s) {
  Listed out;
  // Read before the wait, so the list is kept under the branch that was current when the request
  // was made, even if the device's branch changes meanwhile.
  const QString branch = s.device.branch ? s.device.branch() : QString();
  HttpRequest request;
  request.url = QUrl((s.device.cloudBase ? s.device.cloudBase() : QString()) + QStringLiteral("/api/device/terminals"));
  request.headers = s.device.headers ? s.device.headers() : HttpHeaders{};
  request.timeoutMs = s.timeoutMs;
  DevLog& log = s.log;
  std::optional<HttpResponse> response;
  std::optional<Json> body;
  try {
    response = co_await s.http.send(std::move(request));
    body = jr::parse(std::string_view(response->body.constData(), std::size_t(response->body.size())), jr::kPeerLimits);
  } catch (const std::exception& e) {
    log.add(kPay, QStringLiteral("could not reach the cloud for the card machines"), QString::fromUtf8(e.what()),
            LogLevel::warn);
    // Matters when parsing throws after an answer came: without it the next block would log the
    // same failure again as not JSON.
    response.reset();
  }
  if (!response || !body) {
    if (response)
      log.add(kPay, QStringLiteral("could not reach the cloud for the card machines"),
              QStringLiteral("the answer was not JSON"), LogLevel::warn);
    out.message = QStringLiteral("No connection. Check this phone's mobile data and try again.");
    co_return out;
  }
  const bool good = response->status == 200 && body->is_object() && jr::trueOnly(*body, {"ok"});
  if (good) {
    QList<CardMachine> list;
    const Json* terminals = jr::field(*body, "terminals");
    if (terminals && terminals->is_array()) {
      for (const Json& t : *terminals) {
        if (!t.is_object()) continue;
        CardMachine c;
        c.tpi = textAt(t, "tpi");
        c.name = textAt(t, "name");
        c.status = textAt(t, "status").toUpper();
        if (const Json* used = jr::field(t, "usedBy"); used && used->is_array())
          for (const Json& u : *used) {
            const QString label = jr::textOf(u);
            // An empty label would leave a stray separator in the title, as in " · Bar".
            if (!label.isEmpty()) c.usedBy << label;
          }
        if (!c.tpi.isEmpty()) list << c;
      }
    }
    const QString current = s.device.terminalId ? s.device.terminalId() : QString();
    list = sortedMachines(list, current);
    // An empty list must not be kept: memory would return it as found, and open would show no
    // machines without asking the cloud.
    if (!list.isEmpty()) s.memory.keep(branch, list);
    QStringList detail;
    for (const CardMachine& c : list) detail << c.tpi + QLatin1Char('=') + c.status;
    log.add(kPay, QStringLiteral("card machines listed"), detail.join(QStringLiteral("  ")));
    out.machines = std::move(list);
    co_return out;
  }
  // Also reached by a 200 whose body lacks a true ok, which gives "(200)" unless the cloud sent a
  // message of its own.
  QString failure = QStringLiteral("The card machines could not be listed (%1).").arg(response->status);
  if (body->is_object())
    if (const Json* m = jr::field(*body, "message")) failure = jr::textOf(*m);
  log.add(kPay, QStringLiteral("could not list the card machines"),
          QStringLiteral("http=%1  ").arg(response->status) + failure, LogLevel::warn);
  // Depends on the cloud's wording as well as the 409; a 409 with other words shows its own
  // message. The log line above keeps the original text.
  out.noConnectKey = response->status == 409 && failure.contains(QLatin1String("no Connect key"));
  out.message = out.noConnectKey ? QStringLiteral("This branch has no card machines connected to Tavrin.") : failure;
  co_return out;
}

}  // namespace

QCoro::Task<> TerminalPicker::load() {
  // Set and signalled before the wait, so a screen can drop the old message and show that it is
  // loading. The machines stay until a new list replaces them.
  loading_ = true;
  message_.reset();
  noConnectKey_ = false;
  Q_EMIT changed();
  Services s = s_;
  const Listed listed = co_await scope_(listMachines(std::move(s)));
  loading_ = false;
  noConnectKey_ = listed.noConnectKey;
  if (listed.machines)
    machines_ = *listed.machines;
  else
    message_ = listed.message;
  Q_EMIT changed();
}

QVariantList TerminalPicker::machinesForScreens() const {
  QVariantList out;
  if (!machines_) return out;
  const QString current = (s_.device.terminalId ? s_.device.terminalId() : QString()).trimmed().toLower();
  for (const CardMachine& c : *machines_) {
    const bool isCurrent = !current.isEmpty() && c.tpi.toLower() == current;
    QString sub;
    if (c.titledByTid())
      sub = isCurrent ? QStringLiteral("used last") : QString();
    else
      sub = isCurrent ? c.tpi + QStringLiteral(" · used last") : c.tpi;
    // "Ready" needs an explicit AVAILABLE. The empty status of a remembered machine is not taken
    // for it, and an unfamiliar one such as PAUSED is shown as "paused".
    QString chip, colour;
    if (c.status == QLatin1String("OFFLINE")) {
      chip = QStringLiteral("Off the network");
      colour = QStringLiteral("#78716C");
    } else if (c.busy()) {
      chip = QStringLiteral("In use");
      colour = QStringLiteral("#B45309");
    } else if (c.status == QLatin1String("AVAILABLE")) {
      chip = QStringLiteral("Ready");
      colour = QStringLiteral("#2E7D32");
    } else if (!c.status.isEmpty()) {
      chip = c.status.toLower();
      colour = QStringLiteral("#57534E");
    }
    out << QVariantMap{{QStringLiteral("tpi"), c.tpi},         {QStringLiteral("title"), c.title()},
                       {QStringLiteral("subtitle"), sub},      {QStringLiteral("chip"), chip},
                       {QStringLiteral("chipColour"), colour}, {QStringLiteral("current"), isCurrent},
                       {QStringLiteral("pickable"), !c.offline()}};
  }
  return out;
}

void TerminalPicker::pick(const QString& tpi) {
  if (!machines_) return;
  // Checked against the present list, since a reload may have changed it after the screen was
  // drawn. An unknown or offline tpi is ignored and the picker stays open.
  for (const CardMachine& c : *machines_)
    if (c.tpi == tpi && !c.offline()) return finish(TerminalPick::chosen(tpi));
}

void TerminalPicker::takeByHand() {
  if (amount_) finish(TerminalPick::hand());
}

void TerminalPicker::close() { finish(TerminalPick::none()); }

void TerminalPicker::finish(TerminalPick pick) {
  // Later answers are dropped. The flag and the answer are set before the signal, so a listener
  // that calls close is turned away and one that asks for the answer gets it at once.
  if (answered_) return;
  answered_ = true;
  answer_ = std::move(pick);
  Q_EMIT answered();
  shot_.give(answer_);
}

}  // namespace tavrin
