#pragma once
// How the stand-alone set-up screens reach the stand-alone shop (QML: the singleton `Solin` of Tavrin.Solin): the
// account's session, the account service's client, the mode switch that opens the till, backups and restore. The
// application attaches one to the engine that shows its screens; the screens' state objects find it there. An
// engine with nothing attached gets an empty one: its screens show and do nothing.
//
// It opens the card-machine set-up (`openSolinCardMachine`), from the stand-alone home and the till's settings.
//
// It also holds what the stand-alone home shows of the shop (the backup's status line and notice, the 30-day
// warning, the starting manager PIN) and opens the till: the set-up hold ends, the mode switch pairs the till with
// its shop and the backup owed after set-up goes. A failure is logged and shown for 4 s as a notice.

#include "core/platform/task_scope.h"
#include "printing/printer_search.h"
#include "solin/solin_api.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class QJSEngine;
class QQmlEngine;

namespace tavrin {

class Clock;
class DevLog;
class DeviceSession;
class DojoLocal;
class Preferences;
class SolinBackup;
class SolinMode;
class SolinSession;

struct SolinScreenServices {
  SolinSession* session = nullptr;
  SolinMode* mode = nullptr;
  SolinBackup* backup = nullptr;
  DeviceSession* device = nullptr;
  Preferences* prefs = nullptr;
  const Clock* clock = nullptr;
  DevLog* log = nullptr;
  // A Dojo card-terminal client for an account (the card-machine set-up's own when the shop is not installed);
  // none where there are no card machines.
  std::function<std::shared_ptr<DojoLocal>(const QString& accountId)> makeDojo;
  // The printer search of the set-up's printer page: the printer screen's parts (none: it finds nothing).
  PrinterSearchParts printers = {};
};

class SolinLink : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Solin)
  QML_SINGLETON
  Q_PROPERTY(QObject* session READ sessionObject NOTIFY partsChanged)
  Q_PROPERTY(bool opening READ opening NOTIFY openingChanged)
  Q_PROPERTY(QString businessName READ businessName NOTIFY shopChanged)
  Q_PROPERTY(QString notice READ notice NOTIFY shopChanged)
  Q_PROPERTY(QString backupStatus READ backupStatus NOTIFY shopChanged)
  Q_PROPERTY(bool quietTooLong READ quietTooLong NOTIFY shopChanged)
  Q_PROPERTY(QString managerPin READ managerPin NOTIFY shopChanged)

 public:
  static constexpr int kNoticeMs = 4000;

  explicit SolinLink(QObject* parent);
  ~SolinLink() override;
  // Not creatable from QML: `create` finds the application's object.
  static SolinLink* create(QQmlEngine* engine, QJSEngine*);
  // Makes `link` the engine's `Solin` (it stays the caller's and must outlive the engine's screens).
  static void attach(QQmlEngine& engine, SolinLink& link);
  // The engine's attached link; none when nothing was attached.
  static SolinLink* of(QQmlEngine* engine);

  void setServices(SolinScreenServices services);
  const SolinScreenServices& services() const { return s_; }
  bool ready() const { return s_.session != nullptr; }
  // A new client of the account service.
  SolinApi api() const;

  QObject* sessionObject() const;
  bool opening() const { return opening_; }
  QString businessName() const;
  QString notice() const;
  QString backupStatus() const;
  bool quietTooLong() const;
  // The starting PIN of a manager or owner without a PIN of their own (made when the installation has none).
  QString managerPin() const;

  // "Open the till" and "Start selling": the till opens, or a notice says it could not.
  Q_INVOKABLE void openTill();
  QCoro::Task<bool> openTillNow();
  // Signs out after the owner agreed: the till closes, the shop's data stays on this device.
  Q_INVOKABLE void signOut();
  // The card-machine set-up of the signed-in account, over `caller`'s window.
  Q_INVOKABLE void openCardMachine(QQuickItem* caller);
  // A short message at the bottom of the screen, kept when the screen that asked for it goes.
  Q_INVOKABLE void showNotice(const QString& text, int ms) { Q_EMIT noticeRequested(text, ms); }

 Q_SIGNALS:
  void partsChanged();
  void openingChanged();
  void shopChanged();
  // A short message for the bottom of the screen.
  void noticeRequested(const QString& text, int ms);

 private:
  void setOpening(bool on);

  SolinScreenServices s_;
  bool opening_ = false;
  QMetaObject::Connection sessionWatch_;
  TaskScope scope_;
};

// The device log the link's screens write to; none without a link.
DevLog* solinLogOf(const QPointer<SolinLink>& link);

}  // namespace tavrin
