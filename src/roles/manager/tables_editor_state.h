#pragma once
// The console's tables tab (QML: `TablesEditorState`): the shop's table definitions, which every till and handheld
// offers; adding, editing, retiring, restoring and deleting them.

#include "roles/manager/manager_view.h"


namespace tavrin {

class TablesEditorState : public ManagerListView {
  Q_OBJECT
  QML_ELEMENT
  // rows: {badge, title, detail, active} per table, in the server's order.

 public:
  explicit TablesEditorState(QObject* parent = nullptr);

  // What the sheet starts with: {isNew, number, name, room, seats}.
  Q_INVOKABLE QVariantMap sheetOf(int index) const;
  Q_INVOKABLE void save(int index, const QString& number, const QString& name, const QString& room,
                        const QString& seats);
  Q_INVOKABLE void setActive(int index, bool active);
  // Deletes the table (the screen has asked first).
  Q_INVOKABLE void remove(int index);
  // The delete question's title: "Delete table " and the number, "?".
  Q_INVOKABLE QString deleteTitle(int index) const;

 protected:
  QCoro::Task<> fetch() override;
};

}  // namespace tavrin
