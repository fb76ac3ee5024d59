#pragma once
// The registration of a new stand-alone shop (QML: `SolinRegisterState` under `SolinRegisterFlow`), in five pages:
// the shop's details, the codes that check its e-mail (and phone, when the service asks), how it takes cards, its
// menu, and the printer and card machine left for later. Once the codes are checked the account exists and the
// session is signed in; there is no way back to the first two pages then. The flow ends on the ready screen.
//
// While a request runs the flow is busy: the button that started it shows its busy label and nothing else starts.
// A failure of the account service shows its message above the primary button; what was typed stays. An answer
// that arrives after the flow has gone changes nothing.

#include "core/platform/task_scope.h"
#include "core/platform/tasks.h"
#include "solin/solin_api.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavrin {

class SolinLink;

// "+44" and the ten digits of a UK mobile number beginning with 7, or none.
std::optional<QString> solinUkMobile(const QString& text);
// A UK postcode in capitals with one blank before its last three characters, or none.
std::optional<QString> solinPostcode(const QString& text);
// One "@" with something before it and a dot after it, no blanks inside (blanks around are fine).
bool solinEmailLooksRight(const QString& text);
// Exactly six digits, as the codes the account service sends.
bool solinSixDigits(const QString& code);

class SolinRegisterState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(int page READ page NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(QVariantMap fieldErrors READ fieldErrors NOTIFY changed)
  Q_PROPERTY(QString businessName MEMBER businessName_ NOTIFY changed)
  Q_PROPERTY(QString postcode MEMBER postcode_ NOTIFY changed)
  Q_PROPERTY(QString email MEMBER email_ NOTIFY changed)
  Q_PROPERTY(QString phone MEMBER phone_ NOTIFY changed)
  Q_PROPERTY(QString password MEMBER password_ NOTIFY changed)
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  Q_PROPERTY(bool termsTicked READ termsTicked NOTIFY changed)
  Q_PROPERTY(bool passwordShown MEMBER passwordShown_ NOTIFY changed)
  Q_PROPERTY(bool smsRequired READ smsRequired NOTIFY changed)
  Q_PROPERTY(QString emailCode READ emailCode WRITE setEmailCode NOTIFY changed)
  Q_PROPERTY(QString smsCode READ smsCode WRITE setSmsCode NOTIFY changed)
  Q_PROPERTY(int emailWait READ emailWait NOTIFY changed)
  Q_PROPERTY(int smsWait READ smsWait NOTIFY changed)
  Q_PROPERTY(QString cardChoice READ cardChoice NOTIFY changed)
  Q_PROPERTY(QString dojoMid MEMBER dojoMid_ NOTIFY changed)
  Q_PROPERTY(bool cardsSkipped READ cardsSkipped NOTIFY changed)
  Q_PROPERTY(QString menuChoice READ menuChoice NOTIFY changed)
  // The countdown's tick (1 s; tests make it shorter).
  Q_PROPERTY(int tickMs MEMBER tickMs_ NOTIFY changed)

 public:
  static constexpr int kWaitSeconds = 30;
  static inline const QString kExampleEmail = QStringLiteral("you@yourshop.co.uk");

  explicit SolinRegisterState(QObject* parent = nullptr);
  ~SolinRegisterState() override;
  void classBegin() override {}
  void componentComplete() override;
  void setLink(SolinLink* link) { link_ = link; }

  int page() const { return page_; }
  bool busy() const { return busy_; }
  const QString& error() const { return error_; }
  const QVariantMap& fieldErrors() const { return fieldErrors_; }
  const QString& kind() const { return kind_; }
  bool termsTicked() const { return terms_; }
  bool smsRequired() const { return registration_ && registration_->smsRequired; }
  const QString& emailCode() const { return emailCode_; }
  const QString& smsCode() const { return smsCode_; }
  void setEmailCode(const QString& code);
  void setSmsCode(const QString& code);
  int emailWait() const { return emailWait_; }
  int smsWait() const { return smsWait_; }
  const QString& cardChoice() const { return cardChoice_; }
  bool cardsSkipped() const { return cardsSkipped_; }
  const QString& menuChoice() const { return menuChoice_; }
  bool phoneChecked() const { return phoneChecked_; }

  // "0:30", "1:05", "10:00".
  Q_INVOKABLE static QString clock(int seconds);

  // Page 1.
  Q_INVOKABLE void chooseKind(const QString& kind);
  Q_INVOKABLE void setTerms(bool ticked);
  // The field errors of page 1 as they stand now.
  QVariantMap validateShop() const;
  Q_INVOKABLE void sendCodes();
  // Page 2.
  Q_INVOKABLE void verify();
  Q_INVOKABLE void resend(const QString& channel);
  // Page 3.
  Q_INVOKABLE void chooseCards(const QString& choice);
  Q_INVOKABLE void saveCards();
  Q_INVOKABLE void skipCards();
  // Page 4.
  Q_INVOKABLE void chooseMenu(const QString& choice);
  Q_INVOKABLE void saveMenu();
  // Page 5: the ready screen's rows.
  Q_INVOKABLE void finish();

  // The Back button: nothing while busy; closes the flow on page 1, returns to page 1 from page 2, nothing on page
  // 3, one page back from pages 4 and 5.
  Q_INVOKABLE void back();
  // The system's back gesture: closes the flow on page 1 when not busy, otherwise as Back.
  Q_INVOKABLE void backGesture();
  Q_INVOKABLE bool canGoBack() const;

 Q_SIGNALS:
  void changed();
  // The shop's check failed: the page brings the first field in error into view.
  void fieldsRefused();
  void closeRequested();
  // The ready screen opens on top of the flow with these rows.
  void readyRequested(const QVariantList& rows);
  // A short notice ("A new code is on its way to your e-mail.").
  void notice(const QString& text);

 private:
  void go(int page);
  void fail(const SolinApiException& e);
  // After a request: true when it gave its value. A refusal is shown; another failure ends the wait and is thrown
  // again (for the runner's log).
  template <typename T>
  bool answered(const Kept<T>& r);
  void startWait(std::optional<int> email, std::optional<int> sms);
  void tick();
  static QCoro::Task<> runSendCodes(SolinRegisterState* self, SolinApi api, QString name, QString kind,
                                    QString postcode, QString email, QString phone, QString password,
                                    QString deviceId);
  static QCoro::Task<> runVerify(SolinRegisterState* self, QPointer<SolinLink> link, SolinApi api,
                                 QString registrationId, QString emailCode, std::optional<QString> smsCode);
  static QCoro::Task<> runResend(SolinRegisterState* self, SolinApi api, QString registrationId,
                                 QString channel);
  static QCoro::Task<> runSaveCards(SolinRegisterState* self, QPointer<SolinLink> link, SolinApi api,
                                    QString token, QString choice, std::optional<QString> mid);

  QPointer<SolinLink> link_;
  int page_ = 0;
  bool busy_ = false;
  QString error_;
  QVariantMap fieldErrors_;
  QString businessName_, postcode_, email_, phone_, password_;
  QString kind_;
  bool terms_ = false;
  bool passwordShown_ = false;
  std::optional<SolinRegistration> registration_;
  QString emailCode_, smsCode_;
  int emailWait_ = 0;
  int smsWait_ = 0;
  QTimer timer_;
  int tickMs_ = 1000;
  bool phoneChecked_ = false;
  QString cardChoice_ = QStringLiteral("dojo");
  QString dojoMid_;
  bool cardsSkipped_ = false;
  QString menuChoice_ = QStringLiteral("empty");
  TaskScope scope_;
};

}  // namespace tavrin
