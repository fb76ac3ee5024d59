#pragma once
// The states of the kiosk's scan sheet (`ScanSheetState`, CardSheet.qml) and voucher sheet (`VoucherSheetState`,
// VoucherSheet.qml), and the sheets' texts for QML (`PayTexts`). Each sheet counts itself open with `KioskState`
// while it shows (so the kiosk's own scan handling leaves partner passes to it) and hands every scan to
// `KioskState`; every wait goes through the sheet's scope, so an answer after the sheet has closed changes only
// `KioskState`: the sheet neither closes anything nor shows a notice.
//
// The scan sheet takes one scan, told apart in this order: a partner pass, a loyalty card (when the shop runs one),
// the four digits of the app, else refused with a message. A scan of blanks does nothing; a scan ending while one
// is being checked is dropped; more than 200 characters are cut. The join panel shows the branch's join address as
// a QR code when the shop runs a loyalty card; an address too long for a QR code shows no panel (logged once).
//
// The voucher sheet keeps everything it is sent (up to 200 characters from the hardware keyboard) and reads the
// voucher code from it; a partner pass or a loyalty card scanned into it is applied as such.

#include "core/platform/task_scope.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

namespace kiosk {
class KioskState;
}

class ScanSheetState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString buffer READ buffer NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool loyaltyCardOn READ loyaltyCardOn NOTIFY changed)
  Q_PROPERTY(QString cardName READ cardName NOTIFY changed)
  Q_PROPERTY(QString heading READ heading NOTIFY changed)
  Q_PROPERTY(QString line READ line NOTIFY changed)
  Q_PROPERTY(QString joinUrl READ joinUrl NOTIFY changed)
  Q_PROPERTY(bool showJoin READ showJoin NOTIFY changed)

 public:
  explicit ScanSheetState(QObject* parent = nullptr);
  ~ScanSheetState() override;

  // The sheet opened over the kiosk's state (`kiosk::KioskState`); counted open until `close`.
  Q_INVOKABLE void open(QObject* state);
  void open(kiosk::KioskState& state);
  // However the sheet closes; counted closed once.
  Q_INVOKABLE void close();
  // A key press (repeats and releases are not given): Enter hands the buffer over; a character joins the buffer.
  Q_INVOKABLE void key(const QString& text, bool enter);
  // Takes one scan.
  Q_INVOKABLE void take(const QString& text);

  const QString& buffer() const { return buffer_; }
  bool busy() const { return busy_; }
  const QString& message() const { return message_; }
  bool loyaltyCardOn() const;
  QString cardName() const;
  QString heading() const;
  QString line() const;
  QString joinUrl() const;
  bool showJoin() const;
  bool isOpen() const { return open_; }

 Q_SIGNALS:
  void changed();
  // The scan was accepted: the sheet closes with true. `kind` is "partner", "loyalty" or "app"; `notice` the green
  // notice to show after it has closed (empty: none).
  void accepted(const QString& kind, const QString& notice);
  // The sheet asks for the keyboard focus again (after a refused scan).
  void focusAgain();

 private:
  QCoro::Task<> takeScan(QString text);

  QPointer<kiosk::KioskState> state_;
  QString buffer_;
  bool busy_ = false;
  QString message_;
  bool open_ = false;
  bool closed_ = false;
  mutable bool joinRefusedLogged_ = false;
  TaskScope scope_;
};

class VoucherSheetState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString entered READ entered NOTIFY changed)
  Q_PROPERTY(QString clean READ clean NOTIFY changed)
  Q_PROPERTY(QString shown READ shown NOTIFY changed)
  Q_PROPERTY(bool canApply READ canApply NOTIFY changed)
  Q_PROPERTY(bool voucherBusy READ voucherBusy NOTIFY changed)
  Q_PROPERTY(QString voucherError READ voucherError NOTIFY changed)
  Q_PROPERTY(QString loyaltyError READ loyaltyError NOTIFY changed)

 public:
  explicit VoucherSheetState(QObject* parent = nullptr);
  ~VoucherSheetState() override;

  Q_INVOKABLE void open(QObject* state);
  void open(kiosk::KioskState& state);
  Q_INVOKABLE void close();
  // A hardware key press: Enter submits, backspace leaves the code without its last character, a character joins.
  Q_INVOKABLE void key(const QString& text, bool enter, bool backspace);
  // The on-screen keyboard's keys.
  Q_INVOKABLE void type(const QString& character);
  Q_INVOKABLE void backspace();
  Q_INVOKABLE void clear();
  Q_INVOKABLE void submit();

  const QString& entered() const { return entered_; }
  QString clean() const;
  QString shown() const;
  bool canApply() const;
  bool voucherBusy() const;
  QString voucherError() const;
  QString loyaltyError() const;
  bool isOpen() const { return open_; }

 Q_SIGNALS:
  void changed();
  // The sheet closes with `result` (true: a voucher was accepted); `notice` is the partner's or the loyalty card's
  // green notice to show once it has closed (empty: none).
  void closeWith(bool result, const QString& notice);
  // A refused partner pass: its reason, shown as a red notice for 4 seconds.
  void partnerRefused(const QString& error);

 private:
  QCoro::Task<> submitNow(QString entered);
  void setEntered(QString text);

  QPointer<kiosk::KioskState> state_;
  QString entered_;
  bool open_ = false;
  bool closed_ = false;
  TaskScope scope_;
};

// The pay screen's and the sheets' texts (`PayTexts` in QML).
class PayTexts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  explicit PayTexts(QObject* parent = nullptr) : QObject(parent) {}
  Q_INVOKABLE QString payLine(const QString& word) const;
  Q_INVOKABLE QString rewardGreeting(const QString& name) const;
  Q_INVOKABLE QString voucherNotice(double amount) const;
  // The loyalty notice of the kiosk's state as it stands; the partner notice of its pass (empty without one).
  Q_INVOKABLE QString loyaltyNotice(QObject* state) const;
  Q_INVOKABLE QString partnerNotice(QObject* state) const;
  Q_INVOKABLE bool rewardReady(QObject* state) const;
  Q_INVOKABLE QString loyaltyName(QObject* state) const;
  Q_INVOKABLE void applyLoyaltyReward(QObject* state) const;
  Q_INVOKABLE void cancelLoyaltyReward(QObject* state) const;
  // Whether a page of the application is at this address (a "qrc:" one).
  Q_INVOKABLE bool hasPage(const QUrl& address) const;
};

// The notices' texts of the kiosk's state as it stands.
QString loyaltyNoticeOf(kiosk::KioskState& state);
QString partnerNoticeOf(kiosk::KioskState& state);

}  // namespace tavrin
