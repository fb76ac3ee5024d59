#pragma once
// The menu grid of the register: the category browser (Favorites, the visible categories of the chosen group in
// their saved order, the products with a home tile), the products of a page, the search results, the shortcut
// slots of the wide layout, favourites marked by a long press, tiles moved while the menu is unlocked, the drawer,
// and the way into the till layout. What each tile shows of its product is worked out once per menu, the visible
// categories and the category tiles once per menu and arrangement, the search over an index kept with the menu; each
// refresh after that builds only the tiles that show, with the counts on the ticket and the allergy flags.

#include "core/platform/task_scope.h"
#include "register/register_core.h"
#include "register/register_values.h"
#include "register/rules/menu_rules.h"
#include "ui/keyed_rows.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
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

// The product grid's tiles for the screen, kept in place: a refresh changes only the tiles that differ (a tap changes
// one tile's count; another page or search text changes the tiles that show, in a run) and adds or takes tiles at the
// end, so the grid builds no tile it already has.
class ProductGridModel : public KeyedRowsModel {
  Q_OBJECT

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

  using KeyedRowsModel::KeyedRowsModel;
  int count() const override { return int(tiles_.size()); }
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void set(std::vector<ProductTile> tiles);
  const std::vector<ProductTile>& tiles() const { return tiles_; }
  QStringList ids() const;

 private:
  std::vector<ProductTile> tiles_;
};

class RegisterBrowse {
 public:
  explicit RegisterBrowse(RegisterCore& core);
  void dispose() { scope_.close(); }

  // Works out what the grid shows for the state as it is now.
  void refresh();
  // The menu changed: what was worked out of it is worked out again at the next refresh.
  void menuChanged();

  ProductGridModel& grid() { return grid_; }
  const QList<Category>& visible();
  bool grouped();
  bool browsing() const { return !c_.page.has_value(); }
  QString pageTitle();
  // Favorites, the categories of the group, the home-tile products.
  const QList<CategoryTileEntry>& categoryTiles() const { return categoryTiles_; }
  // The shortcut slot "top" or "side".
  QList<ShortcutSlot> slot(const QString& name);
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
  // What the tiles show of each product and the search over their names, for one menu in one currency.
  struct MenuIndex {
    const void* items = nullptr;
    qsizetype size = 0;
    QString currency;
    std::vector<ProductTile> tiles;  // without the counts and the allergy flags
    QHash<QString, int> byId;
    std::unique_ptr<reg::MenuSearch> search;
    // Whether each product holds an allergy in force (-1: not worked out yet), for `flaggedFor`.
    QStringList flaggedFor;
    std::vector<signed char> flagged;
  };
  MenuIndex& index() const;
  bool flagged(int at, const QStringList& active) const;
  // The products shown, as positions in the menu, for the state as it is now.
  const QList<int>& shownProducts();
  void buildCategoryTiles();

  RegisterCore& c_;
  ProductGridModel grid_;
  mutable MenuIndex index_;
  // The visible categories and what they were worked out from.
  QList<Category> visible_;
  std::pair<const void*, const void*> visibleFor_{};
  // The products shown and what they were worked out from.
  struct Shown {
    const void* items = nullptr;
    bool searching = false;
    QString search;
    std::optional<QString> page;
    QSet<QString> offSale;
    int arrangement = -1;
    bool operator==(const Shown&) const = default;
  };
  std::optional<Shown> shownFor_;
  QList<int> shown_;
  // The category tiles and what they were worked out from.
  struct Tiles {
    std::pair<const void*, const void*> menu{};
    QString group;
    QSet<QString> offSale;
    int arrangement = -1;
    bool arranging = false;
    bool operator==(const Tiles&) const = default;
  };
  std::optional<Tiles> tilesFor_;
  QList<CategoryTileEntry> categoryTiles_;
  TaskScope scope_;
};

}  // namespace tavrin
