#pragma once
// The console's menu view (QML: `MenuItemsState`): the shop's menu items, sorted by name, with the search that
// follows every keystroke, the on-sale switch, the editing sheet's copies (`ItemEditor`) and the picture change.
// The item list is read on a worker; the screen gets a list model over it.

#include "roles/manager/image_picker.h"
#include "roles/manager/manager_rules.h"
#include "roles/manager/manager_view.h"

#include <QAbstractListModel>
#include <QQuickItem>
#include <QVariantList>
#include <memory>

namespace tavrin {

class MenuItemsState;

// The rows the search lets through.
class MenuItemsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ANONYMOUS

 public:
  enum Role { IdRole = Qt::UserRole + 1, NameRole, PriceRole, IngredientsRole, ImageRole, ActiveRole };
  explicit MenuItemsModel(MenuItemsState& state);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  void reset(QList<int> shown);
  void changed(int itemIndex);

 private:
  MenuItemsState& state_;
  QList<int> shown_;
};

// The editing sheet's copies of one item; nothing of the item changes until `save` succeeds.
class ItemEditor : public QObject {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString priceText MEMBER priceText_ NOTIFY changed)
  Q_PROPERTY(QString takeawayText MEMBER takeawayText_ NOTIFY changed)
  Q_PROPERTY(QStringList ingredients READ ingredients NOTIFY changed)
  Q_PROPERTY(QString newIngredient MEMBER newIngredient_ NOTIFY changed)
  // {id, name, chosen} per loaded option group.
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)

 public:
  ItemEditor(MenuItemsState& state, const manager_rules::ItemRecord& item, QVariantList groups);

  const QString& itemId() const { return id_; }
  const QString& name() const { return name_; }
  const QStringList& ingredients() const { return ingredients_; }
  QVariantList groups() const;
  const QList<manager_rules::ChosenGroup>& chosen() const { return chosen_; }
  void setTexts(const QString& price, const QString& takeaway);

  Q_INVOKABLE void removeIngredient(int index);
  // Appends the new ingredient, trimmed, when it is not empty, and empties the field.
  Q_INVOKABLE void addIngredient();
  Q_INVOKABLE void toggleGroup(const QString& id);
  // What a price field shows under it: "" when its text reads as a price (or is empty and `emptyAllowed`); the
  // sheet saves only then.
  Q_INVOKABLE QString priceProblem(const QString& text, bool emptyAllowed) const;
  // The sheet closes with its answer: save, a picture from the camera or the library, or nothing.
  Q_INVOKABLE void save();
  Q_INVOKABLE void camera();
  Q_INVOKABLE void library();
  Q_INVOKABLE void discard();

 Q_SIGNALS:
  void changed();
  void closed();

 private:
  void close();

  QPointer<MenuItemsState> state_;
  QString id_;
  QString name_;
  double price_ = 0;
  QString priceText_;
  QString takeawayText_;
  QStringList ingredients_;
  QString newIngredient_;
  QVariantList groupList_;
  QList<manager_rules::ChosenGroup> chosen_;
  bool closed_ = false;
};

class MenuItemsState : public ManagerView {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
  Q_PROPERTY(QAbstractListModel* items READ items CONSTANT)
  Q_PROPERTY(int count READ count NOTIFY changed)
  // {id, name} per option group of the last load that gave a list.
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
  // The "_id" of the item whose change runs; empty when none.
  Q_PROPERTY(QString busyItem READ busyItem NOTIFY changed)
  // The screen that the picture chooser opens over.
  Q_PROPERTY(QQuickItem* view MEMBER view_ NOTIFY changed)
  // Tests hand in a picker of their own; by default the file chooser.
  Q_PROPERTY(QObject* picker READ pickerObject WRITE setPickerObject NOTIFY changed)

 public:
  explicit MenuItemsState(QObject* parent = nullptr);
  ~MenuItemsState() override;

  const QString& search() const { return search_; }
  void setSearch(const QString& text);
  QAbstractListModel* items() { return &model_; }
  int count() const { return int(items_.size()); }
  QVariantList groups() const;
  const QString& busyItem() const { return busyItem_; }
  QObject* pickerObject() const { return picker_; }
  void setPickerObject(QObject* picker);

  const QList<manager_rules::ItemRecord>& records() const { return items_; }
  const manager_rules::ItemRecord* record(const QString& id) const;
  // Positions in `records()` of the rows shown.
  const QList<int>& shown() const { return shown_; }

  Q_INVOKABLE void setActive(const QString& id, bool active);
  // Opens the editing sheet's copies of an item (owned by this state until the sheet closes); null when unknown.
  Q_INVOKABLE ItemEditor* edit(const QString& id);
  Q_INVOKABLE void changePicture(const QString& id, const QString& source);

  // The editor's answers.
  void saveItem(const QString& id, const QString& priceText, const QString& takeawayText, QStringList ingredients,
                QList<manager_rules::ChosenGroup> groups);
  void changePicture(const QString& id, ImageSource source);

 Q_SIGNALS:
  void searchChanged();

 protected:
  QCoro::Task<> fetch() override;

 private:
  friend class MenuItemsModel;
  int indexOf(const QString& id) const;
  void replace(int index, Json item);
  void setBusy(const QString& id);
  void clearBusy(const QString& id);
  // After a change: a failure is a red notice; a success applies `change` to the item and shows `done`.
  void settle(const QString& id, std::exception_ptr error, const std::function<void(Json&)>& change,
              const QString& done);
  QCoro::Task<> runActive(QString id, bool active);
  QCoro::Task<> runSave(QString id, Json body);
  // The save's write; the shop's answer (none when it answered nothing).
  QCoro::Task<std::optional<Json>> saveToApi(QString method, QString path, Json body);
  QCoro::Task<> runPicture(QString id, ImageSource source);
  // The picture at `path` uploaded and set on the item; its address.
  QCoro::Task<QString> uploadPicture(QString id, QString path);

  QString search_;
  QList<manager_rules::ItemRecord> items_;
  QList<int> shown_;
  QList<Json> groups_;
  MenuItemsModel model_;
  QString busyItem_;
  QPointer<QQuickItem> view_;
  FileImagePicker ownPicker_;
  QPointer<ImagePicker> picker_;
};

}  // namespace tavrin
