#pragma once
// The till layout screen as state: which menu categories stand in the sell screen's top strip and side column and
// in which order, moved by dragging chips, and saved to the shop's menu through the manager API (one request per
// category whose slot or place changed), after which the menu is read again and the screen closes.

#include "core/platform/task_scope.h"
#include "roles/terminal/rules/till_layout_rules.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class ManagerSession;
class MenuRepo;

class TillLayoutState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QObject* menu READ menu WRITE setMenu NOTIFY inputsChanged)
  Q_PROPERTY(QObject* manager READ manager WRITE setManager NOTIFY inputsChanged)
  // Chips as {"id", "name"}: the top strip, the side column and the pool of unplaced categories.
  Q_PROPERTY(QVariantList top READ top NOTIFY listsChanged)
  Q_PROPERTY(QVariantList side READ side NOTIFY listsChanged)
  Q_PROPERTY(QVariantList pool READ pool NOTIFY listsChanged)
  Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
  // The last save's failure as it prints itself ("Exception: …"); empty when there is none.
  Q_PROPERTY(QString error READ error NOTIFY stateChanged)

 public:
  explicit TillLayoutState(QObject* parent = nullptr);
  ~TillLayoutState() override;

  QObject* menu() const;
  void setMenu(QObject* menu);
  QObject* manager() const;
  void setManager(QObject* manager);
  QVariantList top() const { return chips(held_.top); }
  QVariantList side() const { return chips(held_.side); }
  QVariantList pool() const;
  bool saving() const { return saving_; }
  const QString& error() const { return error_; }
  const till_layout::Slots& held() const { return held_; }

  // `slot` "top" or "side"; anything else: the pool.
  Q_INVOKABLE void place(const QString& id, const QString& slot);
  Q_INVOKABLE bool accepts(const QString& slot, const QString& id) const;
  Q_INVOKABLE void save();
  QCoro::Task<> saveNow();

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void inputsChanged();
  void listsChanged();
  void stateChanged();
  // The save went through: the screen closes.
  void saved();

 private:
  QVariantList chips(const QStringList& ids) const;
  void takeSlots();

  QPointer<MenuRepo> menu_;
  QPointer<ManagerSession> manager_;
  QMetaObject::Connection menuConn_;
  till_layout::Slots held_;
  bool taken_ = false;
  bool saving_ = false;
  QString error_;
  bool complete_ = false;
  TaskScope scope_;
};

}  // namespace tavrin
