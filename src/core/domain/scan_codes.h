#pragma once
// What a scanned or typed text is: a loyalty card's member code or a partner pass.
//
// Both arrive as plain text from a barcode scanner, the camera or the keyboard, often with extra characters
// around them; the kiosk's scan sheets and the till's loyalty desk try both readers on every scan.

#include <QString>
#include <optional>

namespace tavrin {

// The one normal form of a loyalty code: "ZEVERIZIRAZ:" followed by the member code; none when the text is not one.
std::optional<QString> loyaltyScanOf(const QString& text);

struct PartnerScan {
  QString partner;              // the issuing organisation's key, lower case
  QString raw;                  // the scanned text, trimmed
  std::optional<QString> code;  // the pass's own 10-character code

  // "<Name> VIP (<percent>%)" for a known partner, else the key in capitals followed by " VIP Pass".
  QString label() const;
  // The discount percent of a known partner.
  std::optional<double> percent() const;
  // Where the pass is valid; empty for a key outside the partner table.
  QString location() const;

  // The host of the partner pages of the sister web product: the setting "partner.linkHost" (its stored value is
  // handed to `linkHostFrom`), or the built-in one.
  static constexpr const char* kLinkHostKey = "partner.linkHost";
  static inline const QString kDefaultLinkHost = QStringLiteral("partners.tavrin.app");
  static QString linkHostFrom(const std::optional<QString>& setting);
};

// A partner pass in its pass form or as a link to a partner page on `linkHost`; none otherwise.
std::optional<PartnerScan> partnerScanOf(const QString& text, const QString& linkHost);

}  // namespace tavrin
