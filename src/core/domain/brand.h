#pragma once
// The shop's own look and words: names, logo, colours, the kiosk's attract pictures and headlines, its allergen
// notice and the number of columns of the kiosk's option tiles.
//
// `BrandState` holds the brand in force, which every screen and printout reads. The device session replaces it
// when it applies branding text and sets it back to the default brand when the device is unpaired; screens watch
// it (QML: `CurrentBrand`) to redraw when it changes.

#include "core/domain/json.h"

#include <QObject>
#include <cstdint>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrin {

struct Brand {
  static inline const QString kProductName = QStringLiteral("Tavrin");
  static constexpr std::uint32_t kDefaultPrimary = 0xFFF97316;
  static constexpr std::uint32_t kDefaultAccent = 0xFF1E293B;

  QString displayName = kProductName;
  std::optional<QString> receiptName;
  std::optional<QString> logoUrl;
  std::uint32_t primaryColor = kDefaultPrimary;  // ARGB
  std::uint32_t accentColor = kDefaultAccent;    // ARGB
  std::optional<QString> heroImage;
  QStringList heroImages;
  std::optional<QString> eatInImage;
  std::optional<QString> takeawayImage;
  bool hideAttractHeader = false;
  QString headline1 = QStringLiteral("ORDER HERE");
  QString headline2 = QStringLiteral("FRESH & FAST");
  QString tagline = QStringLiteral("Tap to start your order");
  QString allergenText = QStringLiteral(
      "We prepare our food in kitchens where allergens are present and shared equipment is used. Although we "
      "handle your meal with care, we cannot ensure it is allergen free. Please ask a member of staff for allergen "
      "information.");
  int kioskOptionColumns = 0;  // 0: the kiosk chooses; otherwise 2 to 6

  // Branding JSON text; empty text, malformed JSON, a value that is not a map or a failed read give the default.
  static Brand fromJsonString(const QString& text);
  // A decoded branding map; never fails (a value of the wrong kind counts as absent).
  static Brand fromJson(const Json& m);

  // The shop name for receipts and other printouts, given the shop's name as the device session knows it.
  QString onPaper(const QString& branchName) const;
  // The name that the logo element writes when there is no logo picture.
  QString wordmark(const QString& branchName) const;
};

// The brand in force (the default brand until the device session applies one) and the shop's name as the device
// session last learnt it (empty at start and after unpairing).
class BrandState : public QObject {
  Q_OBJECT

 public:
  explicit BrandState(QObject* parent = nullptr);

  const Brand& brand() const { return brand_; }
  void setBrand(Brand brand);
  const QString& branchName() const { return branchName_; }
  void setBranchName(const QString& name);

  QString onPaper() const { return brand_.onPaper(branchName_); }
  QString wordmark() const { return brand_.wordmark(branchName_); }

 Q_SIGNALS:
  void changed();

 private:
  Brand brand_;
  QString branchName_;
};

}  // namespace tavrin
