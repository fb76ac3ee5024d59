#pragma once
// The stand-alone set-up screens' own dark look with one amber accent (QML: `SolinColors`), shared by every
// element of Tavrin.Solin: the roles its colours play, each a named entry of `AppPalette`. Text colours that would
// not keep 4.5:1 against what they stand on are read through `AppTheme.readable` where they are drawn (the hint on
// the field fill is the only one).

#include "ui/app_palette.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class SolinColors : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QColor page MEMBER page_ CONSTANT)
  Q_PROPERTY(QColor panel MEMBER panel_ CONSTANT)
  Q_PROPERTY(QColor field MEMBER field_ CONSTANT)
  Q_PROPERTY(QColor idleBorder MEMBER idleBorder_ CONSTANT)
  Q_PROPERTY(QColor accent MEMBER accent_ CONSTANT)
  Q_PROPERTY(QColor error MEMBER error_ CONSTANT)
  Q_PROPERTY(QColor text MEMBER text_ CONSTANT)
  Q_PROPERTY(QColor secondary MEMBER secondary_ CONSTANT)
  Q_PROPERTY(QColor label MEMBER label_ CONSTANT)
  Q_PROPERTY(QColor hint MEMBER hint_ CONSTANT)
  Q_PROPERTY(QColor radio MEMBER radio_ CONSTANT)
  Q_PROPERTY(QColor outline MEMBER outline_ CONSTANT)
  Q_PROPERTY(QColor success MEMBER success_ CONSTANT)
  Q_PROPERTY(QColor successDisc MEMBER successDisc_ CONSTANT)

 public:
  explicit SolinColors(QObject* parent = nullptr) : QObject(parent) {}

 private:
  QColor page_ = QColor::fromRgba(palette::stone950);
  QColor panel_ = QColor::fromRgba(palette::stone900);
  QColor field_ = QColor::fromRgba(palette::stone800);
  QColor idleBorder_ = QColor::fromRgba(palette::stone700);
  QColor accent_ = QColor::fromRgba(palette::amber400);
  QColor error_ = QColor::fromRgba(palette::red300);
  QColor text_ = QColor::fromRgba(palette::stone100);
  QColor secondary_ = QColor::fromRgba(palette::stone400);
  QColor label_ = QColor::fromRgba(palette::stone300);
  QColor hint_ = QColor::fromRgba(palette::stoneHint);
  QColor radio_ = QColor::fromRgba(palette::stone500);
  QColor outline_ = QColor::fromRgba(palette::stone600);
  QColor success_ = QColor::fromRgba(palette::green300);
  QColor successDisc_ = QColor::fromRgba(palette::green900);
};

}  // namespace tavrin
