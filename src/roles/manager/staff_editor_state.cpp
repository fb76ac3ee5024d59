#include "roles/manager/staff_editor_state.h"

#include "roles/manager/manager_rules.h"
#include "roles/manager/manager_session.h"

#include <QUrl>
#include <QVariantMap>

namespace tavrin {

namespace {

struct StaffList {
  QList<Json> records;
  QVariantList rows;
};

QVariantMap rowOf(const Json& s) {
  const QString first = jr::textOr(s, {"firstName"});
  const QString role = jr::textOr(s, {"role"});
  const bool active = jr::unlessFalse(s, {"isActive"});
  const QString email = jr::textOr(s, {"email"});
  QString roleKey = QStringLiteral("other");
  if (role == QLatin1String("manager") || role == QLatin1String("kitchen")) roleKey = role;
  return {{QStringLiteral("initial"), first.isEmpty() ? QStringLiteral("?") : first.left(1).toUpper()},
          {QStringLiteral("title"), (first + QLatin1Char(' ') + jr::textOr(s, {"lastName"})).trimmed()},
          {QStringLiteral("email"), active ? email : email + QStringLiteral(" · inactive")},
          {QStringLiteral("role"), role.toUpper()},
          {QStringLiteral("roleKey"), roleKey},
          {QStringLiteral("active"), active}};
}

QString staffPath(const Json& record) {
  return QStringLiteral("/api/admin/staff/") +
         QString::fromLatin1(QUrl::toPercentEncoding(jr::textOr(record, {"_id"})));
}

}  // namespace

StaffEditorState::StaffEditorState(QObject* parent) : ManagerView(parent) {}

QCoro::Task<> StaffEditorState::fetch() {
  QPointer<StaffEditorState> self(this);
  std::function<StaffList(const Json&)> read = [](const Json& answer) {
    StaffList out;
    out.records = manager_rules::objectsOf(answer);
    for (const Json& s : out.records) out.rows << rowOf(s);
    return out;
  };
  StaffList list = co_await api().getRead(QStringLiteral("/api/admin/staff"), std::move(read),
                                          QStringLiteral("The staff could not be read."));
  if (!self) co_return;
  records_ = std::move(list.records);
  rows_ = std::move(list.rows);
}

QVariantMap StaffEditorState::sheetOf(int index) const {
  const bool isNew = index < 0 || index >= records_.size();
  const Json record = isNew ? Json::object() : records_[index];
  return {{QStringLiteral("isNew"), isNew},
          {QStringLiteral("firstName"), jr::textOr(record, {"firstName"})},
          {QStringLiteral("lastName"), jr::textOr(record, {"lastName"})},
          {QStringLiteral("email"), jr::textOr(record, {"email"})},
          {QStringLiteral("role"), jr::textOr(record, {"role"}, QStringLiteral("staff"))}};
}

void StaffEditorState::save(int index, const QString& firstName, const QString& lastName, const QString& email,
                            const QString& password, const QString& role) {
  if (!session()) return;
  const bool isNew = index < 0 || index >= records_.size();
  const QString r = role.isEmpty() ? QStringLiteral("staff") : role;
  const Json body = manager_rules::staffBody(isNew, firstName, lastName, email, password, r);
  if (isNew)
    runWrite(QStringLiteral("POST"), QStringLiteral("/api/admin/staff"), body, QStringLiteral("Saved"));
  else
    runWrite(QStringLiteral("PUT"), staffPath(records_[index]), body, QStringLiteral("Saved"));
}

void StaffEditorState::setActive(int index, bool active) {
  if (!session() || index < 0 || index >= records_.size()) return;
  if (active) {
    Json body = Json::object();
    body["isActive"] = true;
    runWrite(QStringLiteral("PUT"), staffPath(records_[index]), body, QString());
  } else {
    runWrite(QStringLiteral("DELETE"), staffPath(records_[index]), Json::object(), QString());
  }
}

QCoro::Task<> StaffEditorState::runWrite(QString method, QString path, Json body, QString done) {
  QPointer<StaffEditorState> self(this);
  std::exception_ptr error;
  try {
    co_await api().send(method, path, body);
  } catch (...) {
    error = std::current_exception();
  }
  if (!self) co_return;
  if (error) {
    failed(error);
    // The switch shows the list as it stands.
    Q_EMIT changed();
    co_return;
  }
  if (!done.isEmpty()) say(done);
  load();
}

}  // namespace tavrin
