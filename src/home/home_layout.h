#pragma once
// The home screen's frame and tiles: the orientation of an area, the lengths that place the discs, the rail and the
// sign-in disc, the rail's tile size and lines (`RailFit`), which entries the rail offers and the default box of
// every tile; and the texts of the screen (the date stamp, the sign-in disc's label, the detail line).

#include "home/home_places.h"

#include <QDateTime>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

namespace tavrin {

// The rail's tile size (logical pixels) and tiles per line.
struct RailFit {
  double size = 0;
  int perLine = 1;

  // `count` tiles on lines `across` long, with `depth` for the lines, on an area whose shorter side is `shorter`.
  static RailFit of(int count, bool tall, double depth, double across, double shorter);
  // The entries cut into consecutive lines of `perLine` (the last may be shorter).
  template <typename T>
  std::vector<std::vector<T>> cut(const std::vector<T>& entries) const {
    std::vector<std::vector<T>> lines;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i % std::size_t(perLine) == 0) lines.emplace_back();
      lines.back().push_back(entries[i]);
    }
    return lines;
  }
};

// One entry of the rail: a tab's index in the tab list, or -3 "Clock-In", -2 "Loyalty", -1 "Settings".
struct RailEntry {
  int index = 0;
  QString label;
  bool operator==(const RailEntry&) const = default;
};

namespace home_layout {

inline constexpr int kClockIn = -3;
inline constexpr int kLoyalty = -2;
inline constexpr int kSettings = -1;

// Taller than 1.2 times its width: the portrait places.
bool isTall(const QSizeF& area);

// The lengths of one layout pass.
struct Frame {
  QSizeF area;
  bool tall = false;
  double shorter = 0;
  double disc = 0;
  double sign = 0;
  double gap = 0;
  double margin = 0;
  double railBottom = 0;  // tall
  double railRight = 0;   // wide
  double railTop = 0;     // wide
  double depth = 0;       // for RailFit
  double across = 0;      // for RailFit
};
Frame frameOf(const QSizeF& area);

// What the rail offers, in its default order.
struct RailInputs {
  QStringList tabs;
  bool managerHere = false;
  bool loyaltyCard = false;
  bool tillShell = false;
  QString role;
};
std::vector<RailEntry> railEntries(const RailInputs& in);
// The entries put into the saved order of their labels.
std::vector<RailEntry> arranged(const std::vector<RailEntry>& entries, const QStringList& savedOrder);

// The second large disc: "Tables" when the tabs have it, else "Orders" when they have that; empty: none.
QString secondDisc(const QStringList& tabs);

// The default boxes of a layout, in box order: "Sales", the second disc, the rail tiles line by line, "Sign in".
struct Tiles {
  std::vector<HomeBox> boxes;
  RailFit fit;
  int lines = 0;
};
Tiles defaultTiles(const Frame& frame, const QStringList& tabs, const std::vector<RailEntry>& rail);

// A tile's unit while its resize handle is dragged by (dx, dy): right and down grow it, within 0.07 … 0.42 of the
// shorter side.
double resized(double unit, double dx, double dy, double shorter);
// The unit one press of "Smaller" or "Bigger" asks for.
double stepped(double unit, bool bigger);

// "March 5, 2026  14:07".
QString stamp(const QDateTime& local);
// "Sign in", the trimmed name, or the name with " +" and how many others are on shift.
QString signInLabel(const QString& currentStaff, const QStringList& onShift);
// The name plate's detail line: branch name (unless it is the brand's name), device name, stamp and build,
// joined by "  ·  ", empty parts left out.
QString detailLine(const QString& branchName, const QString& brandName, const QString& deviceName,
                   const QString& stamp, int build);

}  // namespace home_layout

}  // namespace tavrin
