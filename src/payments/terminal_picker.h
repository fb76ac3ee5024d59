#pragma once
// The card-machine picker: a bottom sheet that lists the branch's network card machines and lets staff choose one.
// The till checkout of a mobile till opens it before each card payment on a machine (with the amount, and a way
// out for a card taken on a machine by hand); the till settings open it without an amount to choose the machine
// offered first. The picker never stores the choice: it answers a `TerminalPick` and the caller stores it.
//
// The last list fetched for each branch is remembered (in memory for the process, and in the preference
// "mobileTill.machines.v2." + the branch's subdomain), and the sheet opens with it without a request.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "lan/lan_wait.h"
#include "net/http_client.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class DevLog;
class Preferences;

struct CardMachine {
  QString tpi;                // never empty in a list
  QString status;             // upper case; empty for a machine read from memory
  QString name;
  QStringList usedBy;

  bool offline() const { return status == QLatin1String("OFFLINE"); }
  bool busy() const { return status == QLatin1String("BUSY") || status == QLatin1String("IN_USE"); }
  QString title() const;
  bool titledByTid() const { return name.isEmpty() && usedBy.isEmpty(); }
  // {"tpi", "name", "usedBy"}; the status is never written.
  Json toJson() const;
  static CardMachine remembered(const Json& m);
};

struct TerminalPick {
  bool cancelled = false;
  bool byHand = false;
  std::optional<QString> tpi;

  static TerminalPick chosen(QString tpi) { return {false, false, std::move(tpi)}; }
  static TerminalPick hand() { return {false, true, std::nullopt}; }
  static TerminalPick none() { return {true, false, std::nullopt}; }
};

// What the picker reads of the device session, each at every use.
struct PickerDevice {
  std::function<QString()> branch;      // the branch's subdomain
  std::function<QString()> terminalId;  // the machine chosen on this device
  std::function<QString()> cloudBase;
  std::function<HttpHeaders()> headers;
};

// The lists fetched per branch: held for the process, kept in the preferences.
class CardMachines {
 public:
  explicit CardMachines(Preferences& prefs) : prefs_(prefs) {}
  static QString keyOf(const QString& branch) { return QStringLiteral("mobileTill.machines.v2.") + branch; }
  std::optional<QList<CardMachine>> remembered(const QString& branch);
  void keep(const QString& branch, const QList<CardMachine>& list);

 private:
  Preferences& prefs_;
  QHash<QString, QList<CardMachine>> held_;
};

// Ranks: the machine used last first, then ready ones, busy ones, machines off the network; then by title.
QList<CardMachine> sortedMachines(QList<CardMachine> list, const QString& currentId);

// The sheet's state. One object per opening; it answers once through `answered`.
class TerminalPicker : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
  Q_PROPERTY(bool byHandOffered READ byHandOffered NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  // Each {tpi, title, subtitle, chip, chipColour, current, pickable}, in sorted order.
  Q_PROPERTY(QVariantList machines READ machinesForScreens NOTIFY changed)

 public:
  struct Services {
    HttpClient& http;
    DevLog& log;
    CardMachines& memory;
    PickerDevice device;
    int timeoutMs = 15000;
  };

  // `amountText`: the formatted amount of a card payment; none when opened from the settings.
  TerminalPicker(Services services, std::optional<QString> amountText, QObject* parent = nullptr);
  ~TerminalPicker() override;

  // Opens with the remembered list, else fetches it.
  QCoro::Task<> open();
  // Fetches the list (the refresh button and "Try again").
  QCoro::Task<> load();
  Q_INVOKABLE void reload();
  Q_INVOKABLE void pick(const QString& tpi);
  Q_INVOKABLE void takeByHand();
  Q_INVOKABLE void close();

  // Waits for the answer (the cancelled shape when the sheet goes without one).
  QCoro::Task<TerminalPick> answerWhenGiven();
  // The answer; the cancelled shape until one is given.
  const TerminalPick& answer() const { return answer_; }
  bool answeredYet() const { return answered_; }
  const std::optional<QList<CardMachine>>& machines() const { return machines_; }

  QString title() const;
  QString subtitle() const;
  bool loading() const { return loading_; }
  QString message() const { return message_.value_or(QString()); }
  bool canRetry() const { return message_.has_value() && !noConnectKey_; }
  bool byHandOffered() const;
  bool empty() const { return !loading_ && !message_ && machines_ && machines_->isEmpty(); }
  QVariantList machinesForScreens() const;

 Q_SIGNALS:
  void changed();
  void answered();

 private:
  void finish(TerminalPick pick);

  Services s_;
  std::optional<QString> amount_;
  std::optional<QList<CardMachine>> machines_;
  std::optional<QString> message_;
  bool noConnectKey_ = false;
  bool loading_ = true;
  bool answered_ = false;
  TerminalPick answer_ = TerminalPick::none();
  lan::OneShot<TerminalPick> shot_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  TaskScope scope_;
};

}  // namespace tavrin
