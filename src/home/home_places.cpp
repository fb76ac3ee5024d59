// Home tile placement: the stored places, the layout without overlaps, moving and resizing one tile, the rail
// order.
#include "home/home_places.h"

#include "core/domain/json.h"
#include "core/platform/preferences.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrin {

QRectF HomeBox::rect(std::optional<QPointF> c, std::optional<double> u) const {
  const QPointF at = c.value_or(center);
  const double unitLength = u.value_or(unit);
  const double w = span.width() * unitLength;
  const double h = span.height() * unitLength;
  return QRectF(at.x() - w / 2, at.y() - h / 2, w, h);
}

const HomePlace* HomePlaceMap::find(const QString& id) const {
  for (const auto& [key, place] : entries_)
    if (key == id) return &place;
  return nullptr;
}

// Overwriting keeps the entry's position; a new id goes to the end and may move the storage, which
// invalidates pointers from `find`.
void HomePlaceMap::set(const QString& id, HomePlace place) {
  for (auto& [key, held] : entries_)
    if (key == id) {
      held = place;
      return;
    }
  entries_.emplace_back(id, place);
}

const QRectF* HomeLayout::find(const QString& id) const {
  for (const auto& [key, rect] : entries_)
    if (key == id) return &rect;
  return nullptr;
}

namespace home_places {

namespace {

double shorterOf(const QSizeF& area) { return std::min(area.width(), area.height()); }

double clampScale(double scale) { return std::clamp(scale, kSmallest, kLargest); }

bool hitsAny(const QRectF& r, const std::vector<QRectF>& others) {
  return std::any_of(others.begin(), others.end(), [&](const QRectF& o) { return hit(r, o); });
}

const HomeBox* boxOf(const std::vector<HomeBox>& boxes, const QString& id) {
  for (const HomeBox& b : boxes)
    if (b.id == id) return &b;
  return nullptr;
}

// Turns a rectangle back into the fractions that `settle` reads. On a 1000 by 600 area, a tile of
// span 1 by 1 that is 120 wide and centred at (500, 150) becomes {0.5, 0.25, 0.2}.
HomePlace placeOf(const QSizeF& area, const QRectF& rect, const HomeBox& box) {
  const double shorter = shorterOf(area);
  return HomePlace{rect.center().x() / area.width(), rect.center().y() / area.height(),
                   rect.width() / box.span.width() / shorter};
}

}  // namespace

std::string keyFor(bool portrait) {
  return portrait ? std::string("home.places.portrait") : std::string("home.places.landscape");
}

HomePlaceMap read(const QString& text) {
  HomePlaceMap out;
  const QByteArray utf8 = text.toUtf8();
  const std::optional<Json> parsed = jr::parse(std::string_view(utf8.constData(), std::size_t(utf8.size())));
  if (!parsed || !parsed->is_object()) return out;
  for (auto it = parsed->begin(); it != parsed->end(); ++it) {
    const Json& v = it.value();
    // A bad member is skipped by itself, so the other tiles keep their places. The scale's range
    // is not checked here, since `settle` clamps it.
    if (!v.is_array() || v.size() != 3) continue;
    if (!std::all_of(v.begin(), v.end(), [](const Json& n) { return n.is_number(); })) continue;
    const double x = v[0].get<double>(), y = v[1].get<double>(), s = v[2].get<double>();
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(s)) continue;
    out.set(QString::fromStdString(it.key()), HomePlace{x, y, s});
  }
  return out;
}

QString write(const HomePlaceMap& places) {
  Json out = Json::object();
  for (const auto& [id, p] : places.entries()) out[id.toStdString()] = Json::array({p.x, p.y, p.scale});
  return QString::fromStdString(out.dump());
}

HomePlaceMap load(const Preferences& prefs, bool portrait) {
  try {
    const std::optional<QString> text = prefs.getString(keyFor(portrait));
    return text ? read(*text) : HomePlaceMap{};
  } catch (...) {
    // A failing read counts as no saved places, which leaves the tiles at their defaults.
    return {};
  }
}

void save(Preferences& prefs, bool portrait, const HomePlaceMap& places) {
  try {
    if (places.empty())
      prefs.remove(keyFor(portrait));
    else
      prefs.setString(keyFor(portrait), write(places));
  } catch (...) {
    // A place that could not be kept stays on screen until the screen goes.
  }
}

bool hit(const QRectF& a, const QRectF& b) {
  // Taking a pixel off each side lets tiles touch or overlap by up to 2 pixels: spans 0 to 100 and
  // 98 to 200 do not hit, 0 to 100 and 97 to 200 do.
  const QRectF x = a.adjusted(1, 1, -1, -1);
  const QRectF y = b.adjusted(1, 1, -1, -1);
  return x.right() > y.left() && y.right() > x.left() && x.bottom() > y.top() && y.bottom() > x.top();
}

QRectF inside(const QSizeF& area, const QRectF& rect) {
  // The floor of 0 keeps the clamp's range valid for a rectangle larger than the area.
  const double maxLeft = std::max(0.0, area.width() - rect.width());
  const double maxTop = std::max(0.0, area.height() - rect.height());
  QRectF out = rect;
  out.moveTo(std::clamp(rect.left(), 0.0, maxLeft), std::clamp(rect.top(), 0.0, maxTop));
  return out;
}

// Tries grid positions row by row from the top left, 9 pixels apart at `shorter` 600, and keeps
// the free one whose centre is closest. A rectangle larger than the area has no candidate at all.
std::optional<QRectF> nearest(const QSizeF& area, const QRectF& rect, const std::vector<QRectF>& others,
                              double shorter) {
  const double step = std::max(4.0, 0.015 * shorter);
  const double lastTop = area.height() - rect.height();
  const double lastLeft = area.width() - rect.width();
  const QPointF want = rect.center();
  std::optional<QRectF> best;
  double bestCost = std::numeric_limits<double>::infinity();
  for (int row = 0;; ++row) {
    const double top = row * step;
    if (top > lastTop) break;
    for (int col = 0;; ++col) {
      const double left = col * step;
      if (left > lastLeft) break;
      const QRectF candidate(left, top, rect.width(), rect.height());
      const double dx = candidate.center().x() - want.x();
      const double dy = candidate.center().y() - want.y();
      const double cost = dx * dx + dy * dy;
      // The strict comparison keeps the upper, then the left candidate on a tie, and spares the
      // overlap test for those that cannot win.
      if (!(cost < bestCost)) continue;
      if (hitsAny(candidate, others)) continue;
      best = candidate;
      bestCost = cost;
    }
  }
  return best;
}

// Lays the tiles one after another: `first`, then those with a saved place, then those at their
// defaults, each group in box order. Without `first` there is always a layout, even when a tile
// found no free spot and overlaps another.
std::optional<HomeLayout> settle(const QSizeF& area, const std::vector<HomeBox>& boxes, const HomePlaceMap& places,
                                 const std::optional<QString>& first) {
  const double shorter = shorterOf(area);
  std::vector<const HomeBox*> work;
  work.reserve(boxes.size());
  if (first)
    if (const HomeBox* b = boxOf(boxes, *first)) work.push_back(b);
  for (const HomeBox& b : boxes)
    if ((!first || b.id != *first) && places.contains(b.id)) work.push_back(&b);
  for (const HomeBox& b : boxes)
    if ((!first || b.id != *first) && !places.contains(b.id)) work.push_back(&b);

  HomeLayout layout;
  std::vector<QRectF> laid;   // every rectangle of the layout so far
  std::vector<QRectF> taken;  // the rectangles that others make way for
  bool allPlaced = true;
  for (const HomeBox* box : work) {
    QRectF r;
    if (const HomePlace* place = places.find(box->id)) {
      const double unit = clampScale(place->scale) * shorter;
      // Saved fractions may stem from an area of another shape, so the rectangle can reach past an
      // edge and is moved in before the overlap test.
      r = inside(area, box->rect(QPointF(place->x * area.width(), place->y * area.height()), unit));
      if (hitsAny(r, laid)) {
        if (const auto free = nearest(area, r, laid, shorter))
          r = *free;
        else
          allPlaced = false;
      }
      taken.push_back(r);
    } else {
      r = box->rect();
      // Default tiles are tested against `taken` alone, so defaults that overlap each other stay
      // where they are. Once one has to move, it must clear everything laid, and later tiles make
      // way for it.
      if (hitsAny(r, taken)) {
        if (const auto free = nearest(area, r, laid, shorter))
          r = *free;
        else
          allPlaced = false;
        taken.push_back(r);
      }
    }
    layout.add(box->id, r);
    laid.push_back(r);
  }
  if (first && !allPlaced) return std::nullopt;
  return layout;
}

// Works from the rectangles as settled, not from the raw saved places, because the two can differ.
// Changes go into a copy, so a refused move leaves `places` as it was.
std::optional<HomePlaceMap> put(const QSizeF& area, const std::vector<HomeBox>& boxes, const HomePlaceMap& places,
                                const QString& id, const QPointF& to, std::optional<double> size) {
  const double shorter = shorterOf(area);
  const std::optional<HomeLayout> current = settle(area, boxes, places);
  const HomeBox* box = boxOf(boxes, id);
  if (!box || !current) return std::nullopt;
  const QRectF* mine = current->find(id);
  if (!mine) return std::nullopt;

  HomePlaceMap next = places;
  const double unit = size.value_or(mine->width() / box->span.width());
  QPointF centre = to;
  if (!size) {
    const HomeBox* target = nullptr;
    for (const HomeBox& b : boxes) {
      if (b.id == id) continue;
      const QRectF* r = current->find(b.id);
      if (r && to.x() >= r->left() && to.x() < r->right() && to.y() >= r->top() && to.y() < r->bottom()) target = &b;
    }
    if (target) {
      // In a swap the target takes this tile's old centre but keeps its own size.
      const QRectF targetRect = *current->find(target->id);
      centre = targetRect.center();
      next.set(target->id, HomePlace{mine->center().x() / area.width(), mine->center().y() / area.height(),
                                     targetRect.width() / target->span.width() / shorter});
    } else {
      // Each axis snaps by itself to the first tile in box order within reach. At `shorter` 600
      // the reach is 12, so a drop at x 305 lines up with a centre at 300.
      const double reach = kSnap * shorter;
      std::optional<double> sx, sy;
      for (const HomeBox& b : boxes) {
        if (b.id == id) continue;
        const QPointF c = current->find(b.id)->center();
        if (!sx && std::abs(c.x() - to.x()) < reach) sx = c.x();
        if (!sy && std::abs(c.y() - to.y()) < reach) sy = c.y();
      }
      centre = QPointF(sx.value_or(to.x()), sy.value_or(to.y()));
    }
  }
  next.set(id, HomePlace{centre.x() / area.width(), centre.y() / area.height(), unit / shorter});

  // Going first, the changed tile gets its spot and the others make way; if one of them finds no
  // room, the whole change is refused.
  const std::optional<HomeLayout> settled = settle(area, boxes, next, id);
  if (!settled) return std::nullopt;
  for (const HomeBox& b : boxes) {
    const QRectF* now = settled->find(b.id);
    const QRectF* before = current->find(b.id);
    if (!now || !before) continue;
    const QPointF d = now->center() - before->center();
    // Tiles with a place are stored where they ended up, and a default tile pushed by more than
    // half a pixel gains a place, so that the next `settle` repeats this layout. The others stay
    // unsaved and keep following their defaults.
    if (next.contains(b.id) || std::hypot(d.x(), d.y()) > 0.5) next.set(b.id, placeOf(area, *now, b));
  }
  return next;
}

}  // namespace home_places

namespace home_order {

QStringList load(const Preferences& prefs) {
  try {
    return prefs.getStringList(kKey).value_or(QStringList{});
  } catch (...) {
    return {};
  }
}

void save(Preferences& prefs) {
  try {
    prefs.setStringList(kKey, QStringList{});
  } catch (...) {
  }
}

// Current A, B, C, D with saved C, A gives C, D, A, B: B goes behind A, and D behind C. Saved ids
// that are gone or repeated are dropped.
QStringList arrange(const QStringList& current, const QStringList& saved) {
  QStringList out;
  for (const QString& id : saved)
    if (current.contains(id) && !out.contains(id)) out.push_back(id);
  for (qsizetype i = 0; i < current.size(); ++i) {
    const QString& id = current[i];
    if (out.contains(id)) continue;
    if (i == 0) {
      out.prepend(id);
    } else {
      // The predecessor is always found, because earlier rounds left each earlier id in `out`.
      const qsizetype after = out.indexOf(current[i - 1]);
      out.insert(after + 1, id);
    }
  }
  return out;
}

}  // namespace home_order

}  // namespace tavrin
