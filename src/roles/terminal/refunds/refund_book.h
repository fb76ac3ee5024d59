#pragma once
// The card refunds this till made of the shop hub's payments, until the hub's book shows them. Each refund is
// written down before the card machine is asked for the money ("started") and again once the money went
// ("made"), both on disk before the flow goes on; a made refund is offered to the hub ("takingRefunded" under its
// refund id, which the hub books once however often it arrives) whenever a hub link is up, and the hub is asked
// for the payment's day until its book shows the refund under that id. Until then the refund counts against its
// payment here, so a list the hub has not sent again, a picked day's list or a message lost on the way never
// offers the money a second time. One refund runs at a time on this till.
//
// A refund still "started" after a restart (the till went while the machine worked) is settled by asking the card
// machine's last word on its order (`recover`): made, not made, or unknown (forgotten, with a warning in the log,
// so staff check the machine).
//
// Kept in the preferences under "hub.refundsToSend". Everything runs on the user-interface thread.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "roles/terminal/refunds/refund_rules.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace tavrin {

class Clock;
class DevLog;
class Preferences;

namespace lan {
class MasterClient;
}

namespace refunds {

struct RefundBookOptions {
  int retryMs = 5000;             // how often a refund the hub has not shown yet is offered again
  int recentLimit = 200;          // refunds the hub showed, still counted for lists older than that
  std::int64_t keepMs = 7LL * 86'400'000;  // a refund the hub never shows is given up after this (logged)
};

class RefundBook : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(int waiting READ waiting NOTIFY changed)

 public:
  static constexpr const char* kPrefsKey = "hub.refundsToSend";
  using Options = RefundBookOptions;
  // The hub links to offer refunds on and to hear the hub's book from; entries may be none.
  using Clients = std::function<std::vector<lan::MasterClient*>()>;
  // The card machine's last word on the refund of an order: true made, false not made, none unknown.
  using FollowUp = std::function<QCoro::Task<std::optional<bool>>(QString orderId)>;

  struct Entry {
    RefundNote note;
    QString state;  // "started" or "made"
    QString orderId;
    QString day;  // the hub's day of the payment (YYYY-MM-DD); empty: the current one
    std::int64_t atMs = 0;
  };

  RefundBook(Preferences& prefs, DevLog& log, const Clock& clock, Clients clients, Options options = {},
             QObject* parent = nullptr);
  ~RefundBook() override;

  // A refund is running on this till.
  bool busy() const { return !running_.isEmpty(); }
  // Starts one refund: writes it down as started and answers its refund id, once on disk; none while another runs
  // (or when it could not be written down: then nothing may be asked of the machine).
  QCoro::Task<std::optional<QString>> start(RefundNote note, QString orderId, std::optional<QDateTime> paidAt);
  // The money went: kept as made (on disk when this completes), then offered to the hub. Ends the running refund.
  QCoro::Task<> made(QString refundId);
  // Nothing was refunded: forgotten. Ends the running refund.
  QCoro::Task<> notMade(QString refundId);
  // A refund made without a start (the card reader's), kept as made and offered; on disk when this completes.
  QCoro::Task<> add(RefundNote note, std::optional<QDateTime> paidAt);
  // Settles the refunds a restart left started.
  QCoro::Task<> recover(FollowUp followUp);

  // The money of this till's refunds of a payment that the payment's refunds (`shownRefundIds`) do not show.
  double unshownFor(const QString& paymentId, const QString& zettleRef, const QStringList& shownRefundIds) const;
  // Refunds kept until the hub shows them.
  int waiting() const { return int(kept_.size()); }
  const std::vector<Entry>& kept() const { return kept_; }
  // Offers every made refund the hub has not shown yet (those offered on that link within the retry time are left
  // to their answer) and listens to every link; the number still kept.
  int flush();
  // A fresh refund id ("refund-" and 16 random hexadecimal digits).
  static QString newRefundId();

 Q_SIGNALS:
  void changed();
  // The hub's book shows these refunds.
  void confirmed(const QStringList& refundIds);

 private:
  void load();
  QCoro::Task<bool> save();
  QCoro::Task<> saveLater();
  void listen();
  void heard(const Json& message);
  void arm();
  Entry* find(const QString& refundId);
  lan::MasterClient* openLink() const;

  Preferences& prefs_;
  DevLog& log_;
  const Clock& clock_;
  Clients clients_;
  Options options_;
  std::vector<Entry> kept_;
  std::deque<Entry> recent_;  // shown by the hub, still counted for older lists
  QString running_;
  struct Heard {
    QPointer<lan::MasterClient> client;
    QMetaObject::Connection events;
    QMetaObject::Connection link;
  };
  std::vector<Heard> heard_;
  struct Offered {
    const void* link = nullptr;
    std::int64_t atMs = 0;
  };
  QHash<QString, Offered> offered_;
  QTimer retry_;
  TaskScope scope_;  // last: its tasks end before the members above go
};

}  // namespace refunds
}  // namespace tavrin
