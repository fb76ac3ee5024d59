// The till layout screen: the two slots, moving chips, saving through the manager API.
#include "roles/terminal/till_layout_state.h"

#include "core/platform/tasks.h"
#include "roles/manager/manager_session.h"
#include "services/menu_repo.h"

#include <QUrl>

namespace tavrin {

TillLayoutState::TillLayoutState(QObject* parent) : QObject(parent) {}
TillLayoutState::~TillLayoutState() = default;

QObject* TillLayoutState::menu() const { return menu_.data(); }

// An object that is not a `MenuRepo` is held as null. The old connection is dropped first, so a
// replaced menu no longer refreshes the lists.
void TillLayoutState::setMenu(QObject* menu) {
  menu_ = qobject_cast<MenuRepo*>(menu);
  if (menuConn_) disconnect(menuConn_);
  menuConn_ = {};
  // A new menu changes the names and the pool, not the two slots.
  if (menu_) menuConn_ = connect(menu_, &MenuRepo::changed, this, &TillLayoutState::listsChanged);
  Q_EMIT inputsChanged();
  // Before the component is complete this is left to `componentComplete`, so the slots are read
  // once the QML properties have been set.
  if (complete_) takeSlots();
}

QObject* TillLayoutState::manager() const { return manager_.data(); }

void TillLayoutState::setManager(QObject* manager) {
  manager_ = qobject_cast<ManagerSession*>(manager);
  Q_EMIT inputsChanged();
}

void TillLayoutState::componentComplete() {
  complete_ = true;
  takeSlots();
}

void TillLayoutState::takeSlots() {
  // The slots are read from the menu once. A later menu must not overwrite chips already moved,
  // while a missing menu leaves the flag unset so that the next one is tried.
  if (taken_ || !menu_) return;
  taken_ = true;
  held_ = {till_layout::in(menu_->categories(), QStringLiteral("top")),
           till_layout::in(menu_->categories(), QStringLiteral("side"))};
  Q_EMIT listsChanged();
}

// Keeps the order of the ids, which is the order on screen. An id the menu no longer has is
// skipped.
QVariantList TillLayoutState::chips(const QStringList& ids) const {
  QVariantList out;
  if (!menu_) return out;
  for (const QString& id : ids)
    for (const Category& c : menu_->categories())
      if (c.id == id) {
        out << QVariantMap{{QStringLiteral("id"), c.id}, {QStringLiteral("name"), c.name}};
        break;
      }
  return out;
}

QVariantList TillLayoutState::pool() const {
  QStringList ids;
  if (menu_)
    for (const Category& c : menu_->categories())
      if (!held_.top.contains(c.id) && !held_.side.contains(c.id)) ids << c.id;
  return chips(ids);
}

void TillLayoutState::place(const QString& id, const QString& slot) {
  const bool placed = slot == QLatin1String("top") || slot == QLatin1String("side");
  // Any other slot name is passed as no slot: "top" places the chip in the strip, while "pool"
  // takes it out of both.
  held_ = till_layout::place(held_, id, placed ? std::optional<QString>(slot) : std::nullopt);
  Q_EMIT listsChanged();
}

bool TillLayoutState::accepts(const QString& slot, const QString& id) const {
  if (slot == QLatin1String("top")) return till_layout::accepts(held_.top, id);
  if (slot == QLatin1String("side")) return till_layout::accepts(held_.side, id);
  return true;
}

void TillLayoutState::save() {
  if (saving_) return;
  runDetached(saveNow(), QPointer<DevLog>(), QStringLiteral("till"), QStringLiteral("saving the till layout"));
}

QCoro::Task<> TillLayoutState::saveNow() {
  // Checked again because this method is public and can be started without `save`.
  if (saving_) co_return;
  saving_ = true;
  error_.clear();
  Q_EMIT stateChanged();
  QString failure;
  try {
    if (!menu_) throw std::runtime_error("the menu is not loaded");
    if (!manager_) throw std::runtime_error("no manager is signed in");
    for (const till_layout::Change& change : till_layout::changes(menu_->categories(), held_)) {
      Json body = Json::object();
      // An unplaced category sends an explicit null, so the request still names the slot it is
      // clearing.
      body["posSlot"] = change.slot ? Json(jr::ss(*change.slot)) : Json(nullptr);
      body["posOrder"] = change.order;
      const QString path = QStringLiteral("/api/manage/menu/categories/") +
                           QString::fromLatin1(QUrl::toPercentEncoding(change.id));
      QPointer<ManagerSession> manager = manager_;
      co_await scope_(manager->send(QStringLiteral("PATCH"), path, std::move(body)));
      // Either object may have gone during the wait, and the code that follows uses both. Throwing
      // ends the loop with the remaining changes unsent; those already answered are not undone.
      if (!manager_ || !menu_) throw std::runtime_error("the till closed");
    }
    QPointer<MenuRepo> menu = menu_;
    co_await scope_(menu->load());
  } catch (const std::exception& e) {
    failure = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
  }
  // The flag and the error are both set before the signal, so a screen reading them sees the
  // finished state. `saved` comes last, and only when the menu was read again without failure.
  saving_ = false;
  error_ = failure;
  Q_EMIT stateChanged();
  if (failure.isEmpty()) Q_EMIT saved();
}

}  // namespace tavrin
