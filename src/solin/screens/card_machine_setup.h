#pragma once
// The stand-alone shop's card-machine set-up (QML: `SolinCardMachineScreen` over `CardMachineSetupState`): how the
// shop takes cards (Dojo, Zettle, another machine; saved on the account), the Dojo merchant id, the Dojo API key
// (kept in the device's secure store through the shop's Dojo client; only its last four characters are ever
// shown), the machines Dojo lists for the key and the one beside this till (kept in the shop's own record).
//
//   co_await openSolinCardMachine(link, caller);   // opens the screen over `caller` and waits until it closes
//
// The screen uses the running shop's Dojo client and store when the installed shop is the signed-in account's, so
// a key or machine saved takes effect at once; otherwise it opens the account's store and a client of its own for
// as long as it is open. Every action is refused while one runs (`busy`); a failure's text is `message`.

#include "core/platform/task_scope.h"
#include "solin/solin_api.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace tavrin {

class DevLog;
class DojoLocal;
class DojoShop;
class SolinLink;
class SolinSession;

struct CardMachineSetupServices {
  QPointer<SolinSession> session;
  // A client of the account service (the screen's `api`).
  std::function<SolinApi()> api;
  std::shared_ptr<DojoLocal> dojo;
  std::shared_ptr<DojoShop> shop;
  DevLog* log = nullptr;
};

class CardMachineSetupState : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(bool hasAccount READ hasAccount NOTIFY changed)
  Q_PROPERTY(QString provider READ provider NOTIFY changed)
  Q_PROPERTY(bool showsDojo READ showsDojo NOTIFY changed)
  Q_PROPERTY(QString mid READ mid WRITE setMid NOTIFY changed)
  Q_PROPERTY(QString key READ key WRITE setKey NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool hasKey READ hasKey NOTIFY changed)
  Q_PROPERTY(QString keyLine READ keyLine NOTIFY changed)
  Q_PROPERTY(QVariantList found READ found NOTIFY changed)
  Q_PROPERTY(QString chosen READ chosen NOTIFY changed)
  Q_PROPERTY(QString chosenLine READ chosenLine NOTIFY changed)
  Q_PROPERTY(QString midWarning READ midWarning NOTIFY changed)
  Q_PROPERTY(QString keyHint READ keyHint CONSTANT)
  Q_PROPERTY(QString keyNote READ keyNote CONSTANT)

 public:
  explicit CardMachineSetupState(CardMachineSetupServices services, QObject* parent = nullptr);
  ~CardMachineSetupState() override;

  // How the screen shows a machine's status ("AVAILABLE" → "Ready").
  static QString statusWords(const QString& status);

  bool hasAccount() const;
  // The account's "cardProvider", "" before the first choice.
  QString provider() const;
  // The Dojo block shows for "dojo" and before the first choice.
  bool showsDojo() const;
  const QString& mid() const { return mid_; }
  void setMid(const QString& text);
  const QString& key() const { return key_; }
  void setKey(const QString& text);
  bool busy() const { return busy_; }
  const QString& message() const { return message_; }
  bool hasKey() const;
  // "A key ending in 1234 is saved."
  QString keyLine() const;
  // The machines of the last search: {"tpi", "apiId", "status", "words"} each, in the order found.
  const QVariantList& found() const { return found_; }
  // The shop's chosen machine, "" when none.
  QString chosen() const;
  QString chosenLine() const;
  // The merchant-id check's warning when the last receipt's MID differs from the account's; "" otherwise.
  QString midWarning() const;
  QString keyHint() const;
  QString keyNote() const;

  // Makes `provider` the shop's way of taking cards (with `mid` for Dojo when given).
  Q_INVOKABLE void saveCards(const QString& provider);
  Q_INVOKABLE void saveMid();
  Q_INVOKABLE void saveKey();
  Q_INVOKABLE void find();
  // The machine of the search at `index` becomes the one beside this till.
  Q_INVOKABLE void pick(int index);
  // After the owner agreed: the key is forgotten here and the chosen machine with it.
  Q_INVOKABLE void removeKey();
  Q_INVOKABLE void close() { Q_EMIT closeRequested(); }

  QCoro::Task<> saveCardsNow(QString provider, std::optional<QString> mid);
  QCoro::Task<> saveKeyNow();
  QCoro::Task<> findNow();
  QCoro::Task<> removeKeyNow();

 Q_SIGNALS:
  void changed();
  void closeRequested();

 private:
  // Fills the MID field from the account once, on the first look that has an account.
  void fillMidOnce();
  void setBusy(bool on, bool clearMessage = true);
  void fail(const QString& text);
  void run(QCoro::Task<> task, const QString& what);

  CardMachineSetupServices s_;
  QString mid_;
  QString key_;
  bool midFilled_ = false;
  bool busy_ = false;
  QString message_;
  QVariantList found_;
  QMetaObject::Connection watch_;
  TaskScope scope_;
};

// Opens the set-up screen of the signed-in account over `caller` and completes when it closes; nothing without a
// session or an account. A store that cannot be opened is logged and the screen does not open.
QCoro::Task<> openSolinCardMachine(QPointer<SolinLink> link, QPointer<QQuickItem> caller);

}  // namespace tavrin
