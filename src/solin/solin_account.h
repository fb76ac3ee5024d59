#pragma once
// The stand-alone shop's account as the stand-alone account service describes it, and the ids its card-terminal
// client sends to Dojo. The local shop backend reads the business name, kind, contact details and card provider
// from the account; the account client and the stand-alone session keep it in this form.

#include "core/domain/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavrin {

struct SolinAccount {
  QString id;
  QString businessName;
  // The kind of business chosen at registration ("cafe", "takeaway", "restaurant", "bar", ...).
  QString kind{};
  QString postcode{};
  QString email{};
  QString phone{};
  std::optional<bool> usesDojo{};
  // The shop's Dojo merchant id.
  std::optional<QString> dojoMid{};
  // "dojo", "zettle" or "other".
  std::optional<QString> cardProvider{};
  std::optional<QDateTime> createdAt{};

  // Reads an account object: "id" (else "_id"), the texts, "usesDojo" when a boolean, "dojoMid" trimmed (none
  // when empty), "cardProvider" when one of the three (else from "usesDojo"), "createdAt" when a readable time.
  // Values of another kind are read in their text form; never throws.
  static SolinAccount fromJson(const Json& m);
  // The fields in the order "id", "businessName", "kind", "postcode", "email", "phone", "usesDojo", "dojoMid",
  // "cardProvider", "createdAt" (ISO 8601 or null); `fromJson` reads it back.
  Json toJson() const;

  bool operator==(const SolinAccount&) const = default;
};

// The software-house id and the reseller id the shop's card-terminal client sends to Dojo.
struct DojoIds {
  QString softwareHouseId;
  QString resellerId;

  // Each of the two made text and trimmed, "" when absent; never throws.
  static DojoIds fromJson(const Json& m);
  // `fromJson` of the answer's "dojo" when that is an object, else none.
  static std::optional<DojoIds> fromAnswer(const Json& answer);
  Json toJson() const;

  bool operator==(const DojoIds&) const = default;
};

}  // namespace tavrin
