#pragma once
// The stand-alone set-up screens' own dark palette with one amber accent (QML: `SolinColors`), shared by every
// element of Tavrin.Solin. Text colours that would not keep 4.5:1 against what they stand on are read through
// `AppTheme.readable` where they are drawn (the hint on the field fill is the only one).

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
  QColor page_ = QColor::fromRgba(0xFF0C0A09);
  QColor panel_ = QColor::fromRgba(0xFF1C1917);
  QColor field_ = QColor::fromRgba(0xFF292524);
  QColor idleBorder_ = QColor::fromRgba(0xFF44403C);
  QColor accent_ = QColor::fromRgba(0xFFFBBF24);
  QColor error_ = QColor::fromRgba(0xFFFCA5A5);
  QColor text_ = QColor::fromRgba(0xFFF5F5F4);
  QColor secondary_ = QColor::fromRgba(0xFFA8A29E);
  QColor label_ = QColor::fromRgba(0xFFD6D3D1);
  QColor hint_ = QColor::fromRgba(0xFF8A847F);
  QColor radio_ = QColor::fromRgba(0xFF78716C);
  QColor outline_ = QColor::fromRgba(0xFF57534E);
  QColor success_ = QColor::fromRgba(0xFF86EFAC);
  QColor successDisc_ = QColor::fromRgba(0xFF14532D);
};

}  // namespace tavrin
