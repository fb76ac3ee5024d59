#pragma once
// The console's "Paid extras" screen (QML: `OptionGroupsState`): the shop's option groups with their values and
// prices, and the editing sheet's copies of one group (`GroupEditor`).

#include "roles/manager/manager_rules.h"
#include "roles/manager/manager_view.h"

#include <QVariantList>

namespace tavrin {

class OptionGroupsState;

class GroupEditor : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(bool isNew READ isNew CONSTANT)
  Q_PROPERTY(QString name MEMBER name_ NOTIFY changed)
  Q_PROPERTY(bool pickOne MEMBER pickOne_ NOTIFY changed)
  // {name, priceText} per row: what each row's fields start with.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)

 public:
  GroupEditor(OptionGroupsState& state, std::optional<Json> group);

  bool isNew() const { return id_.isEmpty(); }
  QVariantList rows() const;
  const QList<manager_rules::ValueRow>& values() const { return rows_; }
  void setName(const QString& name) { name_ = name; }

  Q_INVOKABLE void setRowName(int index, const QString& name);
  // The row's price is the text read as an amount, or 0.
  Q_INVOKABLE void setRowPrice(int index, const QString& text);
  Q_INVOKABLE void removeRow(int index);
  Q_INVOKABLE void addRow();
  // What a price field shows under it: "" when its text reads as a price (or is empty and `emptyAllowed`); the
  // sheet saves only then.
  Q_INVOKABLE QString priceProblem(const QString& text, bool emptyAllowed) const;
  Q_INVOKABLE void save();
  Q_INVOKABLE void discard();

 Q_SIGNALS:
  void changed();
  void rowsChanged();
  void closed();

 private:
  void close();

  QPointer<OptionGroupsState> state_;
  QString id_;
  QString name_;
  bool pickOne_ = false;
  QList<manager_rules::ValueRow> rows_;
  bool closed_ = false;
};

class OptionGroupsState : public ManagerView {
  Q_OBJECT
  QML_ELEMENT
  // {id, name, labels, kind} per group, in the server's order.
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)

 public:
  explicit OptionGroupsState(QObject* parent = nullptr);

  QVariantList groups() const;
  const QList<Json>& records() const { return groups_; }

  // The sheet's copies of the group in that place, or of a new group (-1).
  Q_INVOKABLE GroupEditor* edit(int index);

  // The editor's answer.
  void saveGroup(const QString& id, const QString& name, bool pickOne, const QList<manager_rules::ValueRow>& rows);

 protected:
  QCoro::Task<> fetch() override;

 private:
  QCoro::Task<> runSave(QString id, Json body);

  QList<Json> groups_;
};

}  // namespace tavrin
