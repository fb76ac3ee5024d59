#pragma once
// The shop's own look and words: names, logo, colours, the kiosk's attract pictures and headlines, its allergen
// notice and the number of columns of the kiosk's option tiles.
//
// `Brand::current()` is the one brand that every screen and printout of the process reads. The device session
// replaces it when it applies branding text and sets it back to the default brand when the device is unpaired;
// screens watch `BrandNotifier` (QML: `CurrentBrand`) to redraw when it changes.

#include "core/json.h"

#include <QColor>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

struct Brand {
  static inline const QString kProductName = QStringLiteral("Tavrin");
  static constexpr QRgb kDefaultPrimary = 0xFFF97316;
  static constexpr QRgb kDefaultAccent = 0xFF1E293B;

  QString displayName = kProductName;
  std::optional<QString> receiptName;
  std::optional<QString> logoUrl;
  QRgb primaryColor = kDefaultPrimary;  // ARGB
  QRgb accentColor = kDefaultAccent;    // ARGB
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

  // The shop name for receipts and other printouts.
  QString onPaper() const;
  // The name that the logo element writes when there is no logo picture.
  static QString wordmark();

  // The brand in force; the default brand until the device session applies one.
  static const Brand& current();
  static void setCurrent(Brand brand);
  // The shop's name as the device session last learnt it; empty at start and after unpairing.
  static QString branchName();
  static void setBranchName(const QString& name);
};

// Change notifier over `Brand::current()` and `Brand::branchName()` for screens.
class BrandNotifier : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(CurrentBrand)
  QML_SINGLETON
  Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
  Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY changed)
  Q_PROPERTY(QString wordmark READ wordmark NOTIFY changed)
  Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY changed)
  Q_PROPERTY(QColor accentColor READ accentColor NOTIFY changed)

 public:
  static BrandNotifier& instance();
  static BrandNotifier* create(QQmlEngine*, QJSEngine*);

  QString displayName() const { return Brand::current().displayName; }
  QString logoUrl() const { return Brand::current().logoUrl.value_or(QString()); }
  QString wordmark() const { return Brand::wordmark(); }
  QColor primaryColor() const { return QColor::fromRgba(Brand::current().primaryColor); }
  QColor accentColor() const { return QColor::fromRgba(Brand::current().accentColor); }

  // Applies branding text as the device session does.
  Q_INVOKABLE void apply(const QString& brandingText);
  Q_INVOKABLE void setBranchName(const QString& name);

 Q_SIGNALS:
  void changed();

 private:
  BrandNotifier() = default;
  friend struct Brand;
};

}  // namespace tavrin
