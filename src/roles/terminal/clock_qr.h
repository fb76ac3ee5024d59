#pragma once
// The staff clock-in code: a QR code that staff scan with their phones to clock in and out, valid for about a
// minute. The attendance service gives the address when it can; otherwise the till signs one itself with the
// branch's attendance token. The dialog (`ClockQrDialog.qml`) counts the code's life down, shows when it expired
// and makes a fresh one on request. Neither the token nor the address is ever written to the log.

#include "core/platform/task_scope.h"
#include "printing/receipt.h"
#include "roles/terminal/rules/clock_code.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class Clock;
class DeviceSession;
class HttpClient;
class Preferences;

class ClockQrState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The till opens the clock-in code with Till.showClockQr.")
  Q_PROPERTY(QString url READ url NOTIFY changed)
  Q_PROPERTY(int ttl READ ttl NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool expired READ expired NOTIFY changed)
  // Red from 10 s down.
  Q_PROPERTY(bool urgent READ urgent NOTIFY changed)
  // The countdown ring's share of a full turn.
  Q_PROPERTY(double ring READ ring NOTIFY changed)
  Q_PROPERTY(QString countdownText READ countdownText NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle CONSTANT)

 public:
  static constexpr int kRequestTimeoutMs = 4000;

  ClockQrState(HttpClient& http, DeviceSession& session, Preferences& prefs, const Clock& clock,
               QObject* parent = nullptr);
  ~ClockQrState() override;

  const QString& url() const { return url_; }
  int ttl() const { return ttl_; }
  bool loading() const { return loading_; }
  const QString& error() const { return error_; }
  bool expired() const { return ttl_ < 1; }
  bool urgent() const { return ttl_ <= 10; }
  double ring() const;
  QString countdownText() const;
  QString subtitle() const;
  bool counting() const { return countdown_.isActive(); }

  // Makes a fresh code: stops the countdown, asks the service, falls back to a signed address.
  Q_INVOKABLE void generate();
  QCoro::Task<> generateNow();
  // One second of the countdown (the timer's).
  Q_INVOKABLE void tick();
  // The dialog closed: the countdown stops and an answer still on its way is dropped.
  Q_INVOKABLE void close();

 Q_SIGNALS:
  void changed();

 private:
  HttpClient& http_;
  QPointer<DeviceSession> session_;
  Preferences& prefs_;
  const Clock& clock_;
  QString url_;
  int ttl_ = clock_code::kDefaultTtl;
  bool loading_ = false;
  QString error_;
  bool open_ = true;
  int generation_ = 0;
  QTimer countdown_;
  TaskScope scope_;
};

}  // namespace tavrin
