// The live room map drawn.
#include "roles/terminal/board/live_map_view.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace tavrin::board {

namespace {

const QColor kLine(0xD9, 0xD2, 0xC6);
const QColor kMuted(0x6B, 0x65, 0x5A);
const QColor kInk(0x1A, 0x16, 0x13);
const QColor kLive(0x2E, 0x7D, 0x57);
const QColor kDropped(0xA6, 0x40, 0x2E);
const QColor kPathColours[] = {QColor(0xB0, 0x73, 0x1A), QColor(0x2B, 0x54, 0x70), QColor(0x2E, 0x7D, 0x57),
                               QColor(0x5B, 0x51, 0xB5)};

// The few fonts the map uses, made once.
const QFont& fontOf(double size, int weight) {
  static QHash<int, QFont> made;
  const int px = std::max(1, int(size + 0.5));
  const int key = px * 1000 + weight;
  auto it = made.find(key);
  if (it == made.end()) {
    QFont f;
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    it = made.insert(key, f);
  }
  return *it;
}

// A text laid out left to right, centred on `at`.
void label(QPainter& p, const QString& text, QPointF at, const QColor& colour, int weight, double size) {
  p.setFont(fontOf(size, weight));
  p.setPen(colour);
  const QFontMetricsF m(p.font());
  const double w = m.horizontalAdvance(text);
  p.drawText(QPointF(at.x() - w / 2, at.y() + (m.ascent() - m.descent()) / 2), text);
}

void box(QPainter& p, const QRectF& r, const QColor& accent, const QColor& fill, const QString& title,
         const QString& subtitle) {
  p.setPen(QPen(accent, 1.6));
  p.setBrush(fill);
  p.drawRoundedRect(r, 12, 12);
  label(p, title, r.center() - QPointF(0, 10), accent, 800, 15);
  label(p, subtitle, r.center() + QPointF(0, 11), kMuted, 500, 11.5);
}

QColor blend(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                          float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

struct Chip {
  QString name;
  QString role;
  bool live = true;
  std::optional<QDateTime> lost;
};

void chip(QPainter& p, const QRectF& r, const Chip& c, const LiveMapState& s) {
  const auto flash = s.flashes().constFind(c.name);
  const std::optional<qint64> age =
      flash == s.flashes().constEnd() ? std::nullopt : std::optional<qint64>(flash->at.msecsTo(s.now()));
  const double f = live_map::flashStrength(age);
  const bool joined = flash == s.flashes().constEnd() || flash->joined;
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
  QFont font = fontOf(12, 700);
  font.setStrikeOut(!c.live);
  p.setFont(font);
  p.setPen(ink);
  const QFontMetricsF m(font);
  const QString name = m.elidedText(c.name, Qt::ElideRight, std::max(0.0, r.width() - 30));
  p.drawText(QPointF(r.left() + 22, r.center().y() + (m.ascent() - m.descent()) / 2), name);
  if (!c.live && c.lost) label(p, live_map::droppedLabel(*c.lost), QPointF(r.center().x(), r.bottom() + 8), kDropped, 600, 9.5);
}

}  // namespace

LiveMapView::LiveMapView(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void LiveMapView::setMapState(QObject* state) {
  auto* s = qobject_cast<LiveMapState*>(state);
  if (s == state_) return;
  disconnect(frame_);
  state_ = s;
  if (state_) frame_ = connect(state_.data(), &LiveMapState::frame, this, [this] { update(); });
  Q_EMIT mapStateChanged();
  update();
}

void LiveMapView::paint(QPainter* painter) {
  QPainter& p = *painter;
  const double w = width(), h = height();
  p.fillRect(QRectF(0, 0, w, h), QColor(0xFB, 0xF8, 0xF3));
  if (!state_) return;
  const LiveMapState& s = *state_;
  p.setRenderHint(QPainter::Antialiasing);
  const live_map::Boxes b = live_map::boxes(w, h);

  // The kiosks and the other screens, live and dropped, each sorted by name.
  std::vector<Chip> kiosks, screens;
  for (const RoomScreen& r : s.room())
    (r.role == QLatin1String("kiosk") ? kiosks : screens).push_back({r.name, r.role, true, std::nullopt});
  for (auto it = s.lostScreens().constBegin(); it != s.lostScreens().constEnd(); ++it)
    (it->role == QLatin1String("kiosk") ? kiosks : screens).push_back({it.key(), it->role, false, it->lost});
  auto byName = [](const Chip& a, const Chip& c) { return a.name < c.name; };
  std::sort(kiosks.begin(), kiosks.end(), byName);
  std::sort(screens.begin(), screens.end(), byName);
  const auto kioskRects = live_map::kioskChips(int(kiosks.size()), w, h);
  const auto screenRects = live_map::screenChips(int(screens.size()), w, h);

  std::optional<QRectF> firstLive;
  p.setPen(QPen(kLine, 1.2));
  for (std::size_t i = 0; i < kiosks.size(); ++i) {
    if (!kiosks[i].live) continue;
    if (!firstLive) firstLive = kioskRects[i];
    p.drawLine(QPointF(kioskRects[i].right(), kioskRects[i].center().y()), QPointF(b.hub.left(), b.hub.center().y()));
  }
  p.setPen(QPen(kLine, 1.1));
  for (std::size_t j = 0; j < screens.size(); ++j)
    if (screens[j].live)
      p.drawLine(QPointF(b.hub.center().x(), b.hub.bottom()), QPointF(screenRects[j].center().x(), screenRects[j].top()));
  p.setPen(QPen(kLine, 1.6));
  p.drawLine(live_map::pathLine(live_map::kPaid, w, h, firstLive));
  const QLineF cloudLine = live_map::pathLine(live_map::kCloud, w, h, firstLive);
  for (int i = 0; i * 0.06 < 1; ++i) {
    const double t = i * 0.06;
    p.drawLine(cloudLine.pointAt(t), cloudLine.pointAt(std::min(1.0, t + 0.03)));
  }

  box(p, b.hub, QColor(0xB0, 0x73, 0x1A), QColor(0xF7, 0xE9, 0xCE), QStringLiteral("HUB"),
      QStringLiteral("journal · number · receipt"));
  const live_map::CardMachine card = s.cardMachine();
  box(p, b.card, kLive, QColor(0xE1, 0xF5, 0xEE), card.title, card.subtitle);
  const bool reachable = s.cloudReachable();
  box(p, b.cloud, reachable ? kPathColours[3] : kLine, QColor(0xEE, 0xED, 0xFE), QStringLiteral("Cloud"),
      reachable ? QStringLiteral("records · backup") : QStringLiteral("out of reach"));
  for (std::size_t i = 0; i < kiosks.size(); ++i) chip(p, kioskRects[i], kiosks[i], s);
  for (std::size_t j = 0; j < screens.size(); ++j) chip(p, screenRects[j], screens[j], s);

  label(p, QStringLiteral("no internet needed"), QPointF(0.3 * w, 0.44 * h - 14), kMuted, 500, 10);
  if (s.cloudOnly())
    label(p, QStringLiteral("seen through the office — this screen is not on the shop network"),
          QPointF(0.5 * w, 0.965 * h), kMuted, 500, 10.5);
  label(p, QStringLiteral("15s"), cloudLine.center() - QPointF(0, 13), kPathColours[3], 500, 10);

  const qint64 now = s.nowMs();
  for (const live_map::Pulse& pulse : s.pulses()) {
    const int path = std::clamp(pulse.path, 0, 3);
    const auto at = live_map::pulseAt(live_map::pathLine(path, w, h, firstLive), now - pulse.startAtMs);
    if (!at) continue;
    QColor halo = kPathColours[path];
    halo.setAlphaF(float(0.18 * at->fade));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(at->at, 12, 12);
    QColor dot = kPathColours[path];
    dot.setAlphaF(float(at->fade));
    p.setBrush(dot);
    p.drawEllipse(at->at, 5.5, 5.5);
    if (path == live_map::kArrival && at->caption && !pulse.caption.isEmpty())
      label(p, pulse.caption, at->at - QPointF(0, 20), kPathColours[path], 800, 11);
  }
  if (s.inProgress() == 0 && s.pulses().empty())
    label(p, QStringLiteral("nothing moving right now"), QPointF(0.5 * w, 0.05 * h), kMuted, 500, 12);
}

}  // namespace tavrin::board
