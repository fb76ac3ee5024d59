/*
 * Runs the load cycle and the writes of a console view, and turns their failures into text for the
 * screen. `load` starts `run`, which awaits the subclass's `fetch` and keeps its error in
 * `error_`; `fetchList` is the part of a fetch that fills records and rows. `write` sends through
 * `sendToApi` and reloads on success, so the rows come from a fresh answer.
 */
#include "roles/manager/manager_view.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "roles/manager/manager_rules.h"
#include "roles/manager/manager_session.h"

#include <utility>

namespace tavrin {

ManagerView::ManagerView(QObject* parent) : QObject(parent) {}
ManagerView::~ManagerView() = default;

QObject* ManagerView::sessionObject() const { return session_.data(); }

void ManagerView::setCurrency(const QString& code) {
  const QString next = code.trimmed().isEmpty() ? format::kFallbackCurrency : code.trimmed();
  if (next == currency_) return;
  currency_ = next;
  Q_EMIT currencyChanged();
  // What was read in the old currency is read again in the new one.
  if (ready_) load();
}

QString ManagerView::currencySymbol() const { return format::currencySymbol(currency_); }

void ManagerView::setSessionObject(QObject* session) {
  auto* s = qobject_cast<ManagerSession*>(session);
  if (s == session_) return;
  session_ = s;
  Q_EMIT sessionChanged();
}

void ManagerView::setSession(ManagerSession* session) { setSessionObject(session); }

ManagerSession& ManagerView::api() const {
  if (!session_) throw ManagerError(QStringLiteral("No manager session."));
  return *session_;
}

void ManagerView::componentComplete() {
  complete_ = true;
  load();
}

void ManagerView::load() {
  if (!session_) return;
  // Three calls during one pass still leave just one flag set, so a single further pass answers
  // them all.
  if (loading_) {
    again_ = true;
    return;
  }
  // Set before `changed`, so a handler that calls `load` only sets `again_` and no second `run`
  // starts beside this one.
  loading_ = true;
  Q_EMIT changed();
  run();
}

QCoro::Task<> ManagerView::run() {
  while (true) {
    // Cleared before the fetch, so that a call made while it waits survives to the check below.
    again_ = false;
    const Kept<void> fetched = co_await scope_(keepingFailure(fetch()));
    if (fetched.failed()) {
      error_ = ManagerSession::screenText(fetched.failure);
    } else {
      error_.clear();
      ready_ = true;
    }
    if (!again_ || !session_) break;
  }
  loading_ = false;
  QPointer<ManagerView> self(this);  // what the screen does on the signals may let the view go
  Q_EMIT changed();
  Q_EMIT loaded();
  if (self && !afterLoad_.isEmpty()) say(std::exchange(afterLoad_, QString()));
}

void ManagerView::loadThenSay(const QString& text) {
  afterLoad_ = text;
  load();
}

void ManagerView::failed(std::exception_ptr error) { Q_EMIT notice(ManagerSession::screenText(error), true); }

namespace {

struct ListRead {
  QList<Json> records;
  QVariantList rows;
};

}  // namespace

// `rowOf` may run on a worker, so it must not touch the view. It makes one row per record, so an
// index into `rows_` also fits `records_`; both are replaced only after the whole read has
// succeeded.
QCoro::Task<> ManagerListView::fetchList(QString path, RowOf rowOf, QString unreadable) {
  std::function<ListRead(const Json&)> read = [rowOf = std::move(rowOf)](const Json& answer) {
    ListRead out;
    out.records = manager_rules::objectsOf(answer);
    for (const Json& r : out.records) out.rows << rowOf(r);
    return out;
  };
  ListRead list = co_await scope_(api().getRead(std::move(path), std::move(read), std::move(unreadable)));
  records_ = std::move(list.records);
  rows_ = std::move(list.rows);
}

// `api()` runs inside the coroutine, so a missing session fails the task, where `keepingFailure`
// can hold it.
QCoro::Task<> ManagerView::sendToApi(QString method, QString path, Json body) {
  co_await api().send(method, path, body);
}

QCoro::Task<> ManagerListView::write(QString method, QString path, Json body, QString done, bool afterReload) {
  const Kept<void> sent = co_await scope_(keepingFailure(sendToApi(method, path, body)));
  if (sent.failed()) {
    failed(sent.failure);
    // A switch shows the list as it stands.
    Q_EMIT changed();
    co_return;
  }
  if (afterReload) {
    loadThenSay(done);
    co_return;
  }
  if (!done.isEmpty()) say(done);
  load();
}

}  // namespace tavrin
