/*
 * Converts QVariant trees from QML into `Json` by recursion on the stored type. `jsonOfMaps` lets
 * just maps, hashes and lists through to `valueOf`, which converts each child the same way and
 * passes types it has no case for to `fromJsonValue`. That one hands arrays and objects back to
 * `valueOf` as lists and maps, so nested values follow the same number and null rules.
 */
#include "roles/kiosk/screens/menu_maps.h"

#include <QJSValue>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tavrin::kiosk_screens {
namespace {

QVariant plain(const QVariant& v) {
  if (v.metaType() == QMetaType::fromType<QJSValue>()) return v.value<QJSValue>().toVariant();
  return v;
}

Json number(double d) {
  if (!std::isfinite(d)) return Json();
  // Qt keeps a whole number that fits a 64-bit integer as that integer, and writes it so.
  if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
    return Json(static_cast<std::int64_t>(d));
  return Json(d);
}

Json fromJsonValue(const QJsonValue& v);

Json valueOf(const QVariant& given) {
  // Unwrapped at each level, since a script value may sit inside a map or list as well as at the
  // top.
  const QVariant v = plain(given);
  switch (v.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
      return Json();
    case QMetaType::Bool:
      return Json(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
      return Json(static_cast<std::int64_t>(v.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::UShort:
      return Json(static_cast<std::int64_t>(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
      return number(v.toDouble());
    case QMetaType::QString:
      return Json(v.toString().toStdString());
    case QMetaType::QVariantMap: {
      Json out = Json::object();
      const QVariantMap map = v.toMap();
      for (auto it = map.cbegin(); it != map.cend(); ++it) out[it.key().toStdString()] = valueOf(it.value());
      return out;
    }
    case QMetaType::QVariantHash: {
      // Keys in order, as a map has them.
      const QVariantHash hash = v.toHash();
      QStringList keys = hash.keys();
      std::sort(keys.begin(), keys.end());
      Json out = Json::object();
      for (const QString& key : keys) out[key.toStdString()] = valueOf(hash.value(key));
      return out;
    }
    case QMetaType::QVariantList: {
      Json out = Json::array();
      for (const QVariant& e : v.toList()) out.push_back(valueOf(e));
      return out;
    }
    case QMetaType::QStringList: {
      Json out = Json::array();
      for (const QString& s : v.toStringList()) out.push_back(s.toStdString());
      return out;
    }
    default:
      // Anything else as the JSON value Qt makes of it (an address or a date as text, and so on).
      return fromJsonValue(QJsonValue::fromVariant(v));
  }
}

Json fromJsonValue(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::Bool: return Json(v.toBool());
    case QJsonValue::Double: return number(v.toDouble());
    case QJsonValue::String: return Json(v.toString().toStdString());
    case QJsonValue::Array: return valueOf(v.toArray().toVariantList());
    case QJsonValue::Object: return valueOf(v.toObject().toVariantMap());
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
  }
  return Json();
}

}  // namespace

// A bare number or text gives null here although `valueOf` could convert it; inside a map or list
// the same value is kept.
Json jsonOfMaps(const QVariant& given) {
  const QVariant v = plain(given);
  const int type = v.metaType().id();
  if (type != QMetaType::QVariantMap && type != QMetaType::QVariantHash && type != QMetaType::QVariantList &&
      type != QMetaType::QStringList)
    return Json();
  return valueOf(v);
}

}  // namespace tavrin::kiosk_screens
