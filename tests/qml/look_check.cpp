#include "look_check.h"

#include "ui/contrast.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace tavrin::test {

namespace {

struct Shown {
  QQuickItem* item;
  double opacity;  // with every ancestor's
  QRectF clip;     // the part of the window its clipping ancestors leave, in window coordinates
};

void collect(QQuickItem* item, double opacity, QRectF clip, std::vector<Shown>& out) {
  if (!item || !item->isVisible()) return;
  opacity *= item->opacity();
  if (item->clip()) clip = clip.intersected(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
  out.push_back({item, opacity, clip});
  for (QQuickItem* child : item->childItems()) collect(child, opacity, clip, out);
}

// Children in the order they are painted.
QList<QQuickItem*> paintOrder(QQuickItem* item) {
  QList<QQuickItem*> kids = item->childItems();
  std::stable_sort(kids.begin(), kids.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
  return kids;
}

// What the user can reach now: the topmost popup while something dims the screen, or while a popup keeps the
// taps from what is under it (a modal one) or stands over the whole window; else the whole window.
QQuickItem* reachable(QQuickWindow& window) {
  QQuickItem* root = window.contentItem();
  const QRectF whole(0, 0, window.width(), window.height());
  for (QQuickItem* overlay : root->childItems()) {
    if (!overlay->inherits("QQuickOverlay")) continue;
    QQuickItem* top = nullptr;
    QQuickItem* taking = nullptr;  // the topmost that takes the window for itself
    bool dimmed = false;
    for (QQuickItem* child : paintOrder(overlay)) {
      if (!child->isVisible()) continue;
      if (child->inherits("QQuickPopupItem")) {
        top = child;
        const QObject* popup = child->parent();
        const QRectF box = child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
        if ((popup && popup->property("modal").toBool()) || box.adjusted(-1, -1, 1, 1).contains(whole)) taking = child;
      } else {
        dimmed = true;
      }
    }
    if (dimmed && top) return top;
    if (taking) return taking;
  }
  return root;
}

// What is painted over what: every item shown in the window gets its place in the painting order (children by z,
// those below zero under their parent), and each opaque rectangle is kept with its place, as what hides the texts
// painted before it where it lies over them.
struct Cover {
  QQuickItem* item;
  int place;
  QRectF box;  // in window coordinates, within its clipping ancestors
};

struct Painting {
  QHash<const QQuickItem*, int> place;
  std::vector<Cover> covers;
};

void paint(QQuickItem* item, double opacity, QRectF clip, Painting& out) {
  if (!item || !item->isVisible()) return;
  opacity *= item->opacity();
  if (opacity <= 0.01) return;
  if (item->clip()) clip = clip.intersected(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
  const QList<QQuickItem*> kids = paintOrder(item);
  auto firstAbove = std::find_if(kids.begin(), kids.end(), [](QQuickItem* k) { return k->z() >= 0; });
  for (auto k = kids.begin(); k != firstAbove; ++k) paint(*k, opacity, clip, out);
  out.place.insert(item, int(out.place.size()));
  if (item->inherits("QQuickRectangle") && opacity >= 0.99 &&
      item->property("color").value<QColor>().alphaF() >= 0.99) {
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).intersected(clip);
    if (!box.isEmpty()) out.covers.push_back({item, out.place.value(item), box});
  }
  for (auto k = firstAbove; k != kids.end(); ++k) paint(*k, opacity, clip, out);
}

// The largest part of `box` that `cover` leaves (all of it when they do not meet, nothing when it is covered).
QRectF uncovered(const QRectF& box, const QRectF& cover) {
  if (!box.intersects(cover)) return box;
  const QRectF parts[] = {QRectF(box.left(), box.top(), cover.left() - box.left(), box.height()),
                          QRectF(cover.right(), box.top(), box.right() - cover.right(), box.height()),
                          QRectF(box.left(), box.top(), box.width(), cover.top() - box.top()),
                          QRectF(box.left(), cover.bottom(), box.width(), box.bottom() - cover.bottom())};
  QRectF best;
  for (const QRectF& part : parts)
    if (part.width() > 0 && part.height() > 0 && part.width() * part.height() > best.width() * best.height())
      best = part;
  return best;
}

// What of `item`'s `glyphs` no opaque rectangle painted after it hides (a card or notice laid over the screen).
QRectF inSight(const QQuickItem* item, QRectF glyphs, const Painting& painting) {
  const int place = painting.place.value(item, -1);
  for (const Cover& c : painting.covers)
    if (c.place > place && !item->isAncestorOf(c.item)) glyphs = uncovered(glyphs, c.box);
  return glyphs;
}

// What lies over the screen without dimming it: a dialog, sheet or notice (a popup), or an item that says it is
// laid over the page (`laidOver: true`, such as a notice or banner drawn by the screen itself).
bool laidOver(const QQuickItem* item) {
  return item->inherits("QQuickPopupItem") || item->property("laidOver").toBool();
}

struct Over {
  const QQuickItem* item;
  int place;
  QRectF box;  // in window coordinates
};

void collectOver(QQuickItem* item, const Painting& painting, std::vector<Over>& out) {
  if (!item || !item->isVisible() || item->opacity() <= 0.01) return;
  if (laidOver(item)) {
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!box.isEmpty()) out.push_back({item, painting.place.value(item, -1), box});
  }
  for (QQuickItem* child : item->childItems()) collectOver(child, painting, out);
}

// What lies over `control` so that it cannot be seen or tapped where it is: something laid over the page, painted
// after it, that hides its middle or leaves less of it than a touch target. One that lies inside the control (a
// notice over a background that takes taps all round it) leaves the rest of it to tap.
const QQuickItem* coveredBy(const QQuickItem* control, const QRectF& box, const Painting& painting,
                            const std::vector<Over>& overs) {
  const int place = painting.place.value(control, -1);
  for (const Over& o : overs) {
    if (o.place <= place || o.item == control || o.item->isAncestorOf(control) || control->isAncestorOf(o.item))
      continue;
    if (!o.box.intersects(box) || box.contains(o.box)) continue;
    const QRectF left = uncovered(box, o.box);
    if (o.box.contains(box.center()) || std::min(left.width(), left.height()) < LookCheck::kMinTouch - 0.01)
      return o.item;
  }
  return nullptr;
}

// Whose text must be read whole: a key's label (any text inside a button: the button) and a text that says so
// (`whole: true`, such as an order number or a price: the text itself); none for any other.
QQuickItem* wholeOwner(QQuickItem* item) {
  if (!item->inherits("QQuickText")) return nullptr;
  if (item->property("whole").toBool()) return item;
  for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
    if (up->inherits("QQuickAbstractButton")) return up;
  return nullptr;
}

QString typeName(const QObject* object) {
  QString name = QString::fromLatin1(object->metaObject()->className());
  static const QRegularExpression qmlSuffix(QStringLiteral("_QML(TYPE)?_\\d+$"));
  name.remove(qmlSuffix);
  if (name.startsWith(QLatin1String("QQuick"))) name = name.mid(6);
  return name;
}

QString describe(QQuickItem* item) {
  QString out = item->objectName().isEmpty() ? typeName(item) : item->objectName();
  const QString text = item->property("text").toString().simplified();
  if (!text.isEmpty()) out += QStringLiteral(" \"%1\"").arg(text.left(48));
  if (item->objectName().isEmpty()) {
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
      if (up->objectName().isEmpty()) continue;
      out += QStringLiteral(" in ") + up->objectName();
      break;
    }
  }
  return out;
}

// A popup is named by its own object name, which its item does not carry.
QString describeOver(const QQuickItem* over) {
  if (over->inherits("QQuickPopupItem") && over->parent() && !over->parent()->objectName().isEmpty())
    return over->parent()->objectName();
  return describe(const_cast<QQuickItem*>(over));
}

bool isText(const QQuickItem* item) {
  return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isControl(const QQuickItem* item) {
  if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickMouseArea")) return true;
  if (item->inherits("QQuickTextField") || item->inherits("QQuickTextArea")) return true;
  if ((item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) && !item->property("readOnly").toBool())
    return true;
  if (item->activeFocusOnTab()) return true;
  for (const QObject* child : item->children())
    if (child->inherits("QQuickTapHandler")) return true;
  return false;
}

double pixelSize(const QFont& font) {
  return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
}

// Where a text item draws its glyphs, in its own coordinates.
QRectF glyphBox(const QQuickItem* item) {
  const double left = item->property("leftPadding").toDouble(), right = item->property("rightPadding").toDouble();
  const double top = item->property("topPadding").toDouble(), bottom = item->property("bottomPadding").toDouble();
  const double roomW = std::max(0.0, item->width() - left - right), roomH = std::max(0.0, item->height() - top - bottom);
  const double w = std::min(roomW, item->property("contentWidth").toDouble());
  const double h = std::min(roomH, item->property("contentHeight").toDouble());
  const int hAlign = item->property("effectiveHorizontalAlignment").toInt();
  const int vAlign = item->property("verticalAlignment").toInt();
  const double x = left + (hAlign & Qt::AlignRight ? roomW - w : hAlign & Qt::AlignHCenter ? (roomW - w) / 2 : 0);
  const double y = top + (vAlign & Qt::AlignBottom ? roomH - h : vAlign & Qt::AlignVCenter ? (roomH - h) / 2 : 0);
  return QRectF(x, y, w, h);
}

QString textOf(const QQuickItem* item) {
  if (item->inherits("QQuickTextInput")) return item->property("displayText").toString();
  return item->property("text").toString();
}

int distance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The colour most of `area` shows, leaving out the pixels of `leaveOut` (the glyphs' own colour; their smoothed
// edges spread over many colours and never outnumber the background).
std::optional<QRgb> commonColour(const QImage& image, const QRect& area, std::optional<QRgb> leaveOut) {
  QHash<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = image.pixel(x, y) | 0xFF000000u;
      if (leaveOut && distance(p, *leaveOut) <= 2) continue;
      ++counts[p];
    }
  if (counts.isEmpty()) return std::nullopt;
  return std::max_element(counts.begin(), counts.end(), [](int a, int b) { return a < b; }).key();
}

QString hex(const QColor& c) { return c.name(QColor::HexRgb).toUpper(); }

}  // namespace

QStringList LookCheck::faults(QQuickItem* item, const QString& name) const {
  QQuickWindow* window = item ? item->window() : nullptr;
  if (!window) return {QStringLiteral("%1: no window to check").arg(name)};
  const QImage picture = window->grabWindow();
  if (picture.isNull()) return {QStringLiteral("%1: the window's picture could not be taken").arg(name)};
  QStringList out;
  QDir().mkpath(folder_);
  const QString file = QDir(folder_).filePath(name + QStringLiteral(".png"));
  if (!picture.save(file)) out << QStringLiteral("%1: the picture could not be written to %2").arg(name, file);

  const double scale = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
  const QRectF windowRect(0, 0, window->width(), window->height());
  std::vector<Shown> shown;
  collect(reachable(*window), 1.0, windowRect, shown);
  Painting painting;
  paint(window->contentItem(), 1.0, windowRect, painting);
  std::vector<Over> overs;
  collectOver(window->contentItem(), painting, overs);

  for (const Shown& s : shown) {
    QQuickItem* i = s.item;
    const QRectF box = i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
    if (i->inherits("QQuickPopupItem") && !windowRect.adjusted(-1, -1, 1, 1).contains(box))
      out << QStringLiteral("%1: dialog or sheet not wholly on screen (%2, %3, %4 x %5)")
                 .arg(describe(i))
                 .arg(box.x(), 0, 'f', 0)
                 .arg(box.y(), 0, 'f', 0)
                 .arg(box.width(), 0, 'f', 0)
                 .arg(box.height(), 0, 'f', 0);
    // A control of no size at all is not drawn and takes no tap: one not laid out yet (a sheet the moment it
    // opens), not a target that came out small.
    if (isControl(i) && !(box.width() <= 0 && box.height() <= 0)) {
      if (std::min(box.width(), box.height()) < kMinTouch - 0.01)
        out << QStringLiteral("%1: touch target %2 x %3 px, less than 48")
                   .arg(describe(i))
                   .arg(box.width(), 0, 'f', 0)
                   .arg(box.height(), 0, 'f', 0);
      const QRectF seen = box.intersected(s.clip);
      if (i->isEnabled() && s.opacity > 0.01 && !seen.isEmpty())
        if (const QQuickItem* over = coveredBy(i, seen, painting, overs))
          out << QStringLiteral("%1: covered by %2").arg(describe(i), describeOver(over));
    }
    if (QQuickItem* owner = wholeOwner(i); owner && i->property("truncated").toBool())
      out << QStringLiteral("%1: cut short").arg(describe(owner));
    if (i->inherits("QQuickAbstractButton") && !i->property("text").toString().isEmpty()) {
      auto* label = i->property("contentItem").value<QQuickItem*>();
      const QFont font = (label && label->inherits("QQuickText") ? label : i)->property("font").value<QFont>();
      if (pixelSize(font) < kMinActionText - 0.01)
        out << QStringLiteral("%1: action text %2 px, less than 16").arg(describe(i)).arg(pixelSize(font));
    }
    if (!isText(i) || textOf(i).trimmed().isEmpty()) continue;
    QColor colour = i->property("color").value<QColor>();
    const double alpha = colour.alphaF() * s.opacity;
    if (alpha <= 0.01) continue;
    const QRectF glyphs = inSight(i, i->mapRectToScene(glyphBox(i)).intersected(s.clip), painting);
    const QRect area = QRectF(glyphs.x() * scale, glyphs.y() * scale, glyphs.width() * scale, glyphs.height() * scale)
                           .toAlignedRect()
                           .intersected(picture.rect());
    if (area.width() < 2 || area.height() < 2) continue;  // scrolled out of sight, or under a card
    colour.setAlphaF(float(alpha));
    const auto first = commonColour(picture, area, std::nullopt);
    if (!first) continue;
    const QColor drawn = contrast::over(colour, QColor::fromRgb(*first));
    const QColor behind = QColor::fromRgb(commonColour(picture, area, drawn.rgb()).value_or(drawn.rgb()));
    const QColor text = contrast::over(colour, behind);
    const double ratio = contrast::ratio(text, behind);
    if (ratio < contrast::kMinimum - 0.005)
      out << QStringLiteral("%1: text %2 on %3 is %4:1, less than 4.5:1")
                 .arg(describe(i), hex(text), hex(behind))
                 .arg(ratio, 0, 'f', 2);
  }
  return out;
}

}  // namespace tavrin::test
