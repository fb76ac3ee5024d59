#pragma once
// The kiosk screens' rules and the brand's attract texts for QML (`KioskScreens.keyboardRows(false, true)`,
// `KioskScreens.hideAttractHeader`, …): thin calls into `screen_rules.h`, so that the screens keep no rule of their
// own; and the line a screen writes to the device log on channel "kiosk".

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class BrandState;
class DevLog;

class KioskScreens : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QStringList allergens READ allergens CONSTANT)
  Q_PROPERTY(QString displayName READ displayName NOTIFY brandChanged)
  Q_PROPERTY(bool hideAttractHeader READ hideAttractHeader NOTIFY brandChanged)
  Q_PROPERTY(QString headline1 READ headline1 NOTIFY brandChanged)
  Q_PROPERTY(QString headline2 READ headline2 NOTIFY brandChanged)
  Q_PROPERTY(QString tagline READ tagline NOTIFY brandChanged)
  Q_PROPERTY(int setupHoldMs READ setupHoldMs CONSTANT)
  Q_PROPERTY(int flightMs READ flightMs CONSTANT)
  // The brand's columns of the item sheet's option grids; 0: by the panel's width.
  Q_PROPERTY(int optionColumns READ optionColumns NOTIFY brandChanged)

 public:
  KioskScreens(BrandState* brand, DevLog* log, QObject* parent = nullptr);
  static KioskScreens* create(QQmlEngine* engine, QJSEngine*);

  QStringList allergens() const;
  QString displayName() const;
  bool hideAttractHeader() const;
  QString headline1() const;
  QString headline2() const;
  QString tagline() const;
  int setupHoldMs() const;
  int flightMs() const;
  int optionColumns() const;

  Q_INVOKABLE double headingLetterSpacing(double size) const;
  Q_INVOKABLE QStringList keyboardRows(bool digits, bool capitals) const;
  // [{key, kind, shares}] of the bottom row.
  Q_INVOKABLE QVariantList bottomKeys(bool noSpace) const;
  Q_INVOKABLE QString allergenLabel(const QString& english, const QString& languageCode) const;
  Q_INVOKABLE QString allergenButtonLabel(const QStringList& chosen) const;
  Q_INVOKABLE QStringList toggledAllergen(const QStringList& avoid, const QString& name) const;
  // The allergen notice in `languageCode`: the translated text, or the brand's own in English.
  Q_INVOKABLE QString allergenNotice(const QString& languageCode) const;
  // Three lists of true/false by group position, as long as the groups.
  Q_INVOKABLE int revealedCount(const QVariantList& answerable, const QVariantList& hidden,
                                const QVariantList& answered) const;
  // The hero pictures from `items` (maps with "image" and "isFeatured", menu order) and the brand's own.
  Q_INVOKABLE QStringList heroImages(const QVariantList& items) const;
  Q_INVOKABLE int shownPicture(int index, int count) const;
  Q_INVOKABLE bool holdOpensSetup(double heldMs) const;
  // The text of a scanned loyalty card, or "" when the text is not one.
  Q_INVOKABLE QString loyaltyScanOf(const QString& text) const;
  // A line on the device log's channel "kiosk".
  Q_INVOKABLE void log(const QString& message) const;

 Q_SIGNALS:
  void brandChanged();

 private:
  QPointer<BrandState> brand_;
  QPointer<DevLog> log_;
};

}  // namespace tavrin
