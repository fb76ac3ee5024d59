// The home screen's frame, rail and tiles, and its texts.
#include "home/home_layout.h"


#include <algorithm>
#include <cmath>

namespace tavrin {

// Finds how many of the smallest tiles fit on a line, spreads the tiles evenly over the lines this
// needs, then picks a size. For 9 tiles with `across` 363, `depth` 529 and `shorter` 600 on a wide
// area, 4 fit, so there are 3 lines of 3 rather than 4, 4 and 1, at size 72.6.
RailFit RailFit::of(int count, bool tall, double depth, double across, double shorter) {
  const double least = 0.095 * shorter;
  // A tile is 1.25 units wide and 1.33 high with a gap of 0.26, and lines run sideways on a tall
  // area but downwards on a wide one, so the two steps swap.
  const double stepAcross = tall ? 1.51 : 1.59;
  const double stepDeep = tall ? 1.59 : 1.51;
  // The last tile of a line needs no gap after it, hence the extra 0.26. A zero `shorter` gives
  // infinity or NaN here; `fit` then falls back to 1, and its clamp keeps the cast to int in
  // range.
  const double fitRaw = std::floor((across + 0.26 * least) / (stepAcross * least));
  const int fit = std::isfinite(fitRaw) ? int(std::clamp(fitRaw, -1e6, 1e6)) : 1;
  const int m = std::max(count, 1);
  const int lines = (m + std::max(fit, 1) - 1) / std::max(fit, 1);
  const int perLine = (m + lines - 1) / lines;
  const double want = std::clamp(across / perLine * 0.6, least, 0.135 * shorter);
  RailFit out;
  out.perLine = std::max(perLine, 1);
  if (lines < 2) {
    out.size = want;
  } else {
    // Several lines may have to shrink below `least` to fit the depth; with no depth left the
    // smallest size is used and the lines overrun.
    const double cap = depth / (lines * stepDeep);
    out.size = want <= cap ? want : (cap > 0 ? cap : least);
  }
  return out;
}

namespace home_layout {

bool isTall(const QSizeF& area) { return area.height() > 1.2 * area.width(); }

Frame frameOf(const QSizeF& area) {
  Frame f;
  f.area = area;
  const double W = area.width(), H = area.height();
  const double S = std::min(W, H);
  f.tall = isTall(area);
  f.shorter = S;
  f.gap = 0.03 * S;
  f.margin = 0.06 * S;
  if (f.tall) {
    f.disc = 0.36 * S;
    f.sign = 0.30 * S;
    f.railBottom = H - (0.23 * S + f.sign);
    f.depth = f.railBottom - (f.margin + f.disc + f.gap);
    f.across = W - 0.08 * S;
  } else {
    f.disc = 0.30 * H;
    f.sign = 0.235 * H;
    f.railRight = W - 0.035 * H;
    f.railTop = 0.10 * H;
    // What remains to the left of `railRight` after two discs with their margins, taken off
    // whether or not both discs exist.
    f.depth = f.railRight - (2 * f.margin + 2 * f.disc + f.gap);
    f.across = H - f.railTop - (0.06 * H + f.sign);
  }
  return f;
}

std::vector<RailEntry> railEntries(const RailInputs& in) {
  std::vector<RailEntry> out;
  out.push_back({kClockIn, QStringLiteral("Clock-In")});
  const bool hasTables = in.tabs.contains(QStringLiteral("Tables"));
  // `i` becomes the entry's index into the tab list, so skipped tabs must still be counted.
  for (int i = 0; i < in.tabs.size(); ++i) {
    const QString& label = in.tabs[i];
    if (label == QLatin1String("Home") || label == QLatin1String("Sales") || label == QLatin1String("Tables"))
      continue;
    // Without "Tables", `secondDisc` makes "Orders" a large disc, and a rail tile as well would
    // give two tiles the same id.
    if (label == QLatin1String("Orders") && !hasTables) continue;
    if (!in.managerHere &&
        (label == QLatin1String("Report") || label == QLatin1String("Stock") || label == QLatin1String("Hub")))
      continue;
    out.push_back({i, label});
  }
  if (in.loyaltyCard) out.push_back({kLoyalty, QStringLiteral("Loyalty")});
  if (in.tillShell && (in.managerHere || in.role == QLatin1String("mobile-till")))
    out.push_back({kSettings, QStringLiteral("Settings")});
  return out;
}

std::vector<RailEntry> arranged(const std::vector<RailEntry>& entries, const QStringList& savedOrder) {
  QStringList labels;
  for (const RailEntry& e : entries) labels << e.label;
  std::vector<RailEntry> out;
  // `arrange` returns each label once, so of several entries sharing a label the first alone
  // survives.
  for (const QString& label : home_order::arrange(labels, savedOrder))
    for (const RailEntry& e : entries)
      if (e.label == label) {
        out.push_back(e);
        break;
      }
  return out;
}

QString secondDisc(const QStringList& tabs) {
  if (tabs.contains(QStringLiteral("Tables"))) return QStringLiteral("Tables");
  if (tabs.contains(QStringLiteral("Orders"))) return QStringLiteral("Orders");
  return {};
}

Tiles defaultTiles(const Frame& f, const QStringList& tabs, const std::vector<RailEntry>& rail) {
  Tiles t;
  auto add = [&](const QString& id, QPointF corner, double unit, QSizeF span) {
    HomeBox b;
    b.id = id;
    b.unit = unit;
    b.span = span;
    b.center = corner + QPointF(span.width() * unit / 2, span.height() * unit / 2);
    t.boxes.push_back(std::move(b));
  };
  const bool sales = tabs.contains(QStringLiteral("Sales"));
  if (sales) add(QStringLiteral("Sales"), QPointF(f.margin, f.margin), f.disc, QSizeF(1, 1));
  const QString second = secondDisc(tabs);
  if (!second.isEmpty())
    add(second, sales ? QPointF(2 * f.margin + f.disc, f.margin) : QPointF(2 * f.margin, f.margin), f.disc,
        QSizeF(1, 1));

  t.fit = RailFit::of(int(rail.size()), f.tall, f.depth, f.across, f.shorter);
  const auto lines = t.fit.cut(rail);
  t.lines = int(lines.size());
  const double u = t.fit.size;
  const int L = t.lines;
  for (int i = 0; i < L; ++i)
    for (int j = 0; j < int(lines[std::size_t(i)].size()); ++j) {
      const QPointF corner = f.tall ? QPointF(0.04 * f.shorter + 1.51 * j * u, f.railBottom - 1.59 * (L - i) * u)
                                    : QPointF(f.railRight - 1.25 * u - 1.51 * i * u, f.railTop + 1.59 * j * u);
      add(lines[std::size_t(i)][std::size_t(j)].label, corner, u, QSizeF(1.25, 1.33));
    }
  const QSizeF& a = f.area;
  add(QStringLiteral("Sign in"), QPointF(a.width() - f.gap - f.sign, a.height() - f.gap - f.sign), f.sign,
      QSizeF(1, 1));
  return t;
}

double resized(double unit, double dx, double dy, double shorter) {
  return std::clamp(unit + dx + dy, home_places::kSmallest * shorter, home_places::kLargest * shorter);
}

// Multiplying and dividing by the same factor lets one press undo the other, 100 to 115 and back;
// the limits are left to the caller.
double stepped(double unit, bool bigger) { return bigger ? unit * 1.15 : unit / 1.15; }

QString stamp(const QDateTime& local) {
  static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
  const QDate d = local.date();
  const QTime t = local.time();
  // An invalid date has month 0, which the clamp turns into January instead of reading before the
  // table.
  return QString::fromLatin1(months[std::clamp(d.month(), 1, 12) - 1]) + QLatin1Char(' ') +
         QString::number(d.day()) + QStringLiteral(", ") + QString::number(d.year()) + QStringLiteral("  ") +
         QStringLiteral("%1:%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

QString signInLabel(const QString& currentStaff, const QStringList& onShift) {
  const QString name = currentStaff.trimmed();
  if (name.isEmpty()) return QStringLiteral("Sign in");
  // Counts list entries: three on shift including the current one give "+2", but "+3" when the
  // current one is not in the list.
  const auto others = std::count_if(onShift.begin(), onShift.end(), [&](const QString& n) { return n.trimmed() != name; });
  return others > 0 ? name + QStringLiteral(" +") + QString::number(others) : name;
}

QString detailLine(const QString& branchName, const QString& brandName, const QString& deviceName,
                   const QString& stampText, int build) {
  QStringList parts;
  if (branchName.trimmed().toLower() != brandName.trimmed().toLower()) parts << branchName;
  parts << deviceName << stampText;
  if (build > 0) parts << QStringLiteral("Build ") + QString::number(build);
  QStringList kept;
  for (const QString& p : parts)
    if (!p.trimmed().isEmpty()) kept << p.trimmed();
  return kept.join(QStringLiteral("  ·  "));
}

}  // namespace home_layout

}  // namespace tavrin
