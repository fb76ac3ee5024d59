#pragma once
// The console's devices tab (QML: `DevicesEditorState`): every device paired with the shop, whether it is online
// now, and the settings sheet of one device (`DeviceEditor`), which always sends its four settings.

#include "core/platform/task_scope.h"
#include "roles/manager/manager_view.h"

#include "core/domain/json.h"

#include <QVariantList>

namespace tavrin {

class DevicesEditorState;

class DeviceEditor : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString heading READ heading CONSTANT)
  Q_PROPERTY(QString role READ role CONSTANT)
  // {name, ticked} per tab a till can show, in their order.
  Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
  Q_PROPERTY(bool hasDrawer MEMBER hasDrawer_ NOTIFY changed)
  Q_PROPERTY(bool lanes READ lanes WRITE setLanes NOTIFY changed)
  Q_PROPERTY(QString orientation MEMBER orientation_ NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)

 public:
  DeviceEditor(DevicesEditorState& state, const Json& device, const QString& heading);

  const QString& heading() const { return heading_; }
  const QString& role() const { return role_; }
  QVariantList tabs() const;
  const QStringList& tabNames() const { return tabs_; }
  bool lanes() const { return ordersView_ == QLatin1String("lanes"); }
  void setLanes(bool on);
  bool saving() const { return saving_; }
  // The four settings as they are sent.
  Json body() const;

  Q_INVOKABLE void toggleTab(const QString& name);
  Q_INVOKABLE void save();
  Q_INVOKABLE void cancel();

 Q_SIGNALS:
  void changed();
  void closed();

 private:
  friend class DevicesEditorState;
  QCoro::Task<> runSave();
  // The settings sent through the console's session; fails when there is none.
  QCoro::Task<> sendSettings(QPointer<DevicesEditorState> state);
  void close();

  QPointer<DevicesEditorState> state_;
  QString id_;
  QString heading_;
  QString role_;
  QStringList tabs_;
  bool hasDrawer_ = true;
  QString ordersView_;
  QString orientation_;
  bool saving_ = false;
  bool closed_ = false;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

class DevicesEditorState : public ManagerListView {
  Q_OBJECT
  QML_ELEMENT
  // "2 of 5 online"
  Q_PROPERTY(QString summary READ summary NOTIFY changed)
  // rows: {icon, name, detail, online, status, dot, seen} per device, in the server's order.

 public:
  explicit DevicesEditorState(QObject* parent = nullptr);

  const QString& summary() const { return summary_; }

  // The sheet of the device in that place; null for a device without "_id".
  Q_INVOKABLE DeviceEditor* edit(int index);

 protected:
  QCoro::Task<> fetch() override;

 private:
  QString summary_;
};

}  // namespace tavrin
