// The action queue: reading it back, queueing a change, and sending the queue to the records.

#include "tables/tables_actions.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "net/http_client.h"
#include "session/json_of.h"
#include "tables/stored_json.h"
#include "tables/tables_outbox.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace tavrin {

namespace {

// Queued order changes wait here in arrival order until an HTTP answer settles them. Every change
// passes the same path check, whether it is read back from the preferences or newly queued;
// queueing then saves the list, notifies and spawns a drain. The drain sends the front entry, and
// drops it when it is accepted or refused for good. Anything else stops the drain with that entry
// still in front, so later changes never overtake it.
const QString kOrders = QStringLiteral("orders");

// The log line of a refused change (out of the coroutine: docs/layout.md, "Coroutines", rule 4).
QString refusalLine(bool payment, const QString& note) {
  // The note goes into the log only for a payment; a status change gets the plain line even when
  // it carries one.
  if (!payment) return QStringLiteral("the records refused an order change");
  if (note.isEmpty()) return QStringLiteral("the records refused a payment");
  return QStringLiteral("the records refused a payment of ") + note;
}

}  // namespace

TablesActions::TablesActions(TablesContext& context, TablesOutbox& outbox, std::function<QCoro::Task<>()> readTables)
    : TablesPart(context), outbox_(outbox), readTables_(std::move(readTables)) {}

void TablesActions::clearAlert() {
  if (!alert_) return;
  alert_.reset();
  notify();
}

bool TablesActions::replayable(const QString& path) {
  // The order id must be one non-empty segment: "/api/device/orders/42/payment" matches, while
  // "/api/device/orders/42/items" and "/api/device/orders/4/2/payment" do not.
  static const QRegularExpression allowed(QStringLiteral("^/api/device/orders/[^/?#]+/(status|payment)$"));
  return allowed.match(path).hasMatch();
}

void TablesActions::load() {
  actions_.clear();
  // With nothing stored, or a value that is no array, the queue stays empty.
  const std::optional<Json> stored = tables::readStored(c_.s.prefs, kActionQueueKey);
  if (!stored || !stored->is_array()) return;
  for (const Json& a : *stored) {
    if (!a.is_object()) continue;
    const QString path = jr::textOr(a, {"path"});
    if (!replayable(path)) {
      c_.s.log.add(kOrders, QStringLiteral("a queued order change that is not a status or a payment was left out"),
                 path.left(120), LogLevel::warn);
      continue;
    }
    actions_.push_back(a);
  }
}

void TablesActions::save() {
  Json list = Json::array();
  for (const Json& a : actions_) list.push_back(a);
  tables::writeStored(c_.s.prefs, kActionQueueKey, list);
}

QCoro::Task<> TablesActions::queueAction(QString path, Json body) {
  if (!replayable(path)) {
    c_.s.log.add(kOrders, QStringLiteral("a queued order change that is not a status or a payment was left out"),
               path.left(120), LogLevel::warn);
    co_return;
  }
  Json action = Json::object();
  action["path"] = jr::ss(path);
  action["body"] = std::move(body);
  actions_.push_back(std::move(action));
  save();
  notify();
  c_.spawn(drainActions(), "sending the queued order changes");
}

bool TablesActions::queueActions(std::vector<Queued> changes) {
  // All paths are checked before the first change is added, so a false return leaves the queue
  // untouched.
  for (const Queued& q : changes)
    if (!replayable(q.path)) {
      c_.s.log.add(kOrders, QStringLiteral("a queued order change that is not a status or a payment was left out"),
                   q.path.left(120), LogLevel::warn);
      return false;
    }
  for (Queued& q : changes) {
    Json action = Json::object();
    action["path"] = jr::ss(q.path);
    action["body"] = std::move(q.body);
    if (!q.note.isEmpty()) action["note"] = jr::ss(q.note);
    actions_.push_back(std::move(action));
  }
  save();
  notify();
  c_.spawn(drainActions(), "sending the queued order changes");
  return true;
}

QCoro::Task<bool> TablesActions::kept() {
  const bool written = co_await c_.s.prefs.written();
  co_return written;
}

bool TablesActions::paymentQueued(const QString& orderSegment) const {
  // The segment is compared exactly as given, so it must be written as it was in the queued path.
  const std::string path = jr::ss(QStringLiteral("/api/device/orders/") + orderSegment + QStringLiteral("/payment"));
  return std::any_of(actions_.begin(), actions_.end(), [&](const Json& a) {
    const Json* p = jr::field(a, "path");
    return p && p->is_string() && p->get<std::string>() == path;
  });
}

QCoro::Task<> TablesActions::drainActions() {
  // One drain runs at a time; a change queued meanwhile is picked up by the running loop, which
  // looks at the queue again after each answer.
  if (draining_ || actions_.empty() || c_.disposed) co_return;
  draining_ = true;
  try {
    while (!actions_.empty()) {
      // A copy, because the queue may grow or be reloaded during the await, which would invalidate
      // a reference.
      const Json action = actions_.front();
      const QString path = jr::textOr(action, {"path"});
      // load() checks only the path, so a stored entry may lack a body; an empty object is sent
      // then.
      const Json body = jr::field(action, "body") ? action["body"] : Json::object();
      HttpResponse response;
      try {
        response = co_await c_.scope(c_.s.http.send(c_.request("PATCH", c_.apiBase() + path, body, c_.options.actionTimeoutMs)));
      } catch (const HttpError&) {
        break;
      }
      // If another entry is in front after the await, this answer must not remove it; the loop
      // starts again.
      if (actions_.empty() || actions_.front() != action) continue;
      const int status = response.status;
      if (status == 200) {
        actions_.erase(actions_.begin());
        continue;
      }
      // A 404 or 409 is final, whereas 408, 429 and 5xx leave the entry queued for a later drain.
      if (status >= 400 && status < 500 && status != 408 && status != 429) {
        const QString message =
            messageOf(response, QStringLiteral("That did not go through (") + QString::number(status) + QLatin1Char(')'));
        alert_ = message;
        const QString note = jr::textOr(action, {"note"});
        const bool payment = path.endsWith(QLatin1String("/payment"));
        c_.s.log.add(kOrders, refusalLine(payment, note),
                     path + QStringLiteral(" → ") + QString::number(status) + QStringLiteral(": ") + message,
                     payment ? LogLevel::error : LogLevel::warn);
        outbox_.bury(QStringLiteral("action"), path, status, message, action, false);
        actions_.erase(actions_.begin());
        continue;
      }
      break;
    }
  } catch (const std::exception& e) {
    c_.s.log.add(kOrders, QStringLiteral("sending the queued order changes failed"), QString::fromUtf8(e.what()),
               LogLevel::warn);
  }
  // Reached after faults too; were the flag left set, no later drain would start.
  draining_ = false;
  save();
  notify();
  c_.spawn(readTables_(), "reading the tables");
}

}  // namespace tavrin
