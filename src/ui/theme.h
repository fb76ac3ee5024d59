#pragma once
// The small shared pieces every role's screens use: the two brand colours (`AppColors`), the themes of the till
// and kiosk roles (`AppTheme`, whose colours are named entries of `AppPalette`), the width rule for dialogs, menu picture addresses (`Pictures`) and a safe way
// back for a page that may be the last one of its navigator (`Nav`).

#include "ui/app_palette.h"

#include <QColor>
#include <QObject>
#include <QQuickItem>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;


namespace tavrin {

class BrandState;
class SharedElements;

// The primary and accent colours of the moment: their own defaults until the device session applies a brand, then
// the brand's.
class AppColors : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QColor primary READ primary NOTIFY changed)
  Q_PROPERTY(QColor accent READ accent NOTIFY changed)

 public:
  static constexpr std::uint32_t kDefaultPrimary = palette::brandPrimary;
  static constexpr std::uint32_t kDefaultAccent = palette::brandAccent;

  explicit AppColors(BrandState& brand, QObject* parent = nullptr);
  static AppColors* create(QQmlEngine* engine, QJSEngine*);

  std::uint32_t primaryArgb() const { return primary_; }
  std::uint32_t accentArgb() const { return accent_; }
  QColor primary() const { return QColor::fromRgba(primary_); }
  QColor accent() const { return QColor::fromRgba(accent_); }

 Q_SIGNALS:
  void changed();

 private:
  QPointer<BrandState> brand_;
  std::uint32_t primary_ = kDefaultPrimary;
  std::uint32_t accent_ = kDefaultAccent;
};

// The measures of the till ("terminal") and kiosk themes; colours come from `AppColors` at the time of drawing.
// Beside them, the dark look every screen is drawn in (its colours, the 48 px touch target, the 16 px action text,
// the dim behind dialogs) and the contrast rules the application's own controls use to keep text readable on any
// brand colour.
class AppTheme : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QColor darkBackground READ darkBackground CONSTANT)
  Q_PROPERTY(QColor darkSurface READ darkSurface CONSTANT)
  Q_PROPERTY(QColor darkField READ darkField CONSTANT)
  Q_PROPERTY(QColor darkControl READ darkControl CONSTANT)
  Q_PROPERTY(QColor darkLine READ darkLine CONSTANT)
  Q_PROPERTY(QColor darkText READ darkText CONSTANT)
  Q_PROPERTY(QColor darkTextMuted READ darkTextMuted CONSTANT)
  Q_PROPERTY(QColor errorText READ errorText CONSTANT)
  Q_PROPERTY(QColor danger READ danger CONSTANT)
  Q_PROPERTY(QColor success READ success CONSTANT)
  Q_PROPERTY(QColor scrim READ scrim CONSTANT)
  Q_PROPERTY(double touchTarget MEMBER touchTarget_ CONSTANT)
  Q_PROPERTY(double actionTextSize MEMBER actionTextSize_ CONSTANT)
  Q_PROPERTY(double bodyTextSize MEMBER bodyTextSize_ CONSTANT)
  Q_PROPERTY(QColor background READ background CONSTANT)
  Q_PROPERTY(QColor surface READ surface CONSTANT)
  Q_PROPERTY(QColor dialogTitleColor READ dialogTitleColor CONSTANT)
  Q_PROPERTY(QColor dialogTextColor READ dialogTextColor CONSTANT)
  Q_PROPERTY(double dialogTitleSize MEMBER dialogTitleSize_ CONSTANT)
  Q_PROPERTY(double dialogTextSize MEMBER dialogTextSize_ CONSTANT)
  Q_PROPERTY(double dialogLineHeight MEMBER dialogLineHeight_ CONSTANT)
  Q_PROPERTY(double dialogRadius MEMBER dialogRadius_ CONSTANT)
  Q_PROPERTY(double dialogElevation MEMBER dialogElevation_ CONSTANT)
  Q_PROPERTY(double dialogSideInset MEMBER dialogSideInset_ CONSTANT)
  Q_PROPERTY(double dialogTopInset MEMBER dialogTopInset_ CONSTANT)
  Q_PROPERTY(double buttonHeight MEMBER buttonHeight_ CONSTANT)
  Q_PROPERTY(double buttonRadius MEMBER buttonRadius_ CONSTANT)
  Q_PROPERTY(double buttonFontSize MEMBER buttonFontSize_ CONSTANT)
  Q_PROPERTY(double textButtonMinWidth MEMBER textButtonMinWidth_ CONSTANT)
  Q_PROPERTY(double filledButtonMinWidth MEMBER filledButtonMinWidth_ CONSTANT)
  Q_PROPERTY(double appBarTitleSize MEMBER appBarTitleSize_ CONSTANT)
  Q_PROPERTY(double kioskButtonFontSize MEMBER kioskButtonFontSize_ CONSTANT)
  Q_PROPERTY(double kioskButtonHeight MEMBER kioskButtonHeight_ CONSTANT)
  Q_PROPERTY(double kioskButtonRadius MEMBER kioskButtonRadius_ CONSTANT)
  // The type scale's factor: the shared screens draw each font at its size times this (1 on a till); a
  // handset's screens set it from the handset's size while they are shown.
  Q_PROPERTY(double textFactor READ textFactor WRITE setTextFactor NOTIFY textFactorChanged)

 public:
  explicit AppTheme(QObject* parent = nullptr) : QObject(parent) {}

  QColor background() const { return QColor::fromRgba(palette::warmBackground); }
  QColor surface() const { return QColor::fromRgba(palette::white); }
  QColor dialogTitleColor() const { return QColor::fromRgba(palette::gray900); }
  QColor dialogTextColor() const { return QColor::fromRgba(palette::gray700); }
  // The width for a dialog over the window that shows `item`: `wanted`, but at most that width less 88.
  Q_INVOKABLE double dialogWidth(QQuickItem* item, double wanted) const;

  // The dark look: screen background, raised surfaces (cards, sheets, dialogs), fields, tonal controls and keys,
  // lines, text, muted text, error text, the danger colour of destructive actions, the green of confirming keys
  // ("Done", "Lock and save") and the dim behind dialogs.
  QColor darkBackground() const { return QColor::fromRgba(palette::darkBackground); }
  QColor darkSurface() const { return QColor::fromRgba(palette::darkSurface); }
  QColor darkField() const { return QColor::fromRgba(palette::darkField); }
  QColor darkControl() const { return QColor::fromRgba(palette::darkControl); }
  QColor darkLine() const { return QColor::fromRgba(palette::darkLine); }
  QColor darkText() const { return QColor::fromRgba(palette::gray100); }
  QColor darkTextMuted() const { return QColor::fromRgba(palette::gray400); }
  QColor errorText() const { return QColor::fromRgba(palette::red400); }
  QColor danger() const { return QColor::fromRgba(palette::red600); }
  QColor success() const { return QColor::fromRgba(palette::green700); }
  QColor scrim() const { return QColor::fromRgba(palette::black65); }
  double bodyTextSize() const { return bodyTextSize_; }
  double textFactor() const { return textFactor_; }
  // Taken when it is a size at all (a positive, finite number); otherwise the factor stays.
  void setTextFactor(double factor);

  // The contrast ratio of two colours (1 to 21).
  Q_INVOKABLE double contrast(const QColor& a, const QColor& b) const;
  // `text`, or the nearest colour of its hue that keeps 4.5:1 on `background`.
  Q_INVOKABLE QColor readable(const QColor& text, const QColor& background) const;
  // White, or near-black where white would not keep 4.5:1, for a label on a filled `background`.
  Q_INVOKABLE QColor labelOn(const QColor& background) const;

 private:
  double dialogTitleSize_ = 22;
  // Whole pixels: a font's pixel size is a whole number, and a fraction is cut by screens compiled ahead of time but
  // rounded by screens read from source.
  double dialogTextSize_ = 15;
  double dialogLineHeight_ = 1.35;
  double dialogRadius_ = 16;
  double dialogElevation_ = 8;
  double dialogSideInset_ = 40;
  double dialogTopInset_ = 28;
  double buttonHeight_ = 50;
  double buttonRadius_ = 12;
  double buttonFontSize_ = 15;
  double textButtonMinWidth_ = 120;
  double filledButtonMinWidth_ = 150;
  double appBarTitleSize_ = 20;
  double kioskButtonFontSize_ = 20;
  double kioskButtonHeight_ = 64;
  double kioskButtonRadius_ = 16;
  double touchTarget_ = 48;
  double actionTextSize_ = 16;
  double bodyTextSize_ = 16;
  double textFactor_ = 1.0;

 Q_SIGNALS:
  void textFactorChanged();
};

// Menu picture addresses for screens: `Pictures.sizedImage(url, 240)`, `Pictures.localImage(url)`.
class Pictures : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // Bumped when the hub server or the settings change, so that bindings re-run.
  Q_PROPERTY(int revision READ revision NOTIFY changed)

 public:
  static constexpr const char* kResizeDomainKey = "app.pictureResizeDomain";
  static constexpr const char* kDefaultResizeDomain = "img.tavrin.app";

  explicit Pictures(SharedElements& elements, QObject* parent = nullptr);
  static Pictures* create(QQmlEngine* engine, QJSEngine*);

  int revision() const { return revision_; }
  // `height` below 1 means the width.
  Q_INVOKABLE QString sizedImage(const QString& url, double width, double height = 0) const;
  Q_INVOKABLE QString localImage(const QString& url) const;

 Q_SIGNALS:
  void changed();

 private:
  SharedElements& elements_;
  int revision_ = 0;
};

// `Nav.popSafely(item)`: closes the current page of the nearest StackView above `item` when it can go back.
class Nav : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit Nav(QObject* parent = nullptr) : QObject(parent) {}
  Q_INVOKABLE bool popSafely(QQuickItem* item) const;
};

}  // namespace tavrin
