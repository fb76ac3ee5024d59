/*
 * Shows staff accounts as list rows and sends edits of them to the staff API. fetch passes rowOf
 * to the inherited fetchList, and the kept records then feed the edit sheet and the request paths.
 * QML names an account by its place in the list; has(index) tells a listed account from a new one,
 * and records() is indexed only after that check.
 */
#include "roles/manager/staff_editor_state.h"

#include "roles/manager/manager_rules.h"
#include "roles/manager/manager_session.h"

#include <QUrl>
#include <QVariantMap>

namespace tavrin {

namespace {

// Builds one display row. A first name "ana" with no last name gives the initial "A" and the title
// "ana", since trimming drops the joining space; without a first name the initial is "?".
QVariantMap rowOf(const Json& s) {
  const QString first = jr::textOr(s, {"firstName"});
  const QString role = jr::textOr(s, {"role"});
  const bool active = jr::unlessFalse(s, {"isActive"});
  const QString email = jr::textOr(s, {"email"});
  QString roleKey = QStringLiteral("other");
  // The comparison is case-sensitive, and every role but these two, "staff" included, gets the key
  // "other". The role text in the row still shows the record's own value in capitals.
  if (role == QLatin1String("manager") || role == QLatin1String("kitchen")) roleKey = role;
  return {{QStringLiteral("initial"), first.isEmpty() ? QStringLiteral("?") : first.left(1).toUpper()},
          {QStringLiteral("title"), (first + QLatin1Char(' ') + jr::textOr(s, {"lastName"})).trimmed()},
          {QStringLiteral("email"), active ? email : email + QStringLiteral(" · inactive")},
          {QStringLiteral("role"), role.toUpper()},
          {QStringLiteral("roleKey"), roleKey},
          {QStringLiteral("active"), active}};
}

// Percent-encoding keeps an id that contains a slash within one path segment.
QString staffPath(const Json& record) {
  return QStringLiteral("/api/admin/staff/") +
         QString::fromLatin1(QUrl::toPercentEncoding(jr::textOr(record, {"_id"})));
}

}  // namespace

StaffEditorState::StaffEditorState(QObject* parent) : ManagerListView(parent) {}

QCoro::Task<> StaffEditorState::fetch() {
  const QString path = QStringLiteral("/api/admin/staff");
  const RowOf row = rowOf;
  const QString unreadable = QStringLiteral("The staff could not be read.");
  co_await fetchList(path, row, unreadable);
}

QVariantMap StaffEditorState::sheetOf(int index) const {
  const bool isNew = !has(index);
  // An empty object sends every lookup to its fallback, so a new account's sheet starts with the
  // role "staff".
  const Json record = isNew ? Json::object() : records()[index];
  return {{QStringLiteral("isNew"), isNew},
          {QStringLiteral("firstName"), jr::textOr(record, {"firstName"})},
          {QStringLiteral("lastName"), jr::textOr(record, {"lastName"})},
          {QStringLiteral("email"), jr::textOr(record, {"email"})},
          {QStringLiteral("role"), jr::textOr(record, {"role"}, QStringLiteral("staff"))}};
}

void StaffEditorState::save(int index, const QString& firstName, const QString& lastName, const QString& email,
                            const QString& password, const QString& role) {
  if (!session()) return;
  const bool isNew = !has(index);
  // An empty role becomes "staff" for new and existing accounts alike, the same default that
  // sheetOf uses.
  const QString r = role.isEmpty() ? QStringLiteral("staff") : role;
  const Json body = manager_rules::staffBody(isNew, firstName, lastName, email, password, r);
  if (isNew)
    write(QStringLiteral("POST"), QStringLiteral("/api/admin/staff"), body, QStringLiteral("Saved"), false);
  else
    write(QStringLiteral("PUT"), staffPath(records()[index]), body, QStringLiteral("Saved"), false);
}

void StaffEditorState::setActive(int index, bool active) {
  // Unlike save, this has no meaning for an index outside the list, so such a call sends nothing.
  if (!session() || !has(index)) return;
  if (active) {
    Json body = Json::object();
    body["isActive"] = true;
    write(QStringLiteral("PUT"), staffPath(records()[index]), body, QString(), false);
  } else {
    write(QStringLiteral("DELETE"), staffPath(records()[index]), Json::object(), QString(), false);
  }
}

}  // namespace tavrin
