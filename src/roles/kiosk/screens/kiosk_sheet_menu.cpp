/*
 * Holds the menu's items and categories as QML gave them and digests them on demand. Each setter
 * stores its value, marks the digest stale and signals `changed`; `context()` and `shot()` call
 * `read()` first when it is stale. Setting both values before asking therefore costs one reading.
 */
#include "roles/kiosk/screens/kiosk_sheet_menu.h"

#include <QJSValue>
#include <QJsonDocument>

namespace tavrin {

namespace {

QVariant plain(const QVariant& v) {
  if (v.metaType() == QMetaType::fromType<QJSValue>()) return v.value<QJSValue>().toVariant();
  return v;
}

// Each map of a list from QML read by `read`; entries that are not maps, or not of the record's kinds, left out.
template <typename T, typename Read>
QList<T> listOf(const QVariant& value, Read read) {
  QList<T> out;
  const QJsonDocument doc = QJsonDocument::fromVariant(value);
  if (doc.isNull() || !doc.isArray()) return out;
  Json j;
  try {
    j = Json::parse(doc.toJson(QJsonDocument::Compact).toStdString());
  } catch (const std::exception&) {
    return out;
  }
  for (const Json& e : j) {
    if (!e.is_object()) continue;
    try {
      out.append(read(e));
    } catch (const std::exception&) {
    }
  }
  return out;
}

}  // namespace

KioskSheetMenu::KioskSheetMenu(QObject* parent) : QObject(parent) {}

void KioskSheetMenu::setItems(const QVariant& items) {
  items_ = plain(items);
  stale_ = true;
  Q_EMIT changed();
}

void KioskSheetMenu::setCategories(const QVariant& categories) {
  categories_ = plain(categories);
  stale_ = true;
  Q_EMIT changed();
}

const kiosk_screens::MenuContext& KioskSheetMenu::context() const {
  if (stale_) read();
  return context_;
}

// Fragments rank before menu order: with {"cola", "fries"} and fries earlier in the menu, the cola
// picture still wins. The names are lower-cased and the search minds case, so fragments must be
// lower case.
QString KioskSheetMenu::shot(const QStringList& fragments) const {
  if (stale_) read();
  for (const QString& fragment : fragments)
    for (const auto& [name, picture] : shots_)
      if (name.contains(fragment)) return picture;
  return {};
}

void KioskSheetMenu::read() const {
  // Lowered before the signal below, so a `readingsChanged` handler that asks for the digest gets
  // it without a second reading.
  stale_ = false;
  const QList<MenuItem> items = listOf<MenuItem>(items_, &MenuItem::fromJson);
  context_ = kiosk_screens::menuContext(items, listOf<Category>(categories_, &Category::fromJson));
  shots_.clear();
  for (const MenuItem& it : items)
    if (it.image && !it.image->isEmpty()) shots_.append({it.name.toLower(), *it.image});
  ++readings_;
  Q_EMIT const_cast<KioskSheetMenu*>(this)->readingsChanged();
}

}  // namespace tavrin
