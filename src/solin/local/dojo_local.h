#pragma once
// What the stand-alone shop's card-terminal routes need of its Dojo card-terminal client and of the shop's
// card-terminal settings. The client that talks to Dojo's REST API and the settings view over the shop's store
// sit behind these two interfaces; the routes hand the client's answers (a status and a JSON body) to the till
// unchanged.
//
// A terminal reference ("at") is an https address on the Dojo API host, "#", and the terminal session id.

#include "core/domain/json.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace tavrin {

struct DojoAnswer {
  int status = 0;
  Json body = Json::object();
};

class DojoLocal {
 public:
  virtual ~DojoLocal() = default;

  // Reads the account's API key once (later calls return at once); never throws.
  virtual QCoro::Task<> load() = 0;
  // A non-empty key is loaded.
  virtual bool hasKey() const = 0;
  // An https address on the Dojo API host without a query.
  virtual bool ownsAt(const QString& at) const = 0;

  virtual QCoro::Task<DojoAnswer> terminals() = 0;
  virtual QCoro::Task<DojoAnswer> sale(QString terminalApiId, QString currency, QString reference,
                                       QString terminalId, double amount) = 0;
  virtual QCoro::Task<DojoAnswer> refund(QString terminalApiId, QString currency, QString intentId,
                                         QString terminalId, double amount) = 0;
  // The session or intent a reference names: "finished", "ok", "result", "receipt", "ref", "auth", "last4",
  // "amount", "kind", ...; never throws (a session that cannot be reached is reported as not finished).
  virtual QCoro::Task<Json> read(QString at) = 0;
  virtual QCoro::Task<DojoAnswer> status(QString at) = 0;
  virtual QCoro::Task<DojoAnswer> cancel(QString at) = 0;
  virtual QCoro::Task<DojoAnswer> signature(QString at, bool accepted) = 0;

  // A later sale on the reference's terminal replaced it: its status is answered without asking Dojo.
  virtual bool superseded(const QString& at) const = 0;

  // The stand-alone account whose key this client uses.
  virtual QString accountId() const = 0;
  // The last four characters of the key held, none without one (the only part of the key ever shown).
  virtual std::optional<QString> keyEnding() const = 0;
  // Cleans the typed key (`cleanKey`) and keeps it in the secure store and here. Throws DojoKeyError when it
  // does not look like a key, and what the store threw when it could not be kept (nothing changes then).
  virtual QCoro::Task<> saveKey(QString text) = 0;
  // Forgets the key on this device (a store that cannot delete it is passed over) and everything remembered of
  // the machines and sales.
  virtual QCoro::Task<> removeKey() = 0;

  // The key a typed text holds, none when it does not look like one.
  static std::optional<QString> cleanKey(const QString& text);
  // The text after the first "#" of a reference, else "".
  static QString sessionOf(const QString& at);
  // The payment intent id (letters, digits, "_", "-") after "/payment-intents/", else "".
  static QString intentOf(const QString& text);
  // 4 to 64 characters, each a letter, a digit, "_" or "-".
  static bool isTerminalId(const QString& text);
};

// A typed text that does not look like a Dojo API key.
class DojoKeyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The shop's card-terminal settings (the meta value "dojo" of its store).
class DojoShop {
 public:
  virtual ~DojoShop() = default;
  // The shop's chosen terminal id, "" when none.
  virtual QString terminalId() = 0;
  // Dojo's API id of that terminal, "" when none.
  virtual QString terminalApiId() = 0;
  // Makes the machine the shop's chosen one (both ids trimmed).
  virtual void chooseTerminal(const QString& terminalId, const QString& terminalApiId) = 0;
  // No machine is chosen any more.
  virtual void clearTerminal() = 0;
  // The last merchant-id check ("result", "accountMid", "receiptMid", "at"), an empty object before the first.
  virtual Json midCheckDetail() = 0;
  // Records a card sale captured at `at` and checks the merchant id printed on its slip against the account's.
  // May throw; the routes ignore its failures.
  virtual void noteCapturedSale(std::optional<QString> accountMid, QDateTime at, Json receipt) = 0;
};

}  // namespace tavrin
