/*
 * Shows table definitions as list rows and sends changes to them to the API. fetch passes rowOf to
 * the inherited fetchList, and the kept records supply the sheet's starting values, the delete
 * question and the request paths. QML names a table by its place in the list: save treats an
 * unlisted index as a new table, while setActive and remove ignore it.
 */
#include "roles/manager/tables_editor_state.h"

#include "roles/manager/manager_rules.h"
#include "roles/manager/manager_session.h"

#include <QUrl>
#include <QVariantMap>

namespace tavrin {

namespace {

// Seats only when they are a whole number.
std::optional<std::int64_t> seatsOf(const Json& t) {
  const Json* v = jr::field(t, "seats");
  // A count stored as text, such as "4", is not a JSON number, so the row and the sheet show no
  // seats for it.
  if (!v || !v->is_number()) return std::nullopt;
  return jr::clampToInt64(v->get<double>());
}

// Table "7" with no name, 4 seats and isActive false gives the badge "7", the title "Table 7" and
// the detail "4 seats · retired". Parts that do not apply are left out before joining, so no stray
// separator appears.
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

// The collection's path serves both the list request and the POST of a new table; tablePath adds
// the encoded id to it for one record.
const QString kBase = QStringLiteral("/api/staff/table-defs");

QString tablePath(const Json& record) {
  return kBase + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(jr::textOr(record, {"_id"})));
}

}  // namespace

TablesEditorState::TablesEditorState(QObject* parent) : ManagerListView(parent) {}

QCoro::Task<> TablesEditorState::fetch() {
  const QString path = kBase;
  const RowOf row = rowOf;
  const QString unreadable = QStringLiteral("The tables could not be read.");
  co_await fetchList(path, row, unreadable);
}

QVariantMap TablesEditorState::sheetOf(int index) const {
  const bool isNew = !has(index);
  const Json record = isNew ? Json::object() : records()[index];
  const auto seats = seatsOf(record);
  // Missing seats give an empty field and not "0", so an unknown count stays distinct from a
  // stored zero.
  return {{QStringLiteral("isNew"), isNew},
          {QStringLiteral("number"), jr::textOr(record, {"number"})},
          {QStringLiteral("name"), jr::textOr(record, {"name"})},
          {QStringLiteral("room"), jr::textOr(record, {"room"})},
          {QStringLiteral("seats"), seats ? QString::number(*seats) : QString()}};
}

QString TablesEditorState::deleteTitle(int index) const {
  // For an index outside the list the number is empty and the title reads "Delete table ?".
  const QString number = has(index) ? jr::textOr(records()[index], {"number"}) : QString();
  return QStringLiteral("Delete table ") + number + QLatin1Char('?');
}

void TablesEditorState::save(int index, const QString& number, const QString& name, const QString& room,
                             const QString& seats) {
  if (!session()) return;
  const Json body = manager_rules::tableBody(number, name, room, seats);
  // An unlisted index means a new table, so the has check also guards the records() access in the
  // other branch.
  if (!has(index))
    write(QStringLiteral("POST"), kBase, body, QStringLiteral("Table added"), true);
  else
    write(QStringLiteral("PATCH"), tablePath(records()[index]), body, QStringLiteral("Table saved"), true);
}

void TablesEditorState::setActive(int index, bool active) {
  if (!session() || !has(index)) return;
  Json body = Json::object();
  // Retiring and restoring are the same PATCH with a different value, and the body holds this one
  // field alone.
  body["isActive"] = active;
  write(QStringLiteral("PATCH"), tablePath(records()[index]), body, QString(), true);
}

void TablesEditorState::remove(int index) {
  if (!session() || !has(index)) return;
  write(QStringLiteral("DELETE"), tablePath(records()[index]), Json::object(), QStringLiteral("Table deleted"), true);
}

}  // namespace tavrin
