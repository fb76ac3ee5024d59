#pragma once
// The stock screen as state: the sections on the left (off sale, extras, off in the panel, each category), the
// rows of the chosen one, and switching a product or an extra on or off. A product switches at once (the menu
// undoes it when the hub or the cloud refuses); an extra switches only after a manager's approval ("Who is taking
// it off?") and shows its new state while the change is on its way.

#include "core/platform/task_scope.h"
#include "roles/terminal/rules/stock_rules.h"

#include <QHash>
#include <QObject>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class DeviceSession;
class MenuRepo;
class TableStoreLink;

class Menu86State : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* menu READ menu WRITE setMenu NOTIFY inputsChanged)
  Q_PROPERTY(QObject* tables READ tables WRITE setTables NOTIFY inputsChanged)
  Q_PROPERTY(QObject* session READ session WRITE setSession NOTIFY inputsChanged)
  // The screen: the manager's sheets open over its window.
  Q_PROPERTY(QQuickItem* screen READ screen WRITE setScreen NOTIFY inputsChanged)
  Q_PROPERTY(QString section READ section WRITE setSection NOTIFY listsChanged)
  // {"key", "name", "off"}.
  Q_PROPERTY(QVariantList sections READ sections NOTIFY listsChanged)
  // {"name", "sub", "off", "tappable"}; `tapRow(i)` switches row i.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY listsChanged)
  // "3 off sale", or "none off".
  Q_PROPERTY(QString offText READ offText NOTIFY listsChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY listsChanged)
  Q_PROPERTY(bool hasMenu READ hasMenu NOTIFY listsChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY listsChanged)
  // Nothing on sale because every item of the menu waits for its price.
  Q_PROPERTY(bool awaitingPrices READ awaitingPrices NOTIFY listsChanged)

 public:
  explicit Menu86State(QObject* parent = nullptr);
  ~Menu86State() override;

  QObject* menu() const;
  void setMenu(QObject* menu);
  QObject* tables() const;
  void setTables(QObject* tables);
  QObject* session() const;
  void setSession(QObject* session);
  QQuickItem* screen() const { return screen_; }
  void setScreen(QQuickItem* screen);
  QString section() const;
  void setSection(const QString& key);
  QVariantList sections() const;
  QVariantList rows() const;
  QString offText() const;
  bool busy() const { return busy_ > 0; }
  bool hasMenu() const;
  bool loading() const;
  bool awaitingPrices() const;

  Q_INVOKABLE void tapRow(int index);
  Q_INVOKABLE void refresh();
  QCoro::Task<> setItem(QString itemId, bool available);
  QCoro::Task<> setExtra(QString name, bool available);

 Q_SIGNALS:
  void inputsChanged();
  void listsChanged();
  // A red notice for the screen.
  void notice(const QString& text);

 private:
  stock::StockMenu stockMenu() const;
  std::vector<stock::Row> currentRows() const;

  QPointer<MenuRepo> menu_;
  QPointer<TableStoreLink> tables_;
  QPointer<DeviceSession> session_;
  QPointer<QQuickItem> screen_;
  QMetaObject::Connection menuConn_;
  QString section_ = QStringLiteral("off");
  QHash<QString, bool> pending_;  // an extra's name to the off state shown while its change is on its way
  int busy_ = 0;
  TaskScope scope_;
};

}  // namespace tavrin
