#pragma once
// Where the home screen's tiles stand: each tile's default box, the places staff moved tiles to (one map per
// orientation, kept in the preferences), the layout that turns boxes and places into rectangles that do not
// overlap, a move or resize of one tile, and the saved order of the rail tiles.
//
// Plain geometry over plain values (logical pixels, 64-bit floating point); only `load` and `save` touch the
// preferences.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tavrin {

class Preferences;

// One tile as the home screen lays it out by default.
struct HomeBox {
  QString id;
  QPointF center;
  double unit = 0;
  QSizeF span{1, 1};  // in units

  // The rectangle centred on `c` (default: `center`), span times `u` (default: `unit`) wide and high.
  QRectF rect(std::optional<QPointF> c = std::nullopt, std::optional<double> u = std::nullopt) const;
};

// Where a tile was put: its centre as fractions of the area and its unit as a fraction of the shorter side.
struct HomePlace {
  double x = 0;
  double y = 0;
  double scale = 0;
  bool operator==(const HomePlace&) const = default;
};

// Tile id to place, in the order the places were entered.
class HomePlaceMap {
 public:
  const HomePlace* find(const QString& id) const;
  void set(const QString& id, HomePlace place);
  bool contains(const QString& id) const { return find(id) != nullptr; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }
  const std::vector<std::pair<QString, HomePlace>>& entries() const { return entries_; }
  bool operator==(const HomePlaceMap&) const = default;

 private:
  std::vector<std::pair<QString, HomePlace>> entries_;
};

// Tile id to rectangle, in the order the tiles were laid out.
class HomeLayout {
 public:
  const QRectF* find(const QString& id) const;
  void add(const QString& id, QRectF rect) { entries_.emplace_back(id, rect); }
  const std::vector<std::pair<QString, QRectF>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<QString, QRectF>> entries_;
};

namespace home_places {

inline constexpr double kSmallest = 0.07;
inline constexpr double kLargest = 0.42;
inline constexpr double kSnap = 0.02;

// The preference key of an orientation's places.
std::string keyFor(bool portrait);
// The stored text read as places: an object whose members are arrays of exactly three numbers; anything else
// (and every malformed member) left out.
HomePlaceMap read(const QString& text);
// The stored text of a map (an object of [x, y, scale] arrays, in the map's order).
QString write(const HomePlaceMap& places);

HomePlaceMap load(const Preferences& prefs, bool portrait);
// An empty map removes the key. Failures are ignored.
void save(Preferences& prefs, bool portrait, const HomePlaceMap& places);

// The two rectangles overlap by more than a pixel on each side.
bool hit(const QRectF& a, const QRectF& b);
// The rectangle moved inside the area (a rectangle larger than the area sits at its left or top edge).
QRectF inside(const QSizeF& area, const QRectF& rect);
// The free position of the rectangle's size nearest to it on the search grid; none when there is none.
std::optional<QRectF> nearest(const QSizeF& area, const QRectF& rect, const std::vector<QRectF>& others,
                              double shorter);

// The layout of every box; with `first`, that tile goes first and the answer is none when some tile cannot be
// placed free of overlaps.
std::optional<HomeLayout> settle(const QSizeF& area, const std::vector<HomeBox>& boxes, const HomePlaceMap& places,
                                 const std::optional<QString>& first = std::nullopt);
// Tile `id` moved to `to` (swapped with the tile under it, or snapped into line with nearby tiles), or resized to
// `size` around `to`: the new places, or none when the change cannot be made.
std::optional<HomePlaceMap> put(const QSizeF& area, const std::vector<HomeBox>& boxes, const HomePlaceMap& places,
                                const QString& id, const QPointF& to, std::optional<double> size = std::nullopt);

}  // namespace home_places

namespace home_order {

inline constexpr const char* kKey = "home.order";

QStringList load(const Preferences& prefs);
// Stores an empty order (the only one the till ever stores). Failures are ignored.
void save(Preferences& prefs);
// The current ids in the saved order; new ids next to their neighbour from the current order.
QStringList arrange(const QStringList& current, const QStringList& saved);

}  // namespace home_order

}  // namespace tavrin
