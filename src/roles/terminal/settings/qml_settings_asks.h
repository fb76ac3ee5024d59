#pragma once
// The till settings' questions answered on screen: this module's dialogs (the list, the PIN change, the sensor
// key, a line of text, a table's edit, a run of tables, "Add somebody"), the shared confirmation and unpair
// dialogs, the manager's sign-in, approval and PIN sheet, the manager console and the card-machine picker, each
// over the page item that asks. A question whose page has gone answers nothing.
//
// Each call keeps what it needs in its own frame: the asks may go (with their page) while a question is open.

#include "roles/terminal/settings/settings_asks.h"

#include <QPointer>
#include <QQuickItem>

namespace tavrin {

class SharedElements;

class QmlSettingsAsks : public SettingsAsks {
 public:
  // `session`: the device session, which the unpair question unpairs.
  QmlSettingsAsks(QQuickItem* screen, QObject* session);

  QCoro::Task<std::optional<int>> choose(QString title, QVariantList entries) override;
  QCoro::Task<std::optional<PinChangeAnswer>> changePin(QString name, int digits) override;
  QCoro::Task<std::optional<QString>> sensorKey() override;
  QCoro::Task<std::optional<QString>> text(QString title, QString hint, QString initial) override;
  QCoro::Task<std::optional<TableEditAnswer>> editTable(QVariantMap table, QStringList rooms) override;
  QCoro::Task<std::optional<TableRunAnswer>> addTables(QStringList rooms) override;
  QCoro::Task<std::optional<NewPersonAnswer>> addPerson(QString bossPin, QString staffPin) override;
  QCoro::Task<bool> confirm(QString title, QString text, QString confirm) override;
  QCoro::Task<bool> confirmUnpair() override;
  QCoro::Task<> managerSignIn() override;
  QCoro::Task<bool> askManager(QString reason) override;
  QCoro::Task<std::optional<QString>> managerPin(StaffMember manager,
                                                 std::function<void(const QString&)> onNewHash) override;
  QCoro::Task<> managerMode() override;
  QCoro::Task<TerminalPick> pickTerminal(TerminalPicker* picker) override;
  QCoro::Task<> cardMachine() override;

 private:
  // The shared elements of the page's engine; none once the page has gone.
  SharedElements* elements() const;

  QPointer<QQuickItem> screen_;
  QPointer<QObject> session_;
};

}  // namespace tavrin
