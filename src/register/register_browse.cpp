/*
 * Works out what the menu grid shows and turns taps into changes of the shared register state.
 * refresh() builds the category tiles, finds the positions of the products to show, then copies
 * their prepared tiles and adds counts and allergy flags before handing them to the grid model.
 * Each of these results is kept with a key of what it was worked out from, and is reused while the
 * key matches. Page, group and search live in the core and are changed through the ticket's
 * change().
 */
#include "register/register_browse.h"

#include "core/domain/allergens.h"
#include "core/domain/format.h"
#include "core/platform/dev_log.h"
#include "register/register_asks.h"
#include "register/register_state.h"
#include "register/register_ticket.h"
#include "register/rules/menu_rules.h"
#include "core/platform/tasks.h"
#include "services/menu_repo.h"
#include "ui/menu_arrange.h"

#include <QColor>

namespace tavrin {

namespace {
const QString kTill = QStringLiteral("till");
}

// --- the grid model ----------------------------------------------------------------------------------------------

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= int(tiles_.size())) return {};
  const ProductTile& t = tiles_[size_t(index.row())];
  switch (role) {
    case IdRole: return t.id;
    case NameRole: return t.name;
    case PriceRole: return t.price;
    case ThumbRole: return t.thumb;
    case CountRole: return t.count;
    case FeaturedRole: return t.featured;
    case TakeawayOnlyRole: return t.takeawayOnly;
    case FlaggedRole: return t.flagged;
    case ColourRole: return QColor::fromRgba(t.colour);
    default: return {};
  }
}

QHash<int, QByteArray> ProductGridModel::roleNames() const {
  return {{IdRole, "itemId"},         {NameRole, "name"},        {PriceRole, "price"},
          {ThumbRole, "thumb"},       {CountRole, "count"},      {FeaturedRole, "featured"},
          {TakeawayOnlyRole, "takeawayOnly"}, {FlaggedRole, "flagged"}, {ColourRole, "colour"}};
}

// Takes the whole new list; syncInPlace compares it with the tiles held, so callers need not work
// out the differences.
void ProductGridModel::set(std::vector<ProductTile> tiles) {
  syncInPlace(tiles_, std::move(tiles));
}

QStringList ProductGridModel::ids() const {
  QStringList out;
  out.reserve(qsizetype(tiles_.size()));
  for (const ProductTile& t : tiles_) out.append(t.id);
  return out;
}

// --- browsing ------------------------------------------------------------------------------------------------------

RegisterBrowse::RegisterBrowse(RegisterCore& core) : c_(core) {}

// The key is the address of both lists' data, which is cheap to compare but cannot show an edit
// made in place; menuChanged() clears it for that reason. When both addresses are null the key
// tells nothing, so the result is worked out each time.
const QList<Category>& RegisterBrowse::visible() {
  const MenuRepo& menu = c_.s.menu;
  const std::pair<const void*, const void*> key{menu.categories().constData(), menu.items().constData()};
  if (key != visibleFor_ || (key.first == nullptr && key.second == nullptr)) {
    visible_ = reg::visibleCategories(menu.categories(), menu.items());
    visibleFor_ = key;
  }
  return visible_;
}

bool RegisterBrowse::grouped() { return reg::grouped(visible()); }

QString RegisterBrowse::pageTitle() { return c_.page ? reg::pageTitle(*c_.page, visible()) : QString(); }

bool RegisterBrowse::hasProducts() const { return !c_.s.menu.items().isEmpty(); }

// Returns the prepared tiles, the positions by id and the search, rebuilding all of them when the
// menu's data, its size or the currency differs. The currency belongs to the check because the
// tiles hold finished price text.
RegisterBrowse::MenuIndex& RegisterBrowse::index() const {
  const QList<MenuItem>& items = c_.s.menu.items();
  const QString currency = c_.currency();
  MenuIndex& x = index_;
  // The search is made last, so its presence marks a finished index. A freshly reset one has none
  // and is rebuilt even if the menu is empty.
  if (x.items == items.constData() && x.size == items.size() && x.currency == currency && x.search) return x;
  x = MenuIndex{};
  x.items = items.constData();
  x.size = items.size();
  x.currency = currency;
  x.tiles.reserve(std::size_t(items.size()));
  x.byId.reserve(items.size());
  for (int i = 0; i < int(items.size()); ++i) {
    const MenuItem& m = items[i];
    ProductTile t;
    t.id = m.id;
    t.name = m.name;
    t.price = format::money(m.price, currency);
    t.thumb = m.thumb().value_or(QString());
    t.featured = m.isFeatured;
    t.takeawayOnly = m.takeawayOnly;
    t.colour = reg::pastelFor(m.name);
    x.tiles.push_back(std::move(t));
    // The position in tiles is the same as in the menu's list, so one number serves for both.
    x.byId.insert(m.id, i);
  }
  x.search = std::make_unique<reg::MenuSearch>(items);
  return x;
}

// Checks a product's ingredients at most once for a given list of allergies: -1 turns into 0 or 1
// at the first question and is then reused. The position must be one in the current menu.
bool RegisterBrowse::flagged(int at, const QStringList& active) const {
  if (active.isEmpty()) return false;
  MenuIndex& x = index();
  // A rebuilt index starts with no flags, so the size test refills them even when the allergies
  // are the same.
  if (x.flaggedFor != active || x.flagged.size() != x.tiles.size()) {
    x.flaggedFor = active;
    x.flagged.assign(x.tiles.size(), -1);
  }
  signed char& known = x.flagged[std::size_t(at)];
  if (known < 0) known = allergenHits(active, c_.s.menu.items()[at].ingredients).isEmpty() ? 0 : 1;
  return known == 1;
}

// The pointer leads into the menu's own list, so use it before anything can change that list, and
// do not hold it across a wait. An unknown id gives null.
const MenuItem* RegisterBrowse::itemById(const QString& id) const {
  const MenuIndex& x = index();
  const auto at = x.byId.constFind(id);
  return at == x.byId.constEnd() ? nullptr : &c_.s.menu.items()[*at];
}

// Must run before the refresh that follows a menu change, since the keys compare addresses and a
// changed list may sit at the same one.
void RegisterBrowse::menuChanged() {
  index_ = MenuIndex{};
  visibleFor_ = {};
  shownFor_.reset();
  tilesFor_.reset();
}

// Rebuilds the tiles in a fixed sequence: Favorites, the categories in their saved order, then the
// products with a home tile. With no category to show the list stays empty, without Favorites too.
void RegisterBrowse::buildCategoryTiles() {
  const MenuRepo& menu = c_.s.menu;
  const Tiles key{{menu.categories().constData(), menu.items().constData()}, c_.group, menu.offSale(),
                  c_.s.arrange.revision(), c_.s.arrange.active()};
  if (tilesFor_ == key) return;
  tilesFor_ = key;
  categoryTiles_.clear();
  QList<Category> shown;
  const bool isGrouped = grouped();
  // The group narrows the categories only when the menu is grouped; otherwise all visible ones
  // appear whatever group is chosen.
  for (const Category& c : visible())
    if (!isGrouped || c.group == c_.group) shown.append(c);
  if (shown.isEmpty()) return;
  QStringList ids;
  for (const Category& c : shown) ids.append(c.id);
  const QStringList ordered = c_.s.arrange.orderOf(QString::fromLatin1(MenuArrange::kCategories), ids);
  categoryTiles_.append(CategoryTileEntry{QStringLiteral("favorites"), QString::fromLatin1(reg::kFavorites),
                                          QStringLiteral("Favorites"), QString(), QColor(), false, -1});
  // Counts categories only, from 0, to match the list moveTile() builds; Favorites and products
  // carry -1 because they cannot be moved. With Favorites first, the second tile on the screen has
  // index 0.
  int index = 0;
  for (const QString& id : ordered) {
    const Category* c = nullptr;
    for (const Category& s : shown)
      if (s.id == id) {
        c = &s;
        break;
      }
    // An id in the saved order that is not among the categories shown is passed over and uses up
    // no index.
    if (!c) continue;
    categoryTiles_.append(CategoryTileEntry{QStringLiteral("category"), c->id, c->name, c->image.value_or(QString()),
                                            QColor::fromRgba(reg::pastelFor(c->name)), c_.s.arrange.active(),
                                            index++});
  }
  for (const MenuItem* m : reg::homeTiles(menu.items(), menu.offSale()))
    categoryTiles_.append(CategoryTileEntry{QStringLiteral("product"), m->id, m->name, m->image.value_or(QString()),
                                            QColor::fromRgba(reg::pastelFor(m->name)), false, -1});
}

// A search wins over an open page, and with neither the list is empty. The result holds positions
// in the menu rather than pointers or copies.
const QList<int>& RegisterBrowse::shownProducts() {
  const MenuRepo& menu = c_.s.menu;
  const QList<MenuItem>& items = menu.items();
  // Only the input in use enters the key: the page is left out while searching and the text
  // otherwise, so a change to the idle one causes no rebuild.
  const Shown key{items.constData(), c_.searching, c_.searching ? c_.search : QString(),
                  c_.searching ? std::nullopt : c_.page, menu.offSale(), c_.s.arrange.revision()};
  if (shownFor_ == key) return shown_;
  shownFor_ = key;
  shown_.clear();
  if (c_.searching) {
    shown_ = index().search->find(c_.search, items, menu.offSale());
  } else if (c_.page) {
    const MenuArrange& arrange = c_.s.arrange;
    const QList<const MenuItem*> products =
        reg::pageProducts(*c_.page, items, menu.categories(), menu.offSale(),
                          [&arrange](const QString& key, const QStringList& ids) { return arrange.orderOf(key, ids); });
    shown_.reserve(products.size());
    // Subtracting the start of the list turns a pointer into its position, so the fourth product
    // gives 3. This holds only because pageProducts is given this same list.
    for (const MenuItem* m : products) shown_.append(int(m - items.constData()));
  }
  return shown_;
}

void RegisterBrowse::refresh() {
  buildCategoryTiles();
  const QList<int>& shown = shownProducts();
  QHash<QString, int> counts;
  // The same product may stand on several lines, so quantities are summed: lines of 2 and 1 show
  // 3.
  for (const PosLine& l : c_.lines) counts[l.item.id] += l.qty;
  const QStringList active = c_.ticket->activeAllergens();
  const MenuIndex& x = index();
  std::vector<ProductTile> tiles;
  tiles.reserve(std::size_t(shown.size()));
  for (int at : shown) {
    // A copy, so that counts and flags never get into the prepared tile, which later refreshes
    // start from.
    ProductTile t = x.tiles[std::size_t(at)];
    if (!counts.isEmpty()) t.count = counts.value(t.id);
    t.flagged = flagged(at, active);
    tiles.push_back(std::move(t));
  }
  grid_.set(std::move(tiles));
}

QList<ShortcutSlot> RegisterBrowse::slot(const QString& name) {
  QList<ShortcutSlot> out;
  for (const Category& c : reg::shortcutSlot(visible(), name))
    out.append(ShortcutSlot{c.id, c.name.toUpper(), c_.page == c.id});
  return out;
}

// --- changes -------------------------------------------------------------------------------------------------------

void RegisterBrowse::openPage(const QString& page) {
  c_.ticket->change([&] { c_.page = page; });
}

// Leaves the search as well, since a search would hide the page. The same page pressed twice
// closes it.
void RegisterBrowse::togglePage(const QString& page) {
  c_.ticket->change([&] {
    c_.searching = false;
    c_.search.clear();
    if (c_.page == page) c_.page.reset();
    else c_.page = page;
  });
}

void RegisterBrowse::closePage() {
  c_.ticket->change([&] { c_.page.reset(); });
}

// The open page is closed because it may belong to the group being left.
void RegisterBrowse::pickGroup(const QString& group) {
  c_.ticket->change([&] {
    c_.group = group;
    c_.page.reset();
    c_.searching = false;
    c_.search.clear();
  });
}

void RegisterBrowse::otherGroup() {
  c_.ticket->change([&] {
    c_.group = c_.group == QLatin1String("drink") ? QStringLiteral("food") : QStringLiteral("drink");
    c_.page.reset();
  });
}

void RegisterBrowse::openSearch() {
  c_.ticket->change([&] { c_.searching = true; });
}

void RegisterBrowse::setSearch(const QString& text) {
  // The cut comes before the comparison, so typing beyond the limit changes nothing and starts no
  // change.
  const QString bounded = text.left(reg::kMaxSearch);
  if (bounded == c_.search) return;
  c_.ticket->change([&] { c_.search = bounded; });
}

void RegisterBrowse::exitSearch() {
  c_.ticket->change([&] {
    c_.searching = false;
    c_.search.clear();
  });
}

void RegisterBrowse::tapProduct(const QString& id) {
  if (c_.s.arrange.active()) {
    c_.toast(QStringLiteral("The menu is unlocked for moving tiles. Press Lock and save, or Cancel, at the bottom of "
                            "the screen to sell again."),
             true);
    return;
  }
  const MenuItem* item = itemById(id);
  if (!item) return;
  runDetached(c_.ticket->add(*item), &c_.s.log, kTill, QStringLiteral("adding a product"));
}

void RegisterBrowse::longPressProduct(const QString& id) {
  if (c_.s.arrange.active()) return;
  runDetached(toggleFavourite(id), &c_.s.log, kTill, QStringLiteral("marking a favourite"));
}

// from and to count within the list that moves: the categories alone, or the products in the
// grid's present order.
void RegisterBrowse::moveTile(bool categories, int from, int to) {
  if (!c_.s.arrange.active() || from == to) return;
  if (categories) {
    QStringList ids;
    for (const CategoryTileEntry& t : categoryTiles_)
      if (t.kind == QLatin1String("category")) ids.append(t.id);
    c_.s.arrange.move(QString::fromLatin1(MenuArrange::kCategories), ids, from, to);
  } else {
    // Favorites takes no moves, so a drop there is ignored.
    if (c_.page == QLatin1String(reg::kFavorites)) return;
    c_.s.arrange.move(c_.page.value_or(QString()), grid_.ids(), from, to);
  }
  // The new order is kept by the arrangement, not the core, so there is nothing to set here; the
  // step is still taken for what follows a change.
  c_.ticket->change([] {});
}

// The id is taken by value because the task runs on after the caller's string may have gone. The
// new mark is settled before the wait, and the item is not touched after it.
QCoro::Task<> RegisterBrowse::toggleFavourite(QString id) {
  const MenuItem* item = itemById(id);
  if (!item) co_return;
  const bool mark = !item->isFeatured;
  MenuRepo* menu = &c_.s.menu;
  bool failed = false;
  try {
    co_await scope_(menu->toggleFavorite(id, mark));
  } catch (const std::exception& e) {
    failed = true;
    c_.log(QStringLiteral("Could not update favorite"), QString::fromUtf8(e.what()), 1);
  }
  if (failed) c_.toast(QStringLiteral("Could not update favorite"), true);
  else c_.toast(mark ? QStringLiteral("★ Added to Favorites") : QStringLiteral("Removed from Favorites"));
}

QCoro::Task<> RegisterBrowse::editLayout() {
  if (!c_.asks || c_.disposed) co_return;
  RegisterAsks* asks = c_.asks;
  if (!asks->managerSignedIn()) {
    const QString title = QStringLiteral("Manager sign in");
    const QString line = QStringLiteral("Sign in to manage this branch");
    co_await scope_(asks->managerSignIn(title, line));
  }
  // The sign-in sheet returns no answer, so the state is asked again; closing it without signing
  // in ends here.
  if (!asks->managerSignedIn()) co_return;
  co_await scope_(asks->tillLayout());
  c_.ticket->change([] {});
}

}  // namespace tavrin
