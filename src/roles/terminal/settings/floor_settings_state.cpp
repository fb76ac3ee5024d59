/*
 * Keeps the shop's tables in `tables_`, derives the room cards from them, and turns the page's
 * taps into requests. The invokable methods check the context and start a coroutine through `run`;
 * the coroutine asks its question, sends its requests and, when they succeed, reads the list
 * again. The chip indexes the page hands back point into `tables_`, so the cards have to be
 * rebuilt whenever that list changes. Since `tables_` can be replaced during a wait, the
 * coroutines copy the rows or paths they need before waiting.
 */
#include "roles/terminal/settings/floor_settings_state.h"

#include "core/platform/tasks.h"
#include "net/http_client.h"
#include "roles/manager/manager_session.h"
#include "roles/terminal/settings/settings_rules.h"
#include "session/device_session.h"
#include "tables/tables_state.h"

#include <QUrl>
#include <QVariantMap>

namespace tavrin {

namespace {

const QString kDefs = QStringLiteral("/api/staff/table-defs");

HttpHeaders tokenOnly(const QString& token) {
  HttpHeaders h;
  h.append({QByteArrayLiteral("x-device-token"), token.toUtf8()});
  return h;
}

// `index` is the table's position in the whole list, not within its card, because `edit` looks it
// up there.
QVariantMap chipOf(int index, const Json& table) {
  return {{QStringLiteral("index"), index}, {QStringLiteral("text"), settings_rules::chipText(table)}};
}

QVariantMap tableOf(const Json& table) {
  return {{QStringLiteral("number"), settings_rules::tableNumberText(table)},
          {QStringLiteral("seats"), QString::number(settings_rules::seatsOf(table))},
          {QStringLiteral("room"), settings_rules::roomOf(table)}};
}

// Leaves the room out altogether when it is empty, unlike an edit.
Json newTable(const QString& number, int seats, const QString& room) {
  Json j = Json::object();
  j["tableNumber"] = jr::ss(number);
  j["seats"] = seats;
  if (!room.isEmpty()) j["room"] = jr::ss(room);
  return j;
}

Json roomOnly(const QString& room) {
  Json j = Json::object();
  j["room"] = jr::ss(room);
  return j;
}

// The room goes out even when empty, so a cleared field reaches the API as an empty text. Seats
// that cannot be read as a whole number become 4.
Json editedTable(const TableEditAnswer& a) {
  Json j = Json::object();
  j["tableNumber"] = jr::ss(a.number.trimmed());
  j["seats"] = jr::clampToInt(double(settings_rules::readWhole(a.seats).value_or(4)));
  j["room"] = jr::ss(a.room.trimmed());
  return j;
}

}  // namespace

FloorSettingsState::FloorSettingsState(QObject* parent) : SettingsPageState(parent) {}

FloorSettingsState::~FloorSettingsState() = default;

void FloorSettingsState::onAttached() { load(); }

// Uses the context's log without a check, so callers must make sure there is a context first.
void FloorSettingsState::run(QCoro::Task<> task, const QString& what) {
  runDetached(std::move(task), &context()->s().log, QStringLiteral("settings"), what);
}

// Encoding keeps a slash in an id from splitting the path: an id of a/b ends the path with a%2Fb.
QString FloorSettingsState::pathOf(const Json& table) {
  return kDefs + QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(jr::textOr(table, {"_id"})));
}

// Also announces `loading_` and `error_`, as all the properties share one signal; `loadNow` sets
// those two before calling it.
void FloorSettingsState::rebuild() {
  QVariantList cards;
  for (const settings_rules::RoomCard& card : settings_rules::roomCards(tables_)) {
    QVariantList chips;
    for (int i : card.rows) chips << chipOf(i, tables_[std::size_t(i)]);
    cards << QVariantMap{{QStringLiteral("room"), card.room},
                         {QStringLiteral("named"), !card.room.isEmpty()},
                         {QStringLiteral("title"), card.room.isEmpty() ? QStringLiteral("No room set") : card.room},
                         {QStringLiteral("subtitle"), settings_rules::tableCount(int(card.rows.size()))},
                         {QStringLiteral("chips"), chips}};
  }
  cards_ = cards;
  Q_EMIT changed();
}

void FloorSettingsState::load() {
  if (context()) run(loadNow(), QStringLiteral("table list"));
}

QCoro::Task<> FloorSettingsState::loadNow() {
  // Announced before the request goes out, so the page shows the load and drops the previous error
  // while it waits.
  loading_ = true;
  error_.clear();
  Q_EMIT changed();
  const SettingsServices& s = context()->s();
  HttpRequest request;
  request.url = QUrl(s.session.config().apiBase() + QStringLiteral("/api/device/table-defs"));
  request.headers = tokenOnly(s.session.fields().deviceToken.value_or(QString()));
  request.timeoutMs = s.timings.floorLoadMs;
  HttpClient* http = &s.http;
  QString failure;
  std::vector<Json> read;
  try {
    const HttpResponse answer = co_await scope_(http->send(std::move(request)));
    if (answer.status > 399) throw std::runtime_error("HTTP " + std::to_string(answer.status));
    const jr::Parsed parsed = jr::read(std::string_view(answer.body.constData(), std::size_t(answer.body.size())),
                                       jr::kPeerLimits);
    if (!parsed.json) throw std::runtime_error("The answer is " + jr::refusalText(parsed).toStdString() + ".");
    if (!parsed.json->is_array()) throw std::runtime_error("The answer is not a list of tables.");
    // Entries that are not objects are skipped, so one odd entry does not refuse the whole list.
    for (const Json& t : *parsed.json)
      if (t.is_object()) read.push_back(t);
  } catch (const std::exception& e) {
    failure = settings_rules::screenText(QString::fromUtf8(e.what()));
    // An empty `failure` means success further down, so an error whose text comes out empty needs
    // this wording to count as one.
    if (failure.isEmpty()) failure = QStringLiteral("The tables could not be read.");
  }
  loading_ = false;
  if (failure.isEmpty()) {
    tables_ = std::move(read);
  } else {
    // `tables_` stays as it was, so the cards from the last good read remain beside the error.
    error_ = failure;
  }
  rebuild();
}

// This page's list comes first, then the till's store. A failed read ends up in `error_`, and the
// store is still asked to read.
QCoro::Task<> FloorSettingsState::reread() {
  co_await scope_(loadNow());
  QPointer<TablesState> tables = context()->s().tables;
  if (tables) co_await tables->rereadTableDefs();
}

QCoro::Task<> FloorSettingsState::write(QString method, QString path, Json body) {
  QPointer<ManagerSession> manager = context()->s().manager;
  if (!manager) co_return;
  try {
    co_await scope_(manager->send(std::move(method), std::move(path), std::move(body)));
  } catch (const OwnerGone&) {
    // Passed on ahead of the catch-all, which would otherwise report it as a refused request
    // through the context.
    throw;
  } catch (...) {
    context()->sayError(SettingsContext::failureText(std::current_exception()));
    co_return;
  }
  co_await scope_(reread());
}

void FloorSettingsState::edit(int index) {
  if (context()) run(editNow(index), QStringLiteral("table edit"));
}

QCoro::Task<> FloorSettingsState::editNow(int index) {
  // The index is checked before a manager is asked for, so a stale chip ends here without a
  // question.
  if (index < 0 || index >= int(tables_.size()) || !context()->needManager()) co_return;
  SettingsAsks* asks = context()->asks();
  if (!asks) co_return;
  // A copy, because a load while the dialog is open may replace the list and leave the index on
  // another table. The request goes to the table that was tapped.
  const Json table = tables_[std::size_t(index)];
  const auto answer = co_await scope_(asks->editTable(tableOf(table), settings_rules::roomsOf(tables_)));
  if (!answer) co_return;
  // Removal wins over whatever the other fields hold.
  if (answer->remove)
    co_await write(QStringLiteral("DELETE"), pathOf(table), Json::object());
  else
    co_await write(QStringLiteral("PATCH"), pathOf(table), editedTable(*answer));
}

void FloorSettingsState::addTables() {
  if (context() && !adding_) run(addTablesNow(), QStringLiteral("run of tables"));
}

QCoro::Task<> FloorSettingsState::addTablesNow() {
  // Tested again here because this coroutine is public and can be started without `addTables`.
  if (adding_ || !context()->needManager()) co_return;
  SettingsAsks* asks = context()->asks();
  if (!asks) co_return;
  // Set before the question opens, so a second tap cannot open another one. Every normal way out
  // below has to clear it and announce that.
  adding_ = true;
  Q_EMIT changed();
  const auto answer = co_await scope_(asks->addTables(settings_rules::roomsOf(tables_)));
  if (!answer) {
    adding_ = false;
    Q_EMIT changed();
    co_return;
  }
  QStringList onThePlan;
  // Gathered after the answer, so the numbers come from the list as it stands then and not as it
  // was when the dialog opened.
  for (const Json& t : tables_) onThePlan << settings_rules::tableNumberText(t);
  const QStringList numbers = settings_rules::runNumbers(answer->from, answer->to, onThePlan);
  const int seats = jr::clampToInt(double(settings_rules::readWhole(answer->seats).value_or(4)));
  const QString room = answer->room.trimmed();
  QPointer<ManagerSession> manager = context()->s().manager;
  int added = 0;
  bool stopped = false;
  for (const QString& number : numbers) {
    // Checked before each request, as the manager session can go away during the previous one.
    if (!manager) {
      stopped = true;
      break;
    }
    try {
      co_await scope_(manager->send(QStringLiteral("POST"), kDefs, newTable(number, seats, room)));
    } catch (const OwnerGone&) {
      throw;
    } catch (...) {
      context()->sayError(SettingsContext::failureText(std::current_exception()));
      // Sets a flag instead of returning, so that the end of the method still clears `adding_`.
      stopped = true;
    }
    if (stopped) break;
    ++added;
  }
  if (!stopped) {
    // The list is read before the notice, so the new tables are on the page when the count is
    // shown.
    co_await scope_(reread());
    context()->say(settings_rules::addedText(added), kNoticeMs);
  }
  adding_ = false;
  Q_EMIT changed();
}

void FloorSettingsState::renameRoom(const QString& room) {
  if (context()) run(renameRoomNow(room), QStringLiteral("room rename"));
}

// Takes the room by value: the coroutine outlives the call that started it, and a reference could
// dangle by the first wait.
QCoro::Task<> FloorSettingsState::renameRoomNow(QString room) {
  if (!context()->needManager()) co_return;
  SettingsAsks* asks = context()->asks();
  if (!asks) co_return;
  const QString title = QStringLiteral("Rename \"") + room + QLatin1Char('"');
  const auto answer = co_await scope_(asks->text(title, QString(), room));
  if (!answer || answer->trimmed().isEmpty()) co_return;
  const QString name = answer->trimmed();
  // The tables whose stored room is exactly this one, as they stand now.
  std::vector<QString> paths;
  // Collected before any request goes out, since a load during the waits could replace `tables_`
  // under the loop.
  for (const Json& t : tables_) {
    const Json* r = jr::field(t, "room");
    // A table without a room field is left alone, even when `room` is empty.
    if (r && jr::textOf(*r) == room) paths.push_back(pathOf(t));
  }
  QPointer<ManagerSession> manager = context()->s().manager;
  for (const QString& path : paths) {
    if (!manager) co_return;
    try {
      co_await scope_(manager->send(QStringLiteral("PATCH"), path, roomOnly(name)));
    } catch (const OwnerGone&) {
      throw;
    } catch (...) {
      context()->sayError(SettingsContext::failureText(std::current_exception()));
      co_return;
    }
  }
  co_await reread();
}

}  // namespace tavrin
