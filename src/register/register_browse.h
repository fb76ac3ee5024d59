#pragma once
// The menu grid of the register: the category browser (Favorites, the visible categories of the chosen group in
// their saved order, the products with a home tile), the products of a page, the search results, the shortcut
// slots of the wide layout, favourites marked by a long press, tiles moved while the menu is unlocked, the drawer,
// and the way into the till layout. The visible categories are worked out once per menu; each refresh after that
// builds only the tiles that show, with the counts on the ticket and the allergy flags.

#include "register/register_core.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace tavrin {

// One product tile.
struct ProductTile {
  QString id;
  QString name;
  QString price;  // money text of the eat-in price
  QString thumb;  // picture address, "" for none
  int count = 0;  // on the ticket
  bool featured = false;
  bool takeawayOnly = false;
  bool flagged = false;  // holds an allergy in force
  std::uint32_t colour = 0;
  bool operator==(const ProductTile&) const = default;
};

// The product grid's tiles for the screen; a refresh that keeps the same products changes only the tiles that
// differ, so the grid keeps its place.
class ProductGridModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ rowCountAll NOTIFY countChanged)

 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    NameRole,
    PriceRole,
    ThumbRole,
    CountRole,
    FeaturedRole,
    TakeawayOnlyRole,
    FlaggedRole,
    ColourRole,
  };

  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int rowCountAll() const { return int(tiles_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void set(std::vector<ProductTile> tiles);
  const std::vector<ProductTile>& tiles() const { return tiles_; }
  QStringList ids() const;

 Q_SIGNALS:
  void countChanged();

 private:
  std::vector<ProductTile> tiles_;
};

class RegisterBrowse {
 public:
  explicit RegisterBrowse(RegisterCore& core);
  void dispose() { *alive_ = false; }

  // Works out what the grid shows for the state as it is now.
  void refresh();
  // The menu changed: the visible categories are worked out again at the next refresh.
  void menuChanged() { visibleFor_ = {}; }

  ProductGridModel& grid() { return grid_; }
  const QList<Category>& visible();
  bool grouped();
  bool browsing() const { return !c_.page.has_value(); }
  QString pageTitle();
  // Favorites, the categories of the group, the home-tile products: {kind ("favorites", "category", "product"), id,
  // label, image, colour, draggable, index}
  const QVariantList& categoryTiles() const { return categoryTiles_; }
  // The shortcut slots: {id, label, selected}
  QVariantList slot(const QString& name);
  bool hasProducts() const;

  // --- changes (each a guarded state change) ---------------------------------------------------------------------
  void openPage(const QString& page);
  void togglePage(const QString& page);
  void closePage();
  void pickGroup(const QString& group);
  // The empty group's key: the other group.
  void otherGroup();
  void openSearch();
  void setSearch(const QString& text);
  void exitSearch();
  // A tap on a product tile: sold, or refused while the menu is unlocked for moving tiles.
  void tapProduct(const QString& id);
  void longPressProduct(const QString& id);
  // A tile dropped on another while the menu is unlocked ("categories" or the products shown).
  void moveTile(bool categories, int from, int to);
  QCoro::Task<> toggleFavourite(QString id);
  QCoro::Task<> editLayout();

  const MenuItem* itemById(const QString& id) const;

 private:
  void buildCategoryTiles();

  RegisterCore& c_;
  ProductGridModel grid_;
  // The visible categories and what they were worked out from.
  QList<Category> visible_;
  std::pair<const void*, const void*> visibleFor_{};
  QVariantList categoryTiles_;
  QHash<QString, const MenuItem*> byId_;
  const void* byIdFor_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrin
