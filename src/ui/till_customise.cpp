/*
 * Decides which till parts are shown and in what order, and applies the edits made in customise
 * mode. Screens ask for the arranged ids and record what they laid out; moves of the selected part
 * work on that record, so a row must be recorded before its parts can be moved that way. Hiding,
 * reordering and resetting notify first and then write to preferences, while selecting and
 * entering or leaving customise mode only notify.
 */
#include "ui/till_customise.h"

#include "core/platform/preferences.h"
#include "ui/order_rules.h"
#include "ui/qml_services.h"
#include "ui/shared_elements.h"

#include <QQmlEngine>
#include <algorithm>

namespace tavrin {

TillCustomise::TillCustomise(Preferences* prefs, QObject* parent) : QObject(parent), prefs_(prefs) { load(); }

TillCustomise* TillCustomise::create(QQmlEngine* engine, QJSEngine*) {
  return qml_services::forQml(qml_services::elementsOf(*engine).tillCustomise(), engine);
}

QStringList TillCustomise::arrange(const QString& slot, const QStringList& ids) const {
  return order_rules::arrange(order_.value(slot), ids);
}

QStringList TillCustomise::place(const QString& slot, const QStringList& ids) const {
  QStringList out;
  // Hidden ids stay in the list while editing, so that they can be selected and shown again.
  for (const QString& id : arrange(slot, ids))
    if (editing_ || !hidden_.contains(id)) out << id;
  return out;
}

void TillCustomise::slot(const QString& slot, const QStringList& ids) {
  // Recording what is on screen is not a change anybody redraws for, except the bar's move keys.
  const bool same = shown_.value(slot) == ids && !vertical_.contains(slot);
  shown_.insert(slot, ids);
  vertical_.remove(slot);
  // Bindings re-run on each notification and may record the same row again; the second time the
  // ids match, which ends the cycle.
  if (!same && selectedSlot_ == slot) notify();
}

QStringList TillCustomise::lay(const QStringList& ids) {
  const QStringList placed = place(QStringLiteral("header"), ids);
  // The placed list is recorded, not the one passed in, so positions count only the keys on
  // screen.
  slot(QStringLiteral("header"), placed);
  return placed;
}

void TillCustomise::remember(const QStringList& ids) {
  const QString tabs = QStringLiteral("tabs");
  // The mirror of the row case: the rail is unchanged only if it was already marked vertical.
  const bool same = shown_.value(tabs) == ids && vertical_.contains(tabs);
  shown_.insert(tabs, ids);
  vertical_.insert(tabs);
  if (!same && selectedSlot_ == tabs) notify();
}

int TillCustomise::selectedIndex() const {
  if (!selectedSlot_ || !selectedId_) return -1;
  // An id that the slot did not lay out also gives -1, which turns off both move keys.
  return int(shown_.value(*selectedSlot_).indexOf(*selectedId_));
}

bool TillCustomise::canMoveOn() const {
  const int i = selectedIndex();
  // With three ids on screen, index 1 can still move on and index 2 cannot.
  return i >= 0 && selectedSlot_ && i < shown_.value(*selectedSlot_).size() - 1;
}

QStringList TillCustomise::hidden() const {
  QStringList out(hidden_.begin(), hidden_.end());
  // A QSet has no fixed order; sorting gives the same stored list for the same choices.
  std::sort(out.begin(), out.end());
  return out;
}

void TillCustomise::load() {
  if (loaded_) return;
  loaded_ = true;  // before reading, so that a failure is not retried
  if (prefs_) {
    if (auto list = prefs_->getStringList(kHiddenKey)) hidden_ = QSet<QString>(list->begin(), list->end());
    order_.clear();
    if (auto text = prefs_->getString(kOrderKey); text && !text->isEmpty()) {
      const QByteArray utf8 = text->toUtf8();
      const auto parsed = jr::parse(std::string_view(utf8.constData(), size_t(utf8.size())));
      // Text that does not parse, or is not an object, leaves every row in its default order.
      // Inside an object, only the entries that are not arrays are skipped.
      if (parsed && parsed->is_object()) {
        for (const auto& [name, value] : parsed->items()) {
          if (!value.is_array()) continue;
          QStringList ids;
          for (const Json& e : value) ids << jr::textOf(e);
          order_.insert(QString::fromStdString(name), ids);
        }
      }
    }
  }
  notify();
}

void TillCustomise::start() {
  editing_ = true;
  notify();
}

void TillCustomise::finish() {
  editing_ = false;
  selectedId_.reset();
  selectedSlot_.reset();
  selectedLabel_.clear();
  notify();
}

void TillCustomise::select(const QString& id, const QString& label, const QString& slot, bool canHide) {
  selectedId_ = id;
  selectedLabel_ = label;
  // Without a slot the part has no index and cannot be moved, but it still counts as selected.
  selectedSlot_ = slot.isEmpty() ? std::nullopt : std::optional<QString>(slot);
  canHide_ = canHide;
  notify();
}

void TillCustomise::toggle(const QString& id) {
  // remove returns false when the id was not hidden, and only then is it added.
  if (!hidden_.remove(id)) hidden_.insert(id);
  notify();
  save();
}

void TillCustomise::moveSelected(int delta) {
  if (!selectedSlot_ || !selectedId_) return;
  move(*selectedSlot_, shown_.value(*selectedSlot_), *selectedId_, delta);
}

void TillCustomise::move(const QString& slot, const QStringList& ids, const QString& id, int delta) {
  const int a = int(ids.indexOf(id));
  if (a < 0) return;
  // The sum is made in 64 bits so that a large delta cannot overflow. From index 1, a delta of -2
  // gives -1 and the move is dropped.
  const qint64 to = qint64(a) + delta;
  if (to < 0 || to >= ids.size()) return;
  reorder(slot, ids, a, int(to));
}

void TillCustomise::reorder(const QString& slot, const QStringList& ids, int from, int to) {
  // The rules return the order to keep and the order on screen separately; no result means nothing
  // is changed or written.
  const auto result = order_rules::reorder(order_.value(slot), ids, from, to);
  if (!result) return;
  order_.insert(slot, result->saved);
  // The row shows the new order at once, so the move keys follow the selected part.
  if (shown_.contains(slot)) shown_.insert(slot, result->onScreen);
  notify();
  save();
}

void TillCustomise::reset() {
  // Customise mode stays as it was, and so do the recorded rows until the screens lay out again.
  hidden_.clear();
  order_.clear();
  selectedId_.reset();
  selectedSlot_.reset();
  selectedLabel_.clear();
  notify();
  save();
}

void TillCustomise::notify() {
  ++revision_;
  Q_EMIT changed();
}

void TillCustomise::save() {
  if (!prefs_) return;
  prefs_->setStringList(kHiddenKey, hidden());
  // With no saved order the key is removed, and the next load then starts with an empty order.
  // Otherwise each slot name maps to an array of ids, such as {"header":["a","b"]}, the shape that
  // load reads.
  if (order_.isEmpty()) {
    prefs_->remove(kOrderKey);
  } else {
    Json o = Json::object();
    for (auto it = order_.cbegin(); it != order_.cend(); ++it) {
      Json list = Json::array();
      for (const QString& id : it.value()) list.push_back(id.toStdString());
      o[it.key().toStdString()] = std::move(list);
    }
    prefs_->setString(kOrderKey, QString::fromStdString(o.dump()));
  }
}

}  // namespace tavrin
