/*
 * Lists the shop's option groups for QML and edits them through separate copies. fetch replaces
 * groups_ with the server's answer, groups() turns those records into display maps, and edit hands
 * QML a GroupEditor that holds its own copy of one record. A save travels from the editor to
 * saveGroup, which builds the body or reports a refusal, and on to runSave, which sends the body
 * and then reloads the list. The editor closes once it has handed over its values and does not
 * wait for the request.
 */
#include "roles/manager/option_groups_state.h"

#include "core/platform/tasks.h"
#include "roles/manager/manager_session.h"

#include <QJSEngine>
#include <QUrl>

namespace tavrin {

// --- editor ----------------------------------------------------------------------------------------------------

GroupEditor::GroupEditor(OptionGroupsState& state, std::optional<Json> group) : QObject(&state), state_(&state) {
  if (!group) return;
  id_ = jr::textOr(*group, {"_id"});
  name_ = jr::textOr(*group, {"name"});
  pickOne_ = jr::textOr(*group, {"displayType"}, QStringLiteral("checkbox")) == QLatin1String("radio");
  rows_ = manager_rules::valueRowsOf(*group);
}

QVariantList GroupEditor::rows() const {
  QVariantList out;
  for (const auto& r : rows_)
    out << QVariantMap{{QStringLiteral("name"), r.name},
                       {QStringLiteral("priceText"), manager_rules::twoDecimals(r.price)}};
  return out;
}

// Stores the text without emitting rowsChanged, so bindings on rows are not read again while
// someone types. setRowPrice does the same; only adding or removing a row makes QML rebuild its
// fields.
void GroupEditor::setRowName(int index, const QString& name) {
  if (index >= 0 && index < rows_.size()) rows_[index].name = name;
}

void GroupEditor::setRowPrice(int index, const QString& text) {
  if (index >= 0 && index < rows_.size()) rows_[index].price = manager_rules::extraPrice(text);
}

void GroupEditor::removeRow(int index) {
  if (index < 0 || index >= rows_.size()) return;
  // Rows after this one move down by one, so indexes held before the call no longer fit.
  rows_.removeAt(index);
  Q_EMIT rowsChanged();
}

void GroupEditor::addRow() {
  rows_.append({QString(), 0});
  Q_EMIT rowsChanged();
}

// deleteLater leaves the object alive until the event loop gets to it, so closed_ blocks further
// saves and a second closed signal in the meantime. It is set before the signal so that a handler
// calling discard returns at once.
void GroupEditor::close() {
  if (closed_) return;
  closed_ = true;
  Q_EMIT closed();
  deleteLater();
}

QString GroupEditor::priceProblem(const QString& text, bool emptyAllowed) const {
  // state_ is a QPointer and reads as null once the state is gone; the currency then falls back to
  // GBP.
  return manager_rules::priceProblem(text, emptyAllowed, state_ ? state_->currency() : QStringLiteral("GBP"));
}

void GroupEditor::save() {
  if (closed_) return;
  if (state_) state_->saveGroup(id_, name_, pickOne_, rows_);
  close();
}

void GroupEditor::discard() { close(); }

// --- state -----------------------------------------------------------------------------------------------------

OptionGroupsState::OptionGroupsState(QObject* parent) : ManagerView(parent) {}

QVariantList OptionGroupsState::groups() const {
  QVariantList out;
  for (const Json& g : groups_) {
    QStringList labels;
    if (const Json* values = jr::field(g, "values"); values && values->is_array())
      for (const Json& v : *values) labels << manager_rules::valueLabel(v, currency());
    // A displayType other than "radio", or none at all, is shown as "multi", which matches the
    // "checkbox" default in the editor.
    const bool pickOne = jr::textOr(g, {"displayType"}) == QLatin1String("radio");
    out << QVariantMap{{QStringLiteral("id"), jr::textOr(g, {"_id"})},
                       {QStringLiteral("name"), jr::textOr(g, {"name"})},
                       {QStringLiteral("labels"), labels},
                       {QStringLiteral("kind"), pickOne ? QStringLiteral("pick one") : QStringLiteral("multi")}};
  }
  return out;
}

GroupEditor* OptionGroupsState::edit(int index) {
  std::optional<Json> group;
  // An index outside the list, such as -1, leaves the group empty and so opens an editor for a new
  // one.
  if (index >= 0 && index < groups_.size()) group = groups_[index];
  auto* editor = new GroupEditor(*this, std::move(group));
  // C++ decides the editor's lifetime, through close() or the parent state, so the JavaScript
  // garbage collector must not delete it.
  QJSEngine::setObjectOwnership(editor, QJSEngine::CppOwnership);
  return editor;
}

QCoro::Task<> OptionGroupsState::fetch() {
  std::function<QList<Json>(const Json&)> read = [](const Json& answer) { return manager_rules::objectsOf(answer); };
  const QString path = QStringLiteral("/api/admin/menu/options");
  const QString unreadable = QStringLiteral("The option groups could not be read.");
  QList<Json> groups = co_await scope_(api().getRead(path, std::move(read), unreadable));
  groups_ = std::move(groups);
}

void OptionGroupsState::saveGroup(const QString& id, const QString& name, bool pickOne,
                                  const QList<manager_rules::ValueRow>& rows) {
  auto body = manager_rules::groupBody(name, pickOne, rows);
  // groupBody returns either the refusal text or the finished body; a refusal is shown as a notice
  // and nothing is sent.
  if (const QString* refused = std::get_if<QString>(&body)) {
    Q_EMIT notice(*refused, true);
    return;
  }
  runSave(id, std::get<Json>(std::move(body)));
}

// Takes id and body by value because the coroutine goes on after saveGroup has returned and the
// editor that supplied them may be gone.
QCoro::Task<> OptionGroupsState::runSave(QString id, Json body) {
  const QString method = id.isEmpty() ? QStringLiteral("POST") : QStringLiteral("PUT");
  QString path = QStringLiteral("/api/admin/menu/options");
  // Encoding keeps the id a single path segment: "a/b" becomes "a%2Fb".
  if (!id.isEmpty()) path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(id));
  const Kept<void> saved = co_await scope_(keepingFailure(sendToApi(method, path, body)));
  // A failure arrives here as a value, and returning early keeps "Saved" from being shown and the
  // list from being reloaded.
  if (saved.failed()) {
    failed(saved.failure);
    co_return;
  }
  say(QStringLiteral("Saved"));
  load();
}

}  // namespace tavrin
