#pragma once
// What the item sheet needs of the whole menu (`KioskSheetMenu`): the names of the meal-featured items and of the
// meal-drink categories' items, and the items' pictures by name. One of these lives as long as the sheets' opener,
// so the menu is read once per menu, on the first sheet opened after it came, rather than on every sheet opening:
//
//   KioskSheetMenu { id: sheetMenu; items: kiosk.items; categories: kiosk.categories }
//   ItemSheetState { menu: sheetMenu; item: … }

#include "core/domain/menu.h"
#include "roles/kiosk/screens/item_sheet.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <utility>

namespace tavrin {

class KioskSheetMenu : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant items READ items WRITE setItems NOTIFY changed)
  Q_PROPERTY(QVariant categories READ categories WRITE setCategories NOTIFY changed)
  // Counts the menu's readings (the digest is made when first asked after a change); for tests.
  Q_PROPERTY(int readings READ readings NOTIFY readingsChanged)

 public:
  explicit KioskSheetMenu(QObject* parent = nullptr);

  QVariant items() const { return items_; }
  void setItems(const QVariant& items);
  QVariant categories() const { return categories_; }
  void setCategories(const QVariant& categories);
  int readings() const { return readings_; }

  // The digest, read from the menu when it changed since last asked.
  const kiosk_screens::MenuContext& context() const;
  // The first item's picture whose lower-cased name contains one of `fragments`, in order; "" when none.
  QString shot(const QStringList& fragments) const;

 Q_SIGNALS:
  void changed();
  void readingsChanged();

 private:
  void read() const;

  QVariant items_;
  QVariant categories_;
  mutable bool stale_ = false;
  mutable int readings_ = 0;
  mutable kiosk_screens::MenuContext context_;
  // (lower-cased name, picture) of the items with a picture of their own, menu order.
  mutable QList<std::pair<QString, QString>> shots_;
};

}  // namespace tavrin
