/*
 * Turns the server's device records into list rows and edits one device's settings through a sheet
 * object. The list state hands a row mapper to its fetch and counts the finished rows for its
 * summary; the sheet starts from one fetched record and keeps its own copy of the settings until
 * they are sent together. A successful save closes the sheet and then reloads the list, while a
 * failed one leaves the sheet open and reports through the list state's notice signal.
 */
#include "roles/manager/devices_editor_state.h"

#include "core/domain/format.h"
#include "core/platform/clock.h"
#include "core/platform/tasks.h"
#include "roles/manager/manager_rules.h"
#include "roles/manager/manager_session.h"

#include <QJSEngine>
#include <QUrl>
#include <QVariantMap>

namespace tavrin {

namespace {

QString iconOf(const QString& role) {
  if (role == QLatin1String("pos")) return QStringLiteral("till");
  if (role == QLatin1String("kitchen")) return QStringLiteral("kitchen");
  if (role == QLatin1String("waiter") || role == QLatin1String("mobile-till")) return QStringLiteral("phone");
  if (role == QLatin1String("kiosk")) return QStringLiteral("kiosk");
  if (role == QLatin1String("status-board")) return QStringLiteral("screen");
  return QStringLiteral("device");
}

// Being online takes precedence over the stored status in both "status" and "dot". Offline,
// "status" keeps the stored text and "dot" narrows it to two values: a stored "paired" gives
// status "paired" and dot "other".
QVariantMap rowOf(const Json& d, const QDateTime& now, const QString& branch) {
  const bool online = manager_rules::online(d, now);
  const QString role = jr::textOr(d, {"role"});
  // The parts are joined in this order, so a kitchen device at station "grill" that is the branch
  // master reads "kitchen · grill · master".
  QStringList detail{role};
  const QString station = jr::textOr(d, {"station"});
  if (!station.isEmpty()) detail << station;
  if (jr::trueOnly(d, {"isBranchMaster"})) detail << QStringLiteral("master");
  const QString status = jr::textOr(d, {"status"});
  const std::optional<QDateTime> seen = jr::time(d, {"lastSeenAt"});
  return {{QStringLiteral("icon"), iconOf(role)},
          {QStringLiteral("name"), format::shortDeviceName(jr::textOr(d, {"name"}), branch)},
          {QStringLiteral("detail"), detail.join(QStringLiteral(" · "))},
          {QStringLiteral("online"), online},
          {QStringLiteral("status"), online ? QStringLiteral("online") : status},
          {QStringLiteral("dot"), online ? QStringLiteral("online")
                                         : (status == QLatin1String("revoked") ? QStringLiteral("revoked")
                                                                               : QStringLiteral("other"))},
          {QStringLiteral("seen"), seen ? QStringLiteral("seen ") + format::hhmm(*seen) : QString()}};
}

}  // namespace

// --- editor ----------------------------------------------------------------------------------------------------

DeviceEditor::DeviceEditor(DevicesEditorState& state, const Json& device, const QString& heading)
    : QObject(&state), state_(&state), heading_(heading) {
  id_ = jr::textOr(device, {"_id"});
  role_ = jr::textOr(device, {"role"});
  // Without a "tabs" array the list stays empty; what an empty list means for the ticks is left to
  // manager_rules::tabTicked.
  if (const Json* tabs = jr::field(device, "tabs"); tabs && tabs->is_array())
    for (const Json& t : *tabs) tabs_ << jr::textOf(t);
  hasDrawer_ = jr::unlessFalse(device, {"hasDrawer"});
  ordersView_ = jr::textOr(device, {"ordersView"}, QStringLiteral("lanes"));
  orientation_ = jr::textOr(device, {"orientation"}, QStringLiteral("portrait"));
}

// Built from the fixed names rather than from tabs_, so the order does not depend on the record. A
// stored name outside kTabNames gets no entry here, yet body() still sends it while it is in
// tabs_.
QVariantList DeviceEditor::tabs() const {
  QVariantList out;
  for (const QString& name : manager_rules::kTabNames)
    out << QVariantMap{{QStringLiteral("name"), name},
                       {QStringLiteral("ticked"), manager_rules::tabTicked(tabs_, name)}};
  return out;
}

void DeviceEditor::setLanes(bool on) {
  // A stored value other than these two makes lanes() false and goes back to the server unchanged
  // until this setter replaces it.
  ordersView_ = on ? QStringLiteral("lanes") : QStringLiteral("list");
  Q_EMIT changed();
}

void DeviceEditor::toggleTab(const QString& name) {
  tabs_ = manager_rules::toggleTab(tabs_, name);
  Q_EMIT changed();
}

Json DeviceEditor::body() const {
  Json body = Json::object();
  Json tabs = Json::array();
  for (const QString& t : tabs_) tabs.push_back(jr::ss(t));
  body["tabs"] = std::move(tabs);
  body["hasDrawer"] = hasDrawer_;
  body["ordersView"] = jr::ss(ordersView_);
  body["orientation"] = jr::ss(orientation_);
  return body;
}

void DeviceEditor::save() {
  if (saving_ || closed_ || !state_) return;
  // Raised before the signal and the request, so a second save() from a changed() handler returns
  // at once instead of sending again.
  saving_ = true;
  Q_EMIT changed();
  runSave();
}

QCoro::Task<> DeviceEditor::sendSettings(QPointer<DevicesEditorState> state) {
  // Thrown inside the coroutine, so runSave() receives it as a failed outcome like a refused
  // request.
  if (!state) throw ManagerError(QStringLiteral("No manager session."));
  const QString method = QStringLiteral("PATCH");
  // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb".
  const QString path = QStringLiteral("/api/admin/devices/") + QString::fromLatin1(QUrl::toPercentEncoding(id_));
  // Taken once before the wait, so edits made while the request runs are not part of it. As a
  // named local it lives in the coroutine until the send has finished.
  const Json settings = body();
  co_await state->api().send(method, path, settings);
}

QCoro::Task<> DeviceEditor::runSave() {
  QPointer<DevicesEditorState> state = state_;
  const Kept<void> saved = co_await scope_(keepingFailure(sendSettings(state)));
  // A sheet that has gone takes no answer.
  if (closed_) co_return;
  // Dropping saving_ lets the user try again from the same sheet. After a success it stays raised,
  // so a sheet that is closing cannot send a second time.
  if (saved.failed()) {
    saving_ = false;
    Q_EMIT changed();
    if (state) Q_EMIT state->notice(ManagerSession::screenText(saved.failure), true);
    co_return;
  }
  close();
  // Still valid after close(), because deleteLater() leaves the object alive until control is back
  // in the event loop.
  if (state) state->load();
}

void DeviceEditor::cancel() { close(); }

void DeviceEditor::close() {
  if (closed_) return;
  // Set before the signal, so a handler that calls cancel() again returns early and closed() is
  // emitted once. It also tells a save still waiting to drop its answer.
  closed_ = true;
  Q_EMIT closed();
  deleteLater();
}

// --- state -----------------------------------------------------------------------------------------------------

DevicesEditorState::DevicesEditorState(QObject* parent) : ManagerListView(parent) {}

QCoro::Task<> DevicesEditorState::fetch() {
  // Read once before the request, so the rows are judged against the same moment. The mapper below
  // holds copies of it and of the branch name.
  const QDateTime now = api().clock().now();
  const QString branch = api().tenantName();
  const QString path = QStringLiteral("/api/admin/devices");
  const RowOf row = [now, branch](const Json& d) { return rowOf(d, now, branch); };
  const QString unreadable = QStringLiteral("The devices could not be read.");
  co_await scope_(fetchList(path, row, unreadable));
  int online = 0;
  // Counts the flag the rows themselves carry, so the summary agrees with the list: three rows
  // with one online give "1 of 3 online".
  for (const QVariant& row : rows()) online += row.toMap().value(QStringLiteral("online")).toBool() ? 1 : 0;
  summary_ = QStringLiteral("%1 of %2 online").arg(online).arg(rows().size());
}

DeviceEditor* DevicesEditorState::edit(int index) {
  if (!has(index)) return nullptr;
  const Json& device = records()[index];
  // The id is the last part of the PATCH path; without it a save would address no device.
  if (jr::textOr(device, {"_id"}).isEmpty()) return nullptr;
  const QString heading = rows().value(index).toMap().value(QStringLiteral("name")).toString();
  auto* editor = new DeviceEditor(*this, device, heading);
  // Keeps the QML garbage collector from deleting the sheet. It goes through deleteLater() in
  // close(), or with the list state, which is its parent.
  QJSEngine::setObjectOwnership(editor, QJSEngine::CppOwnership);
  return editor;
}

}  // namespace tavrin
