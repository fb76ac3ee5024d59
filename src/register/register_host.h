#pragma once
// How screens get a register: the till's role app makes one host with the application's services, puts it in its
// screen tree, and each register screen asks it for its state (`open`), which then belongs to that screen. The
// register's questions are asked over that screen (`QmlRegisterAsks`): its own dialogs and sheets, the keyboard,
// the manager's sign-in, and the till layout screen the tree names "tillLayout".

#include "register/register_asks.h"
#include "register/register_core.h"
#include "register/register_state.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace tavrin {

class QmlRegisterAsks : public QObject, public RegisterAsks {
  Q_OBJECT

 public:
  explicit QmlRegisterAsks(QQuickItem* screen, QObject* parent = nullptr);

  QCoro::Task<bool> optionPicker(OptionPickerState* picker, bool asSheet) override;
  QCoro::Task<std::optional<QString>> keyboard(QString title, QString initial, bool number, QString prefix) override;
  QCoro::Task<std::optional<bool>> leftOverLines(LeftOverQuestion question) override;
  QCoro::Task<std::optional<CustomItemAnswer>> customItem() override;
  QCoro::Task<> whichTable(WhichTableState* sheet) override;
  QCoro::Task<> allergies(AllergySheetState* sheet) override;
  QCoro::Task<> savedTickets() override;
  void closeSavedTickets() override;
  bool managerSignedIn() const override;
  QCoro::Task<> managerSignIn(QString title, QString line) override;
  QCoro::Task<> tillLayout() override;

  // The register whose parked tickets the saved sheet shows.
  void setRegister(RegisterState* reg) { register_ = reg; }

 Q_SIGNALS:
  // The saved tickets' sheet is asked to close.
  void savedClosing();

 private:
  QCoro::Task<std::optional<QVariant>> sheet(QString file, QVariantMap properties);

  QPointer<QQuickItem> screen_;
  QPointer<RegisterState> register_;
};

class RegisterHost : public QObject {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  explicit RegisterHost(RegisterServices services, QObject* parent = nullptr);
  // Every register still open is disposed: its screen may outlive the host, the services must not be used again.
  ~RegisterHost() override;

  // The register of a screen: the Sales tab (no tab), a table's round (its tab's id) or the waiter's order page
  // (`orderOnly`). Owned by the screen. None for a tab that is not open.
  Q_INVOKABLE QObject* open(QQuickItem* screen, const QString& tabId = {}, bool orderOnly = false);
  // The same with the inputs as the C++ openers have them (lines added to a takeaway order among them).
  RegisterState* openFor(QQuickItem* screen, RegisterInputs inputs);
  // The checkout, once the till has one.
  void setCheckout(CheckoutOpener* checkout) { services_.checkout = checkout; }
  RegisterServices& services() { return services_; }

 private:
  RegisterServices services_;
  QList<QPointer<RegisterState>> opened_;
};

}  // namespace tavrin

namespace tavrin {

// How a register screen finds the till's register host: the object named "registerHost" in the screen tree above it
// (QML: `RegisterHosts.find(screen)`).
class RegisterHosts : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QObject* find(QQuickItem* item) const;
};

}  // namespace tavrin
