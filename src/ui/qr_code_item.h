#pragma once
// One QR code painted on screen (`QrCode` in QML), over the printing's one encoder (`qr::encode`: byte mode, level
// M, the smallest version that holds the text). It paints `data` in black modules over what lies behind it (a white
// square of the screen's own), `size` logical pixels a side taken from the item's smaller side; every dark module
// is drawn `overlap` pixels wider and taller than its share, so that neighbours meet without hairline gaps. `valid`
// is false when the text cannot be encoded (nothing is painted; the screen then says so or shows nothing). The
// till's clock-in code and the kiosk's join code both draw with it.

#include "printing/qr_code.h"

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavrin {

class QrCode : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString data READ data WRITE setData NOTIFY dataChanged)
  Q_PROPERTY(bool valid READ valid NOTIFY dataChanged)
  Q_PROPERTY(int modules READ modules NOTIFY dataChanged)
  Q_PROPERTY(double overlap READ overlap WRITE setOverlap NOTIFY overlapChanged)

 public:
  explicit QrCode(QQuickItem* parent = nullptr);
  const QString& data() const { return data_; }
  void setData(const QString& data);
  bool valid() const { return code_.has_value(); }
  int modules() const { return code_ ? int(code_->size()) : 0; }
  double overlap() const { return overlap_; }
  void setOverlap(double overlap);
  void paint(QPainter* painter) override;

  // The dark modules' squares of `code` in a square of side `size`, each `overlap` wider and taller than its share.
  static QList<QRectF> squares(const QrModules& code, double size, double overlap);

 Q_SIGNALS:
  void dataChanged();
  void overlapChanged();

 private:
  QString data_;
  std::optional<QrModules> code_;
  double overlap_ = 0.35;
};

}  // namespace tavrin
