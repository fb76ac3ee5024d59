#pragma once
// The loyalty desk (QML: `LoyaltyDesk`), a page the home screen opens: staff scan a customer's stamp card with a
// scanner that types its code into the till and ends it with Enter, see the member's name, stamps and reward, add a
// stamp and give the reward; a partner pass is recognised and explained instead (its discount is the checkout's).
// The card lives in the cloud: "card", "stamp" and "redeem" are posted to the write base with the content type
// and the device token alone (15 s each). A stamp or a redemption keeps its reference until it succeeds, so pressing
// again after a failure sends the same one. Answers that come after the page has gone are dropped.
//
// `LoyaltyLink` is what the till hands the page: the HTTP client, the log, the clock, the base address, the device's
// token and id, the staff member signed in and the partner pages' host.

#include "core/domain/scan_codes.h"
#include "core/platform/task_scope.h"
#include "net/http_client.h"
#include "roles/terminal/bookings/loyalty_rules.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class Clock;
class DevLog;

namespace bookings {

class BookingAsks;

struct LoyaltyServices {
  HttpClient& http;
  DevLog& log;
  const Clock& clock;
  std::function<QString()> writeBase{};
  std::function<QString()> deviceToken{};  // empty when the device has none
  std::function<QString()> deviceId{};
  std::function<QString()> staffName{};     // empty for nobody
  std::function<QString()> partnerHost{};   // the partner pages' host; empty: the built-in one
  int timeoutMs = 15'000;
};

class LoyaltyLink : public QObject {
  Q_OBJECT

 public:
  explicit LoyaltyLink(LoyaltyServices services, QObject* parent = nullptr)
      : QObject(parent), s_(std::move(services)) {}
  const LoyaltyServices& services() const { return s_; }

 private:
  LoyaltyServices s_;
};

class LoyaltyDeskState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_NAMED_ELEMENT(LoyaltyDesk)
  Q_PROPERTY(QObject* link READ linkObject WRITE setLink NOTIFY changed)
  Q_PROPERTY(QQuickItem* screen READ screen WRITE setScreen NOTIFY changed)
  Q_PROPERTY(QString view READ view NOTIFY changed)  // "waiting", "card" or "partner"
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString error READ errorText NOTIFY changed)
  Q_PROPERTY(QString success READ successText NOTIFY changed)
  Q_PROPERTY(QString memberName READ memberName NOTIFY changed)
  Q_PROPERTY(QString stampsLine READ stampsLine NOTIFY changed)
  Q_PROPERTY(int stamps READ stamps NOTIFY changed)
  Q_PROPERTY(int circles READ circles NOTIFY changed)
  Q_PROPERTY(QString rewardLine READ rewardLine NOTIFY changed)
  Q_PROPERTY(bool rewardReady READ rewardReady NOTIFY changed)
  Q_PROPERTY(QString partnerLabel READ partnerLabel NOTIFY changed)
  Q_PROPERTY(QString partnerOffer READ partnerOffer NOTIFY changed)
  Q_PROPERTY(QString partnerValid READ partnerValid NOTIFY changed)
  Q_PROPERTY(QString typed READ typed NOTIFY changed)

 public:
  static constexpr const char* kChannel = "loyalty";

  explicit LoyaltyDeskState(QObject* parent = nullptr);
  ~LoyaltyDeskState() override;

  QObject* linkObject() const;
  void setLink(QObject* link);
  QQuickItem* screen() const { return screen_; }
  void setScreen(QQuickItem* screen);
  // Tests answer the reward question themselves.
  void attachAsks(BookingAsks* asks) { attached_ = asks; }

  QString view() const;
  QString title() const;
  bool busy() const { return busy_; }
  QString errorText() const { return error_.value_or(QString()); }
  QString successText() const { return success_.value_or(QString()); }
  const std::optional<LoyaltyCard>& card() const { return card_; }
  const std::optional<PartnerScan>& partner() const { return partner_; }
  const std::optional<QString>& scan() const { return scan_; }
  const std::optional<QString>& stampRef() const { return stampRef_; }
  QString memberName() const { return card_ ? card_->name : QString(); }
  QString stampsLine() const;
  int stamps() const { return card_ ? card_->currentStamps : 0; }
  // The stamp row's circles: the target, at most 20.
  int circles() const;
  QString rewardLine() const;
  bool rewardReady() const { return card_ && card_->rewardReady; }
  QString partnerLabel() const;
  QString partnerOffer() const;
  QString partnerValid() const;
  QString typed() const { return keys_.text(); }

  // A key press while the page has the focus (only key-down events come here): Enter looks the typed code up; a
  // key with a character adds it. True when the key was used.
  Q_INVOKABLE bool key(int key, const QString& text);
  Q_INVOKABLE void stamp();
  Q_INVOKABLE void redeem();
  // "Next customer", "Clear", "OK / Next Customer".
  Q_INVOKABLE void clear();

  QCoro::Task<> lookUp(QString text);
  QCoro::Task<> stampNow();
  QCoro::Task<> redeemNow();

  void classBegin() override {}
  void componentComplete() override {}

 Q_SIGNALS:
  void changed();
  // The page should take the keyboard focus back.
  void focusWanted();

 private:
  struct Answer {
    std::optional<Json> member;  // the "member" object of a 200
    bool duplicate = false;
    std::optional<LoyaltyRefusal> refused;
  };
  // Posts a call; throws when nothing answered in time (or the answer of a 200 had no member).
  QCoro::Task<Answer> post(QString call, Json body);
  QString newRef() const;
  BookingAsks* asks() const;

  QPointer<LoyaltyLink> link_;
  QPointer<QQuickItem> screen_;
  std::unique_ptr<BookingAsks> screenAsks_;
  BookingAsks* attached_ = nullptr;
  KeyBuffer keys_;
  std::optional<QString> scan_;
  std::optional<LoyaltyCard> card_;
  std::optional<PartnerScan> partner_;
  std::optional<QString> error_;
  std::optional<QString> success_;
  bool busy_ = false;
  std::optional<QString> stampRef_;
  std::optional<QString> redeemRef_;
  // Every wait of the page's calls goes through it: an answer that comes after the page has gone is dropped.
  // Last member (docs/layout.md, "Coroutines").
  TaskScope scope_;
};

}  // namespace bookings
}  // namespace tavrin
