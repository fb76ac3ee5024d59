#pragma once
// The floor editor (QML `FloorSettingsScreen` over `FloorSettingsState`): the shop's table definitions grouped by
// room, read through the device API and changed through the manager API by a signed-in manager. After each change
// the list is read again and the till's table store re-reads its definitions.
//
// A run of new tables goes one request after another, one run at a time (the button is busy meanwhile), and stops
// at the first refusal without reading the list again. Table ids go into paths as one percent-encoded segment.

#include "roles/terminal/settings/settings_page.h"

#include <QStringList>
#include <QVariantList>
#include <qcoro/qcorotask.h>

#include <vector>

namespace tavrin {

class FloorSettingsState : public SettingsPageState {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  // {room ("" for none), title, subtitle, named, chips: [{index, text}]}, in the rooms' order.
  Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
  Q_PROPERTY(bool adding READ adding NOTIFY changed)

 public:
  static constexpr int kNoticeMs = 4000;

  explicit FloorSettingsState(QObject* parent = nullptr);
  ~FloorSettingsState() override;

  bool loading() const { return loading_; }
  QString error() const { return error_; }
  bool empty() const { return tables_.empty(); }
  QVariantList cards() const { return cards_; }
  bool adding() const { return adding_; }
  const std::vector<Json>& tables() const { return tables_; }

  Q_INVOKABLE void load();
  Q_INVOKABLE void edit(int index);
  Q_INVOKABLE void addTables();
  Q_INVOKABLE void renameRoom(const QString& room);

  QCoro::Task<> loadNow();
  QCoro::Task<> editNow(int index);
  QCoro::Task<> addTablesNow();
  QCoro::Task<> renameRoomNow(QString room);

 Q_SIGNALS:
  void changed();

 protected:
  void onAttached() override;

 private:
  // One change through the manager API, then the list and the table store read again.
  QCoro::Task<> write(QString method, QString path, Json body);
  QCoro::Task<> reread();
  void rebuild();
  void run(QCoro::Task<> task, const QString& what);
  static QString pathOf(const Json& table);

  bool loading_ = true;
  QString error_;
  std::vector<Json> tables_;
  QVariantList cards_;
  bool adding_ = false;
};

}  // namespace tavrin
