#include "roles/manager/tables_editor_state.h"

#include "roles/manager/manager_rules.h"
#include "roles/manager/manager_session.h"

#include <QUrl>
#include <QVariantMap>

namespace tavrin {

namespace {

struct TableList {
  QList<Json> records;
  QVariantList rows;
};

// Seats only when they are a whole number.
std::optional<std::int64_t> seatsOf(const Json& t) {
  const Json* v = jr::field(t, "seats");
  if (!v || !v->is_number()) return std::nullopt;
  return jr::clampToInt64(v->get<double>());
}

QVariantMap rowOf(const Json& t) {
  const QString number = jr::textOr(t, {"number"});
  const QString name = jr::textOr(t, {"name"});
  const bool active = jr::unlessFalse(t, {"isActive"});
  QStringList detail;
  if (const auto seats = seatsOf(t)) detail << QString::number(*seats) + QStringLiteral(" seats");
  if (!active) detail << QStringLiteral("retired");
  return {{QStringLiteral("badge"), number},
          {QStringLiteral("title"), name.isEmpty() ? QStringLiteral("Table ") + number : name},
          {QStringLiteral("detail"), detail.join(QStringLiteral(" · "))},
          {QStringLiteral("active"), active}};
}

const QString kBase = QStringLiteral("/api/staff/table-defs");

QString tablePath(const Json& record) {
  return kBase + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(jr::textOr(record, {"_id"})));
}

}  // namespace

TablesEditorState::TablesEditorState(QObject* parent) : ManagerView(parent) {}

QCoro::Task<> TablesEditorState::fetch() {
  QPointer<TablesEditorState> self(this);
  std::function<TableList(const Json&)> read = [](const Json& answer) {
    TableList out;
    out.records = manager_rules::objectsOf(answer);
    for (const Json& t : out.records) out.rows << rowOf(t);
    return out;
  };
  TableList list = co_await api().getRead(kBase, std::move(read), QStringLiteral("The tables could not be read."));
  if (!self) co_return;
  records_ = std::move(list.records);
  rows_ = std::move(list.rows);
}

QVariantMap TablesEditorState::sheetOf(int index) const {
  const bool isNew = index < 0 || index >= records_.size();
  const Json record = isNew ? Json::object() : records_[index];
  const auto seats = seatsOf(record);
  return {{QStringLiteral("isNew"), isNew},
          {QStringLiteral("number"), jr::textOr(record, {"number"})},
          {QStringLiteral("name"), jr::textOr(record, {"name"})},
          {QStringLiteral("room"), jr::textOr(record, {"room"})},
          {QStringLiteral("seats"), seats ? QString::number(*seats) : QString()}};
}

QString TablesEditorState::deleteTitle(int index) const {
  const QString number = index >= 0 && index < records_.size() ? jr::textOr(records_[index], {"number"}) : QString();
  return QStringLiteral("Delete table ") + number + QLatin1Char('?');
}

void TablesEditorState::save(int index, const QString& number, const QString& name, const QString& room,
                             const QString& seats) {
  if (!session()) return;
  const Json body = manager_rules::tableBody(number, name, room, seats);
  if (index < 0 || index >= records_.size())
    runWrite(QStringLiteral("POST"), kBase, body, QStringLiteral("Table added"));
  else
    runWrite(QStringLiteral("PATCH"), tablePath(records_[index]), body, QStringLiteral("Table saved"));
}

void TablesEditorState::setActive(int index, bool active) {
  if (!session() || index < 0 || index >= records_.size()) return;
  Json body = Json::object();
  body["isActive"] = active;
  runWrite(QStringLiteral("PATCH"), tablePath(records_[index]), body, QString());
}

void TablesEditorState::remove(int index) {
  if (!session() || index < 0 || index >= records_.size()) return;
  runWrite(QStringLiteral("DELETE"), tablePath(records_[index]), Json::object(), QStringLiteral("Table deleted"));
}

QCoro::Task<> TablesEditorState::runWrite(QString method, QString path, Json body, QString done) {
  QPointer<TablesEditorState> self(this);
  std::exception_ptr error;
  try {
    co_await api().send(method, path, body);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  if (error) {
    failed(error);
    co_return;
  }
  // The message follows the reload.
  loadThenSay(done);
}

}  // namespace tavrin
