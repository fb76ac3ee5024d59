#pragma once
// The stand-alone shop's direct client of Dojo's card-terminal REST API (payment intents, terminal sessions,
// terminals) with the shop owner's own key. It turns the provider's intents and sessions into exactly the answers
// the till expects of the cloud's device API, so the till's card sale, refunds and recovery run unchanged.
//
//   auto dojo = std::make_shared<DojoClient>(DojoClientServices{zone, clock, keys, log, ids, base}, accountId);
//   co_await dojo->load();                        // reads the key from the secure store
//   DojoAnswer a = co_await dojo->sale("", "GBP", "", "T100", 12.5);
//
// Every request goes through the application-wide client to "<base>/…" with the key in its "Authorization"
// header; the answer's head must come within 20 s and its body within 20 s more, and a body past 1 MiB is
// refused. Nothing is retried but the re-reads of an earlier sale on the same terminal. The key never leaves the
// secure store but in that header: it is not logged, not put in an answer or an error text, and not kept anywhere
// else. Every answer of the provider is masked as it arrives (each text and name that quotes the key, whatever
// its letters' case), so no word of the provider passed on to the till, the log or a screen carries it.
//
// What it remembers lives in memory only, each table bounded: the machines' API ids (300 s), the sale last
// started on each terminal and the reverse (pruned past 200), the payment intents of unpaid sales for reuse by a
// retry of the same amount (900 s, capped), and the terminals with a sale being started (one at a time).
//
// Each operation waits through the client's task scope. A caller is always answered: when the client goes (the
// shop closes) while an operation waits, the operation answers as a failed one does ("Could not reach Dojo: the
// shop closed" for a sale or refund, the machine list refused, a read or status that could not reach Dojo, a cancel
// or signature refused for want of a key; once sent, a cancel or signature gets the provider's own answer), and
// nothing of the client is touched again.

#include "core/platform/task_scope.h"
#include "net/http_client.h"
#include "solin/local/dojo_local.h"
#include "solin/solin_account.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <optional>
#include <QSet>
#include <functional>
#include <memory>

namespace tavrin {

class Clock;
class DevLog;
class DojoKeyStore;
class ZoneClient;

struct DojoTimings {
  int headMs = 20000;       // the answer's head
  int bodyMs = 20000;       // then its body
  int keyReadMs = 5000;     // the key's read from the secure store
  int rereadPauseMs = 500;  // between the re-reads of an earlier sale
  int rereads = 6;
  qsizetype largestBody = 1 << 20;
  std::int64_t idCacheMs = 300'000;
  std::int64_t unpaidMs = 900'000;
  int unpaidCap = 256;
  int ownersPruneAbove = 200;
};

struct DojoClientServices {
  ZoneClient& http;
  const Clock& clock;
  DojoKeyStore& keys;
  DevLog& log;
  // The software-house and reseller ids, read at each request.
  std::function<DojoIds()> ids;
  // "https://" and the provider's API host (`dojo::apiBase`).
  QString base;
  DojoTimings timings = {};
};

// One read of the key from the secure store, which the operations that need the key wait for together.
class DojoKeyRead : public QObject {
  Q_OBJECT

 public:
  bool done = false;
  bool failed = false;
  bool applied = false;
  QString failure;
  std::optional<QString> key;

 Q_SIGNALS:
  // The store answered.
  void answered();
  // The client took the answer, or gave up waiting for it.
  void ended();
};

class DojoClient : public DojoLocal {
 public:
  DojoClient(DojoClientServices services, QString accountId);
  ~DojoClient() override;

  // Reads the key once; a read that failed or timed out is tried again at the next operation (logged once).
  QCoro::Task<> load() override;
  bool hasKey() const override { return key_ && !key_->isEmpty(); }
  bool ownsAt(const QString& at) const override;
  QString accountId() const override { return accountId_; }
  std::optional<QString> keyEnding() const override;
  QCoro::Task<> saveKey(QString text) override;
  QCoro::Task<> removeKey() override;

  QCoro::Task<DojoAnswer> terminals() override;
  QCoro::Task<DojoAnswer> sale(QString terminalApiId, QString currency, QString reference, QString terminalId,
                               double amount) override;
  QCoro::Task<DojoAnswer> refund(QString terminalApiId, QString currency, QString intentId, QString terminalId,
                                 double amount) override;
  QCoro::Task<Json> read(QString at) override;
  QCoro::Task<DojoAnswer> status(QString at) override;
  QCoro::Task<DojoAnswer> cancel(QString at) override;
  QCoro::Task<DojoAnswer> signature(QString at, bool accepted) override;
  bool superseded(const QString& at) const override;

  const QString& base() const { return s_.base; }

  // The sizes of the tables, for tests and benchmarks.
  struct Sizes {
    int idCache = 0;
    int liveSessions = 0;
    int liveOwners = 0;
    int unpaid = 0;
    int starting = 0;
  };
  Sizes sizes() const;

  // One answer of the provider.
  struct Reply {
    int status = 0;
    Json body;  // discarded when the body was empty or not JSON
    bool json() const { return !body.is_discarded(); }
  };

 private:
  struct CachedId {
    QString apiId;
    std::int64_t atMs = 0;
  };
  struct Unpaid {
    QString intentId;
    std::int64_t atMs = 0;
  };

  // The operations themselves; the public ones above answer their callers whatever becomes of the client.
  QCoro::Task<> loadHere();
  QCoro::Task<> saveKeyHere(QString text);
  QCoro::Task<> removeKeyHere();
  QCoro::Task<DojoAnswer> terminalsHere();
  QCoro::Task<DojoAnswer> saleHere(QString terminalApiId, QString currency, QString reference, QString terminalId,
                                   double amount);
  QCoro::Task<DojoAnswer> refundHere(QString terminalApiId, QString currency, QString intentId, QString terminalId,
                                     double amount);
  QCoro::Task<Json> readHere(QString at);
  QCoro::Task<DojoAnswer> statusHere(QString at);
  // The provider's answer to a cancel or a signature, once asked for, is the caller's answer even when the client
  // goes meanwhile; only the wait for the key goes through the scope.
  QCoro::Task<DojoAnswer> cancelHere(QString at);
  QCoro::Task<DojoAnswer> signatureHere(QString at, bool accepted);
  // The key read, or a read that failed tried again; operations wait for it, the local backend does not.
  QCoro::Task<> ready();
  QCoro::Task<> readKey();
  // One provider request; throws HttpError on a time-out, a network failure or an oversized body.
  QCoro::Task<Reply> call(QByteArray method, QString path, std::optional<Json> body = std::nullopt);
  HttpHeaders headers(bool withBody) const;
  // A text for an answer or the log with the key masked out.
  QString masked(const QString& text) const;
  QCoro::Task<QString> apiIdFor(QString terminalId, QString knownApiId);
  QCoro::Task<QString> intentStatus(QString intentId);
  QCoro::Task<DojoAnswer> start(bool refund, QString knownApiId, QString currency, QString terminalId,
                                std::int64_t minorUnits, QString intentId);
  // The earlier sale on the terminal, settled before a new one starts: none to go on, else the answer.
  QCoro::Task<std::optional<DojoAnswer>> settleEarlier(QString terminalId);
  void markLive(const QString& terminalId, const QString& at);
  void dropLive(const QString& terminalId, const QString& at);
  void forgetUnpaid(const QString& intentId);
  void pruneUnpaid();
  void deleteIntent(const QString& intentId);

  DojoClientServices s_;
  QString accountId_;
  std::optional<QString> key_;
  bool loaded_ = false;
  std::shared_ptr<DojoKeyRead> reading_;  // the read under way
  bool readFailed_ = false;
  bool failureLogged_ = false;
  int generation_ = 0;  // a key saved or removed since a read began makes that read's answer stale
  QHash<QString, CachedId> idCache_;      // lower-cased terminal id → its API id
  QHash<QString, QString> liveSessions_;  // terminal id → the reference of the sale last started there
  QHash<QString, QString> liveOwners_;    // reference → terminal id
  QHash<QString, Unpaid> unpaid_;         // "<sale reference>|<minor units>" → its intent
  QSet<QString> starting_;                // lower-cased terminal ids with a sale being started
  TaskScope scope_;                       // last: closes before the tables go
};

}  // namespace tavrin
