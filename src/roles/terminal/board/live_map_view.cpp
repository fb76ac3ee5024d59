// The live room map drawn.
#include "roles/terminal/board/live_map_view.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>

#include <algorithm>
#include <cmath>

namespace tavrin::board {

namespace {

// Paints the map in two layers. A still picture is kept as an image and made again only when
// something it shows has changed; flashing chips, their captions and the pulses are drawn over it
// at each paint. `paint` gathers the chips with `chipsOf`, compares a key of the still content
// with the last one, calls `drawStill` if they differ, and then adds what moves. Both layers take
// their places from the `live_map` functions, so links meet boxes and chips. Fonts, laid out texts
// and discs are kept in static tables without a lock, so only one thread at a time may paint.
const QColor kLine(0xD9, 0xD2, 0xC6);
const QColor kMuted(0x6B, 0x65, 0x5A);
const QColor kInk(0x1A, 0x16, 0x13);
const QColor kLive(0x2E, 0x7D, 0x57);
const QColor kDropped(0xA6, 0x40, 0x2E);
// Indexed by `live_map::Path`, so the order must stay arrival, passed on, paid, cloud.
const QColor kPathColours[] = {QColor(0xB0, 0x73, 0x1A), QColor(0x2B, 0x54, 0x70), QColor(0x2E, 0x7D, 0x57),
                               QColor(0x5B, 0x51, 0xB5)};

// The few fonts the map uses, made once.
const QFont& fontOf(double size, int weight) {
  static QHash<int, QFont> made;
  // Rounded to whole pixels, so 11.5 gives 12, and at least 1 because a pixel size must be
  // positive.
  const int px = std::max(1, int(size + 0.5));
  // The weights used here are below 1000, so size and weight cannot run into each other: 12 px at
  // 500 gives 12500.
  const int key = px * 1000 + weight;
  auto it = made.find(key);
  if (it == made.end()) {
    QFont f;
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    it = made.insert(key, f);
  }
  // A reference into the table, good only until another font is added; use it before asking for
  // the next one.
  return *it;
}

// A text laid out once and kept: drawn again it is not shaped again.
struct Prepared {
  QStaticText text;
  double width = 0;
  double middle = 0;  // from the top of the text to its middle line
};

// `key` stands for the font in the table, so it must differ whenever size or weight does;
// otherwise a text would come back in the wrong size.
const Prepared& prepared(const QString& text, const QFont& font, int key) {
  static QHash<QString, Prepared> made;
  const QString id = QString::number(key) + QLatin1Char('|') + text;
  auto it = made.find(id);
  if (it != made.end()) return *it;
  // Cleared before the new text goes in, so the reference returned stays good until the next call.
  if (made.size() > 400) made.clear();  // captions change with every order: the kept ones stay few
  Prepared p;
  p.text.setText(text);
  p.text.setTextFormat(Qt::PlainText);
  p.text.setPerformanceHint(QStaticText::AggressiveCaching);
  p.text.prepare(QTransform(), font);
  const QFontMetricsF m(font);
  p.width = m.horizontalAdvance(text);
  // With an ascent of 12 and a descent of 4 the middle lies 8 below the top, which is 4 above the
  // baseline.
  p.middle = m.ascent() - (m.ascent() - m.descent()) / 2;
  return *made.insert(id, std::move(p));
}

// A text laid out left to right, centred on `at`.
void label(QPainter& p, const QString& text, QPointF at, const QColor& colour, int weight, double size) {
  const QFont& font = fontOf(size, weight);
  p.setFont(font);
  p.setPen(colour);
  // The same sum as the key in `fontOf`; the two must stay alike.
  const Prepared& t = prepared(text, font, std::max(1, int(size + 0.5)) * 1000 + weight);
  // Static text is placed by its top left corner, not its baseline, hence the shift up by
  // `middle`.
  p.drawStaticText(QPointF(at.x() - t.width / 2, at.y() - t.middle), t.text);
}

void box(QPainter& p, const QRectF& r, const QColor& accent, const QColor& fill, const QString& title,
         const QString& subtitle) {
  p.setPen(QPen(accent, 1.6));
  p.setBrush(fill);
  p.drawRoundedRect(r, 12, 12);
  label(p, title, r.center() - QPointF(0, 10), accent, 800, 15);
  label(p, subtitle, r.center() + QPointF(0, 11), kMuted, 500, 11.5);
}

// Mixes linearly from `a` at 0 to `b` at 1. `t` must lie within that range, as `flashStrength`
// ensures, and the result is opaque whatever the alpha of the two.
QColor blend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

struct Chip {
  QString name;
  QString role;
  bool live = true;
  std::optional<QDateTime> lost;
  double flash = 0;     // how strongly it flashes now
  bool joined = true;   // whether its flash is a join
};

void chip(QPainter& p, const QRectF& r, const Chip& c) {
  const double f = c.flash;
  const bool joined = c.joined;
  // The glow goes down first so that the chip covers its middle. It shrinks as it fades: at
  // strength 0.5 it reaches 2.5 beyond the chip with an alpha of 0.11.
  if (f > 0) {
    QColor glow = c.live || joined ? kLive : kDropped;
    glow.setAlphaF(float(0.22 * f));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawRoundedRect(r.adjusted(-5 * f, -5 * f, 5 * f, 5 * f), 12, 12);
  }
  QColor fill, outline, dot, ink;
  if (c.live) {
    fill = joined ? blend(Qt::white, QColor(0xE4, 0xF3, 0xEA), f) : QColor(Qt::white);
    outline = f > 0 && joined ? kLive : kLine;
    dot = kLive;
    ink = kInk;
  } else {
    fill = blend(QColor(0xF4, 0xEF, 0xEA), QColor(0xFB, 0xE9, 0xE5), f);
    outline = kDropped;
    // `outline` and `dot` are copies, so the shared colours keep their full alpha.
    outline.setAlphaF(0.55f);
    dot = kDropped;
    dot.setAlphaF(0.6f);
    ink = kDropped;
  }
  p.setPen(QPen(outline, f > 0 ? 2 : 1.2));
  p.setBrush(fill);
  p.drawRoundedRect(r, 9, 9);
  p.setPen(Qt::NoPen);
  p.setBrush(dot);
  p.drawEllipse(QPointF(r.left() + 12, r.center().y()), 3.5, 3.5);
  // A copy, because the strike-out must not reach the font kept in the table.
  QFont font = fontOf(12, 700);
  font.setStrikeOut(!c.live);
  p.setFont(font);
  p.setPen(ink);
  const QFontMetricsF m(font);
  // The name starts 22 from the left and keeps 8 free on the right; a chip narrower than 30 leaves
  // no room rather than a negative width.
  const QString name = m.elidedText(c.name, Qt::ElideRight, std::max(0.0, r.width() - 30));
  // Here the text is placed by its baseline, unlike in `label`, so it goes below the centre by
  // half of ascent less descent.
  p.drawText(QPointF(r.left() + 22, r.center().y() + (m.ascent() - m.descent()) / 2), name);
  if (!c.live && c.lost) label(p, live_map::droppedLabel(*c.lost), QPointF(r.center().x(), r.bottom() + 8), kDropped, 600, 9.5);
}

// A filled disc of `radius` centred on `at`, drawn from a picture made once per colour, size and pixel ratio (a
// small picture put down costs less than filling a round shape again).
void disc(QPainter& p, const QColor& colour, double radius, QPointF at, double dpr) {
  static QHash<QString, QImage> made;
  // `name()` leaves out the alpha, so colours must come opaque; callers fade a disc through the
  // painter's opacity instead.
  const QString key = colour.name() + QLatin1Char('|') + QString::number(radius) + QLatin1Char('|') + QString::number(dpr);
  auto it = made.find(key);
  // One unit is left free on each side for the smoothed edge. A radius of 12 gives a side of 26,
  // which is 39 pixels at a ratio of 1.5.
  const double side = 2 * radius + 2;
  if (it == made.end()) {
    const int px = int(std::ceil(side * dpr));
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so the disc below is drawn in points and not in pixels.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter d(&image);
    d.setRenderHint(QPainter::Antialiasing);
    d.setPen(Qt::NoPen);
    d.setBrush(colour);
    d.drawEllipse(QPointF(side / 2, side / 2), radius, radius);
    d.end();
    it = made.insert(key, image);
  }
  // On whole device pixels: the picture is put down without being filtered.
  const QPointF corner = at - QPointF(side / 2, side / 2);
  // At a ratio of 2 a corner at 10.3 becomes 20.6, is rounded to 21 and lands at 10.5.
  p.drawImage(QPointF(std::round(corner.x() * dpr) / dpr, std::round(corner.y() * dpr) / dpr), *it);
}

// The room's chips as drawn, live and dropped, each sorted by name, with how strongly each flashes at `now`.
struct Chips {
  std::vector<Chip> kiosks, screens;
  std::optional<QRectF> firstLive;
  std::vector<QRectF> kioskRects, screenRects;
};

Chips chipsOf(const LiveMapState& s, double w, double h) {
  Chips out;
  for (const RoomScreen& r : s.room())
    (r.role == QLatin1String("kiosk") ? out.kiosks : out.screens).push_back({r.name, r.role, true, std::nullopt});
  // Dropped screens join the same lists as live ones, so they take up a place in the column or row
  // until they are forgotten.
  for (auto it = s.lostScreens().constBegin(); it != s.lostScreens().constEnd(); ++it)
    (it->role == QLatin1String("kiosk") ? out.kiosks : out.screens).push_back({it.key(), it->role, false, it->lost});
  auto byName = [](const Chip& a, const Chip& c) { return a.name < c.name; };
  // The dropped screens come out of a hash in no fixed order. Sorting keeps each chip in its place
  // from frame to frame and lets the still picture's key be compared item by item.
  std::sort(out.kiosks.begin(), out.kiosks.end(), byName);
  std::sort(out.screens.begin(), out.screens.end(), byName);
  if (!s.flashes().isEmpty()) {
    // One reading of the clock in UTC for every flash (no time zone look-up per chip).
    const QDateTime now = s.now().toUTC();
    for (auto* list : {&out.kiosks, &out.screens})
      for (Chip& c : *list) {
        const auto flash = s.flashes().constFind(c.name);
        if (flash == s.flashes().constEnd()) continue;
        c.flash = live_map::flashStrength(flash->at.msecsTo(now));
        c.joined = flash->joined;
      }
  }
  // Rectangles match the chips by index, so the lists must not be reordered or grow after this.
  out.kioskRects = live_map::kioskChips(int(out.kiosks.size()), w, h);
  out.screenRects = live_map::screenChips(int(out.screens.size()), w, h);
  // Arrivals start at the first live kiosk by name; dropped ones are skipped, and without a live
  // one `pathLine` uses its own starting point.
  for (std::size_t i = 0; i < out.kiosks.size() && !out.firstLive; ++i)
    if (out.kiosks[i].live) out.firstLive = out.kioskRects[i];
  return out;
}

void captions(QPainter& p, double w, double h, bool cloudOnly, const QLineF& cloudLine) {
  label(p, QStringLiteral("no internet needed"), QPointF(0.3 * w, 0.44 * h - 14), kMuted, 500, 10);
  if (cloudOnly)
    label(p, QStringLiteral("seen through the office — this screen is not on the shop network"),
          QPointF(0.5 * w, 0.965 * h), kMuted, 500, 10.5);
  label(p, QStringLiteral("15s"), cloudLine.center() - QPointF(0, 13), kPathColours[3], 500, 10);
}

// What stands still: the background, links, boxes, the chips not flashing and, when none flashes, the captions.
void drawStill(QPainter& p, double w, double h, const Chips& c, const live_map::CardMachine& card, bool reachable,
               bool cloudOnly, bool withCaptions) {
  // Covers the whole picture first: the image may be new and unfilled, or still hold the previous
  // drawing.
  p.fillRect(QRectF(0, 0, w, h), QColor(0xFB, 0xF8, 0xF3));
  p.setRenderHint(QPainter::Antialiasing);
  const live_map::Boxes b = live_map::boxes(w, h);

  p.setPen(QPen(kLine, 1.2));
  // Dropped chips get no link to the hub.
  for (std::size_t i = 0; i < c.kiosks.size(); ++i)
    if (c.kiosks[i].live)
      p.drawLine(QPointF(c.kioskRects[i].right(), c.kioskRects[i].center().y()),
                 QPointF(b.hub.left(), b.hub.center().y()));
  p.setPen(QPen(kLine, 1.1));
  for (std::size_t j = 0; j < c.screens.size(); ++j)
    if (c.screens[j].live)
      p.drawLine(QPointF(b.hub.center().x(), b.hub.bottom()),
                 QPointF(c.screenRects[j].center().x(), c.screenRects[j].top()));
  p.setPen(QPen(kLine, 1.6));
  p.drawLine(live_map::pathLine(live_map::kPaid, w, h, c.firstLive));
  const QLineF cloudLine = live_map::pathLine(live_map::kCloud, w, h, c.firstLive);
  // Dashes of 3% of the line with gaps of 3%: 17 of them, the last from 0.96 to 0.99.
  for (int i = 0; i * 0.06 < 1; ++i) {
    const double t = i * 0.06;
    p.drawLine(cloudLine.pointAt(t), cloudLine.pointAt(std::min(1.0, t + 0.03)));
  }

  box(p, b.hub, QColor(0xB0, 0x73, 0x1A), QColor(0xF7, 0xE9, 0xCE), QStringLiteral("HUB"),
      QStringLiteral("journal · number · receipt"));
  box(p, b.card, kLive, QColor(0xE1, 0xF5, 0xEE), card.title, card.subtitle);
  box(p, b.cloud, reachable ? kPathColours[3] : kLine, QColor(0xEE, 0xED, 0xFE), QStringLiteral("Cloud"),
      reachable ? QStringLiteral("records · backup") : QStringLiteral("out of reach"));
  // Flashing chips are left out because `paint` draws them each frame; a copy here would show
  // beneath their fading colours.
  for (std::size_t i = 0; i < c.kiosks.size(); ++i)
    if (c.kiosks[i].flash <= 0) chip(p, c.kioskRects[i], c.kiosks[i]);
  for (std::size_t j = 0; j < c.screens.size(); ++j)
    if (c.screens[j].flash <= 0) chip(p, c.screenRects[j], c.screens[j]);
  if (withCaptions) captions(p, w, h, cloudOnly, cloudLine);
}

}  // namespace

LiveMapView::LiveMapView(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void LiveMapView::setMapState(QObject* state) {
  // Null or an object of another type leaves no state, and the map is then painted as bare
  // background.
  auto* s = qobject_cast<LiveMapState*>(state);
  if (s == state_) return;
  // Cut before the new connection is made, so the former state no longer causes repaints.
  disconnect(frame_);
  state_ = s;
  if (state_) frame_ = connect(state_.data(), &LiveMapState::frame, this, [this] { update(); });
  Q_EMIT mapStateChanged();
  update();
}

void LiveMapView::paint(QPainter* painter) {
  QPainter& p = *painter;
  const double w = width(), h = height();
  if (!state_) {
    p.fillRect(QRectF(0, 0, w, h), QColor(0xFB, 0xF8, 0xF3));
    return;
  }
  const LiveMapState& s = *state_;
  const Chips c = chipsOf(s, w, h);

  // What the still picture shows; drawn again when any of it differs.
  Still still;
  still.w = w;
  still.h = h;
  // Device pixels per point: the device's ratio and any scale the scene graph's painter was given.
  const QTransform& world = p.worldTransform();
  // A device ratio of 2 under a painter scaled by 1.5 gives 3. `hypot` finds the scale even when
  // the painter is rotated, and the lower bound keeps the ratio above zero, since `disc` divides
  // by it.
  const double dpr =
      (p.device() ? p.device()->devicePixelRatioF() : 1.0) * std::max(1e-3, std::hypot(world.m11(), world.m12()));
  still.dpr = dpr;
  bool flashing = false;
  // The key tells whether a chip flashes but not how strongly, so the still picture is made again
  // when a flash starts or ends and not at each step of its fading.
  auto keyOf = [&flashing](const Chip& chip) {
    flashing = flashing || chip.flash > 0;
    return ChipKey{chip.name, chip.live, !chip.live && chip.lost ? live_map::droppedLabel(*chip.lost) : QString(),
                   chip.flash > 0};
  };
  for (const Chip& chip : c.kiosks) still.kiosks.push_back(keyOf(chip));
  for (const Chip& chip : c.screens) still.screens.push_back(keyOf(chip));
  const live_map::CardMachine card = s.cardMachine();
  still.cardTitle = card.title;
  still.cardSubtitle = card.subtitle;
  still.reachable = s.cloudReachable();
  still.cloudOnly = s.cloudOnly();
  // With a chip flashing the captions are drawn over it each frame, as they stand over the chips.
  if (!stillOf_ || !(*stillOf_ == still) || still_.isNull()) {
    // Rounded up so that the picture covers the last partial pixel, and at least 1 so that an item
    // without a size still gets an image.
    const QSize px(std::max(1, int(std::ceil(w * still.dpr))), std::max(1, int(std::ceil(h * still.dpr))));
    if (still_.size() != px) still_ = QImage(px, QImage::Format_ARGB32_Premultiplied);
    still_.setDevicePixelRatio(still.dpr);
    // This painter ends with the block, before the picture is put down below.
    QPainter layer(&still_);
    drawStill(layer, w, h, c, card, still.reachable, still.cloudOnly, !flashing);
    stillOf_ = std::move(still);
  }
  const QPainter::CompositionMode mode = p.compositionMode();
  // The picture is opaque and covers the item, so its pixels replace what is there without
  // blending. The mode is restored because the chips and discs that follow need blending.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPointF(0, 0), still_);
  p.setCompositionMode(mode);

  p.setRenderHint(QPainter::Antialiasing);
  if (flashing) {
    for (std::size_t i = 0; i < c.kiosks.size(); ++i)
      if (c.kiosks[i].flash > 0) chip(p, c.kioskRects[i], c.kiosks[i]);
    for (std::size_t j = 0; j < c.screens.size(); ++j)
      if (c.screens[j].flash > 0) chip(p, c.screenRects[j], c.screens[j]);
    // Read from `stillOf_`, as `still` may have been moved from by now.
    captions(p, w, h, stillOf_->cloudOnly, live_map::pathLine(live_map::kCloud, w, h, c.firstLive));
  }

  // One reading of the clock, so all pulses of a frame are placed for the same moment.
  const qint64 now = s.nowMs();
  for (const live_map::Pulse& pulse : s.pulses()) {
    // Kept in range because it also indexes the colours.
    const int path = std::clamp(pulse.path, 0, 3);
    const auto at = live_map::pulseAt(live_map::pathLine(path, w, h, c.firstLive), now - pulse.startAtMs);
    // A pulse waiting for its start, or past its life, is not drawn.
    if (!at) continue;
    // The halo and the dot as discs drawn once; their fade is the painter's opacity.
    p.setOpacity(0.18 * at->fade);
    disc(p, kPathColours[path], 12, at->at, dpr);
    p.setOpacity(at->fade);
    disc(p, kPathColours[path], 5.5, at->at, dpr);
    // Back to full before the caption, which does not fade, and for whatever is drawn next.
    p.setOpacity(1);
    if (path == live_map::kArrival && at->caption && !pulse.caption.isEmpty())
      label(p, pulse.caption, at->at - QPointF(0, 20), kPathColours[path], 800, 11);
  }
  // Shown only when no order is in progress and no pulse is left, not even one still waiting to
  // start.
  if (s.inProgress() == 0 && s.pulses().empty())
    label(p, QStringLiteral("nothing moving right now"), QPointF(0.5 * w, 0.05 * h), kMuted, 500, 12);
}

}  // namespace tavrin::board
