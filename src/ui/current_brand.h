#pragma once
// The brand in force for screens (QML: `CurrentBrand`): the application's `BrandState` as its QML engine knows it.

#include "core/domain/brand.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace tavrin {

class CurrentBrand : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
  Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY changed)
  Q_PROPERTY(QString wordmark READ wordmark NOTIFY changed)
  Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY changed)
  Q_PROPERTY(QColor accentColor READ accentColor NOTIFY changed)

 public:
  // Over `state`, or over a default brand of its own when `state` is none.
  explicit CurrentBrand(BrandState* state, QObject* parent = nullptr);
  static CurrentBrand* create(QQmlEngine* engine, QJSEngine*);

  QString displayName() const { return state_->brand().displayName; }
  QString logoUrl() const { return state_->brand().logoUrl.value_or(QString()); }
  QString wordmark() const { return state_->wordmark(); }
  QColor primaryColor() const { return QColor::fromRgba(state_->brand().primaryColor); }
  QColor accentColor() const { return QColor::fromRgba(state_->brand().accentColor); }

 Q_SIGNALS:
  void changed();

 private:
  QPointer<BrandState> state_;
};

}  // namespace tavrin
