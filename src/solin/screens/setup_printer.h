#pragma once
// The set-up's "Find my printer" (QML: `SolinPrinterSearchState` on the printer page of `SolinRegisterFlow`): the
// printer screen's own search (`searchPrinters`), run over the parts the application gives the set-up screens, and
// one line saying what it found, or that nothing answered with the way to add a printer by its address. Nothing is
// set up here: the printer is chosen on the till's printer screen. A search that ends after the page has gone
// changes nothing.

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace tavrin {

class SolinLink;
struct PrinterHits;

class SolinPrinterSearchState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(bool looking READ looking NOTIFY changed)
  // Empty until a search has ended.
  Q_PROPERTY(QString line READ line NOTIFY changed)

 public:
  static inline const QString kNothing = QStringLiteral(
      "Nothing answered. Check the printer is switched on, or add it by its address later in Settings › Printing › "
      "Printer › Add by address.");

  explicit SolinPrinterSearchState(QObject* parent = nullptr);
  void classBegin() override {}
  void componentComplete() override;
  void setLink(SolinLink* link) { link_ = link; }

  bool looking() const { return looking_; }
  const QString& line() const { return line_; }
  // The printers found, as the line names them.
  const QStringList& found() const { return found_; }

  // Starts a search (nothing while one runs).
  Q_INVOKABLE void find();
  QCoro::Task<> findNow();

 Q_SIGNALS:
  void changed();

 private:
  void land(const PrinterHits& hits);

  QPointer<SolinLink> link_;
  bool looking_ = false;
  int pending_ = 0;
  QStringList found_;
  QString line_;
};

}  // namespace tavrin
