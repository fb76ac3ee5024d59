#pragma once
// The menu's maps as QML hands them over (QVariant maps and lists, or script values) read as the menu's JSON
// directly, without writing them out as text and parsing that again: the same JSON as that round trip gives
// (objects with their keys in order, whole numbers as integers, a number that is no number as null).

#include "core/domain/json.h"

#include <QVariant>

namespace tavrin::kiosk_screens {

// A map or a list as JSON; null for anything else.
Json jsonOfMaps(const QVariant& value);

}  // namespace tavrin::kiosk_screens
