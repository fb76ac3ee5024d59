/*
 * Converts the account and the Dojo ids between JSON and plain values. Reading is lenient: a
 * missing or unusable field leaves its member empty, so callers that need an account must check
 * for the object first. Writing puts null for each optional that holds nothing.
 */
#include "solin/solin_account.h"

namespace tavrin {

namespace {

QString textAt(const Json& m, std::string_view key) {
  const Json* v = jr::field(m, key);
  return v ? jr::textOf(*v) : QString();
}

// Converted to UTC first, so 10:00 at +01:00 is written as 09:00:00.000Z.
QString createdAtText(const QDateTime& t) { return t.toUTC().toString(Qt::ISODateWithMs); }

}  // namespace

SolinAccount SolinAccount::fromJson(const Json& m) {
  SolinAccount a;
  if (!m.is_object()) return a;
  if (const Json* id = jr::first(m, {"id", "_id"})) a.id = jr::textOf(*id);
  a.businessName = textAt(m, "businessName");
  a.kind = textAt(m, "kind");
  a.postcode = textAt(m, "postcode");
  a.email = textAt(m, "email");
  a.phone = textAt(m, "phone");
  // Only a real boolean counts; the text "true" leaves the member unset, which is different from
  // false.
  if (const Json* v = jr::field(m, "usesDojo"); v && v->is_boolean()) a.usesDojo = v->get<bool>();
  if (const QString mid = textAt(m, "dojoMid").trimmed(); !mid.isEmpty()) a.dojoMid = mid;
  const QString provider = textAt(m, "cardProvider");
  // Must come after `usesDojo` is read, as that is the fallback. A provider "cash" with `usesDojo`
  // true becomes "dojo", with false "other", and without `usesDojo` the member stays unset.
  if (provider == QLatin1String("dojo") || provider == QLatin1String("zettle") || provider == QLatin1String("other"))
    a.cardProvider = provider;
  else if (a.usesDojo)
    a.cardProvider = *a.usesDojo ? QStringLiteral("dojo") : QStringLiteral("other");
  // Only a time `toJson` can write back: past the year 9999 in UTC it would write a text nothing reads.
  if (const Json* v = jr::field(m, "createdAt"))
    if (auto t = jr::parseTime(jr::textOf(*v)); t && jr::parseTime(createdAtText(*t)) == t) a.createdAt = *t;
  return a;
}

Json SolinAccount::toJson() const {
  Json j = Json::object();
  j["id"] = id.toStdString();
  j["businessName"] = businessName.toStdString();
  j["kind"] = kind.toStdString();
  j["postcode"] = postcode.toStdString();
  j["email"] = email.toStdString();
  j["phone"] = phone.toStdString();
  j["usesDojo"] = usesDojo ? Json(*usesDojo) : Json(nullptr);
  j["dojoMid"] = dojoMid ? Json(dojoMid->toStdString()) : Json(nullptr);
  j["cardProvider"] = cardProvider ? Json(cardProvider->toStdString()) : Json(nullptr);
  j["createdAt"] = createdAt ? Json(createdAtText(*createdAt).toStdString()) : Json(nullptr);
  return j;
}

}  // namespace tavrin

namespace tavrin {

DojoIds DojoIds::fromJson(const Json& m) {
  DojoIds ids;
  if (!m.is_object()) return ids;
  ids.softwareHouseId = textAt(m, "softwareHouseId").trimmed();
  ids.resellerId = textAt(m, "resellerId").trimmed();
  return ids;
}

// Keeps "not mentioned" apart from "empty": an answer without "dojo" gives none, while `{"dojo":
// {}}` gives ids with two empty texts.
std::optional<DojoIds> DojoIds::fromAnswer(const Json& answer) {
  const Json* dojo = answer.is_object() ? jr::field(answer, "dojo") : nullptr;
  if (!dojo || !dojo->is_object()) return std::nullopt;
  return fromJson(*dojo);
}

Json DojoIds::toJson() const {
  Json j = Json::object();
  j["softwareHouseId"] = softwareHouseId.toStdString();
  j["resellerId"] = resellerId.toStdString();
  return j;
}

}  // namespace tavrin
