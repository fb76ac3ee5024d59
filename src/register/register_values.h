#pragma once
// The small values the register's panels hand to its screens, as typed values (QML value types of Tavrin.Register):
// a person of a table, another table's tab, a parked ticket, a tile of the category browser, a shortcut slot, and
// the ticket's last line for the narrow layout's bar.

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

// A person at the table: "P2", "Person 2", and whether they have allergies.
struct PersonChip {
  Q_GADGET
  QML_VALUE_TYPE(personChip)
  Q_PROPERTY(int seat MEMBER seat)
  Q_PROPERTY(QString chip MEMBER chip)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(bool allergic MEMBER allergic)

 public:
  int seat = 0;
  QString chip;
  QString label;
  bool allergic = false;
  bool operator==(const PersonChip&) const = default;
};

// Another open table's tab a round can switch to: "Table 4" and what it owes.
struct OtherTab {
  Q_GADGET
  QML_VALUE_TYPE(otherTab)
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString amount MEMBER amount)

 public:
  QString id;
  QString label;
  QString amount;
  bool operator==(const OtherTab&) const = default;
};

// A parked ticket in the saved tickets' sheet.
struct HeldRow {
  Q_GADGET
  QML_VALUE_TYPE(heldRow)
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString subtitle MEMBER subtitle)
  Q_PROPERTY(bool eatIn MEMBER eatIn)
  Q_PROPERTY(bool allergic MEMBER allergic)

 public:
  QString id;
  QString title;
  QString subtitle;
  bool eatIn = false;
  bool allergic = false;
  bool operator==(const HeldRow&) const = default;
};

// A tile of the category browser: Favorites, a category of the group, or a product with a home tile.
struct CategoryTileEntry {
  Q_GADGET
  QML_VALUE_TYPE(categoryTile)
  Q_PROPERTY(QString kind MEMBER kind)  // "favorites", "category", "product"
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString image MEMBER image)
  Q_PROPERTY(QColor colour MEMBER colour)
  Q_PROPERTY(bool draggable MEMBER draggable)
  Q_PROPERTY(int index MEMBER index)  // among the categories, for moving; -1 for the others

 public:
  QString kind;
  QString id;
  QString label;
  QString image;
  QColor colour;
  bool draggable = false;
  int index = -1;
  bool operator==(const CategoryTileEntry&) const = default;
};

// A category in a shortcut slot of the wide layout.
struct ShortcutSlot {
  Q_GADGET
  QML_VALUE_TYPE(shortcutSlot)
  Q_PROPERTY(QString id MEMBER id)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(bool selected MEMBER selected)

 public:
  QString id;
  QString label;
  bool selected = false;
  bool operator==(const ShortcutSlot&) const = default;
};

// The ticket's last line, as the narrow layout's ticket bar shows it; `index` -1 on an empty ticket.
struct LastLine {
  Q_GADGET
  QML_VALUE_TYPE(lastLine)
  Q_PROPERTY(int index MEMBER index)
  Q_PROPERTY(QString qtyText MEMBER qtyText)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString total MEMBER total)
  Q_PROPERTY(QString options MEMBER options)
  Q_PROPERTY(bool single MEMBER single)

 public:
  int index = -1;
  QString qtyText;
  QString name;
  QString total;
  QString options;
  bool single = false;
  bool operator==(const LastLine&) const = default;
};

}  // namespace tavrin
