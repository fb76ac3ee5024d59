#pragma once
// This device's printer screen as state (QML: `DevicePrinterState` under `DevicePrinterScreen`): the one printer
// beside the device (a paired Star printer, a network printer or one of the computer's printers), the printers the
// back office set ("set from the panel", never removed here), the search for printers, choosing one (which
// replaces the Star printer and every printer added here), adding one by address or from the computer's list,
// test prints, and the two switches that share the printer and print orders from other screens.
//
// Made with its screen and gone with it: a search, a dialog, a test or a request that ends after that changes
// nothing. In QML the screen names the till's diagnostics (`till`) and itself (`screen`, over which the dialogs
// open); tests hand in the services and scripted questions (`attach`). Failures of user actions are notices
// (`notice(text, bad)`), never exceptions out of a slot.

#include "core/platform/task_scope.h"
#include "roles/terminal/diagnostics/printer_rules.h"

#include "roles/terminal/diagnostics/till_diagnostics.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tavrin {

class PrinterAsks;

class DevicePrinterState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QObject* till READ till WRITE setTill NOTIFY attached)
  Q_PROPERTY(QQuickItem* screen READ screen WRITE setScreen NOTIFY attached)
  Q_PROPERTY(bool ready READ ready NOTIFY attached)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool hasStar READ hasStar NOTIFY changed)
  Q_PROPERTY(QString starTitle READ starTitle NOTIFY changed)
  Q_PROPERTY(QString starDetail READ starDetail NOTIFY changed)
  Q_PROPERTY(bool testingStar READ testingStar NOTIFY changed)
  Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
  Q_PROPERTY(bool noPrinter READ noPrinter NOTIFY changed)
  Q_PROPERTY(bool looking READ looking NOTIFY changed)
  Q_PROPERTY(bool searched READ searched NOTIFY changed)
  Q_PROPERTY(QVariantList found READ foundList NOTIFY changed)
  Q_PROPERTY(bool nothingAnswered READ nothingAnswered NOTIFY changed)
  Q_PROPERTY(bool sharePrinter READ sharePrinter NOTIFY changed)
  Q_PROPERTY(bool printArrivals READ printArrivals NOTIFY changed)
  Q_PROPERTY(QString shareLine READ shareLine NOTIFY changed)
  Q_PROPERTY(QString arrivalsLine READ arrivalsLine NOTIFY changed)

 public:
  explicit DevicePrinterState(QObject* parent = nullptr);
  ~DevicePrinterState() override;

  QObject* till() const;
  void setTill(QObject* till);
  QQuickItem* screen() const { return screen_; }
  void setScreen(QQuickItem* screen);
  bool ready() const { return till_ != nullptr; }
  // Takes the services and the questions (tests; QML attaches when the screen is complete) and starts the two
  // loads. `asks` outlives this object.
  void attach(TillDiagnostics& till, PrinterAsks* asks);

  bool loading() const { return loading_; }
  bool hasStar() const { return star_.has_value(); }
  QString starTitle() const;
  QString starDetail() const;
  bool testingStar() const { return testing_ == QLatin1String("star"); }
  // Each configured printer: {name, detail, local, synced, testing}.
  QVariantList entries() const;
  bool noPrinter() const;
  bool looking() const { return looking_; }
  bool searched() const { return found_.has_value(); }
  // Each result: {name, subtitle, star}.
  QVariantList foundList() const;
  bool nothingAnswered() const { return found_ && found_->isEmpty() && !looking_; }
  bool sharePrinter() const;
  bool printArrivals() const;
  QString shareLine() const;
  QString arrivalsLine() const;
  const printer_rules::KnownPrinters& known() const { return known_; }
  const std::optional<StarXpandPrinter>& star() const { return star_; }
  const std::optional<QList<printer_rules::Found>>& found() const { return found_; }
  const QString& testing() const { return testing_; }

  // What the screen's buttons do; each runs on its own and tells how it went in a notice.
  Q_INVOKABLE void find();
  Q_INVOKABLE void use(int result);
  Q_INVOKABLE void addByAddress();
  Q_INVOKABLE void useInstalled();
  Q_INVOKABLE void removeStar();
  Q_INVOKABLE void removeEntry(int index);
  Q_INVOKABLE void testStar();
  Q_INVOKABLE void testEntry(int index);
  Q_INVOKABLE void setShare(bool on);
  Q_INVOKABLE void setPrintArrivals(bool on);

  // The same, awaited (tests). Failures that the screen shows are notices, not exceptions.
  QCoro::Task<> loadNow();
  QCoro::Task<> findNow();
  QCoro::Task<> useNow(int result);
  QCoro::Task<> addByAddressNow();
  QCoro::Task<> useInstalledNow();
  QCoro::Task<> removeStarNow();
  QCoro::Task<> testStarNow();
  QCoro::Task<> testEntryNow(int index);
  QCoro::Task<> setShareNow(bool on);
  QCoro::Task<> setPrintArrivalsNow(bool on);

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void attached();
  void changed();
  void notice(const QString& text, bool bad);

 private:
  const DiagnosticsServices* services() const;
  void attachFromQml();
  void say(const QString& text, bool bad = false);
  // Runs a user action; what it throws becomes a red notice.
  void act(QCoro::Task<> task, const QString& what);
  bool hasHandAdded() const;
  void clearHandAdded();
  QCoro::Task<bool> confirmReplace();
  QCoro::Task<> setEntry(QString host, bool wide, int port, bool local);
  QCoro::Task<> loadStar();
  QCoro::Task<> loadKnown();
  void land(int search, const QList<printer_rules::Found>& results);
  QCoro::Task<> testStarPrinter(StarXpandPrinter printer);
  QCoro::Task<> postSwitch(QString path, bool on);

  QPointer<TillDiagnostics> till_;
  QPointer<QQuickItem> screen_;
  PrinterAsks* asks_ = nullptr;
  std::unique_ptr<PrinterAsks> qmlAsks_;
  bool complete_ = false;

  bool loading_ = true;
  std::optional<StarXpandPrinter> star_;
  bool looking_ = false;
  int search_ = 0;   // the search under way
  int pending_ = 0;  // its parts still to land
  std::optional<QList<printer_rules::Found>> found_;
  printer_rules::KnownPrinters known_;
  QString testing_;
  TaskScope scope_;
};

}  // namespace tavrin
