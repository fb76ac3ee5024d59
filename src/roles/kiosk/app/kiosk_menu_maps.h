#pragma once
// The kiosk's menu records as the screens read them: each item and category as the map the menu's own reader
// (`MenuItem::fromJson`, `Category::fromJson`) gives the same record back from, so that what a screen hands back
// (`kiosk.add(item, …)`) names the item the kiosk offered. And the screens' answers read back: the options an item
// sheet chose, the dine mode's name.

#include "core/domain/json.h"
#include "core/domain/menu.h"
#include "roles/kiosk/rules/basket.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace tavrin::kiosk {

// A JSON value as a QML value (maps, lists, texts, numbers, bools; null as an empty QVariant).
QVariant variantOf(const Json& value);

QVariantMap itemMap(const MenuItem& item);
QVariantMap categoryMap(const Category& category);

// A value from QML as a plain QVariant (a script value's map or list unwrapped).
QVariant plainValue(const QVariant& value);

// The chosen options of an item sheet, [{optionName, value, price, none}]; an entry that is not a map, or has no
// option name, is left out. A price that is not a finite number counts as 0.
QList<SelectedOption> chosenOptionsOf(const QVariant& list);

// "eatIn" or "takeaway", as the screens write it.
QString dineModeName(DineMode mode);

}  // namespace tavrin::kiosk
