#pragma once
// The camera scanner behind the loyalty camera page (`LoyaltyCameraScan`, which the checkout opens from its
// discount choice):
//  - `CodeScanner`: the platform's camera barcode scanner, made with the page and released with it; it reports
//    each detection as the raw texts of its codes, in order ("" for a code without text). None here: without one
//    the page shows that the camera could not be opened;
//  - `CodeScanners`: what the till hands the page: the maker of a scanner and the partner pages' host;
//  - `CameraScanState` (QML: `CameraScan`): the first code of a detection that is a loyalty card or a partner pass
//    ends the page with its raw text; later detections are ignored.

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace tavrin::bookings {

class CodeScanner : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  // Starts the camera; false when it cannot be started.
  virtual bool start() = 0;
  virtual void stop() = 0;
  // The next of the device's cameras.
  virtual void switchCamera() = 0;

 Q_SIGNALS:
  void detected(const QStringList& codes);
};

class CodeScanners : public QObject {
  Q_OBJECT

 public:
  using Maker = std::function<std::unique_ptr<CodeScanner>()>;
  explicit CodeScanners(Maker make = {}, std::function<QString()> partnerHost = {}, QObject* parent = nullptr)
      : QObject(parent), make_(std::move(make)), partnerHost_(std::move(partnerHost)) {}
  // A new scanner; none when the device has no camera scanner.
  std::unique_ptr<CodeScanner> make() const { return make_ ? make_() : nullptr; }
  QString partnerHost() const { return partnerHost_ ? partnerHost_() : QString(); }

 private:
  Maker make_;
  std::function<QString()> partnerHost_;
};

class CameraScanState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_NAMED_ELEMENT(CameraScan)
  Q_PROPERTY(QObject* scanners READ scannersObject WRITE setScanners NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool done READ done NOTIFY changed)

 public:
  explicit CameraScanState(QObject* parent = nullptr);
  ~CameraScanState() override;

  QObject* scannersObject() const;
  void setScanners(QObject* scanners);
  // Makes and starts the scanner (QML does so when the page is made).
  void begin();
  bool failed() const { return failed_; }
  bool done() const { return done_; }
  CodeScanner* scanner() const { return scanner_.get(); }

  Q_INVOKABLE void switchCamera();
  // Releases the camera (the page is closing).
  Q_INVOKABLE void release();
  // One detection's codes.
  void take(const QStringList& codes);

  void classBegin() override {}
  void componentComplete() override { begin(); }

 Q_SIGNALS:
  void changed();
  // The raw text of the first code recognised.
  void recognised(const QString& text);

 private:
  QPointer<CodeScanners> scanners_;
  std::unique_ptr<CodeScanner> scanner_;
  bool begun_ = false;
  bool failed_ = false;
  bool done_ = false;
};

}  // namespace tavrin::bookings
