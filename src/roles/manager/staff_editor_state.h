#pragma once
// The console's staff tab (QML: `StaffEditorState`): the shop's staff accounts as the manager API keeps them, the
// switch that deactivates (DELETE) or reactivates (PUT "isActive") an account, and the save of the edit sheet,
// which sends only the fields it edits.

#include "roles/manager/manager_view.h"


namespace tavrin {

class StaffEditorState : public ManagerListView {
  Q_OBJECT
  QML_ELEMENT
  // rows: {initial, title, email, role, roleKey, active} per account, in the server's order.

 public:
  explicit StaffEditorState(QObject* parent = nullptr);

  // What the sheet starts with for the account in that place, or for a new one (-1): {isNew, firstName, lastName,
  // email, role}.
  Q_INVOKABLE QVariantMap sheetOf(int index) const;
  Q_INVOKABLE void save(int index, const QString& firstName, const QString& lastName, const QString& email,
                        const QString& password, const QString& role);
  Q_INVOKABLE void setActive(int index, bool active);

 protected:
  QCoro::Task<> fetch() override;
};

}  // namespace tavrin
