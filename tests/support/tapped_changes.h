#pragma once

// The kill tests of the screens that move orders on (the kitchen display, the status board) tally each order's
// tapped status changes against what reached the records and what the screen's status queue still holds.

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <map>

namespace tavrin::test {

using TapChanges = std::map<QString, QStringList>;  // order id → its changes, in order

struct TapTally {
  int logged = 0;
  int takenBack = 0;  // changes that took a step back (" undo")
  int lost = 0;
  int duplicates = 0;
  int outOfOrder = 0;
};

// Every tapped change must be there, in the order of the taps; what is there more often than it was tapped is a
// duplicate. A change lost or out of order fails the test that asks.
inline TapTally compareTaps(const TapChanges& tapped, const TapChanges& atCloud, const TapChanges& queued) {
  TapTally t;
  for (const auto& [id, changes] : tapped) {
    QStringList there = atCloud.count(id) ? atCloud.at(id) : QStringList{};
    if (queued.count(id)) there += queued.at(id);
    t.logged += int(changes.size());
    for (const QString& c : changes)
      if (c.endsWith(QLatin1String(" undo"))) ++t.takenBack;
    qsizetype k = 0;
    bool inOrder = true;
    for (const QString& c : changes) {
      while (k < there.size() && there[k] != c) ++k;
      if (k++ >= there.size()) inOrder = false;
    }
    std::map<QString, int> counts;
    for (const QString& c : changes) ++counts[c];
    for (const QString& c : there) --counts[c];
    bool missing = false;
    for (const auto& [c, n] : counts) {
      if (n > 0) {
        t.lost += n;
        missing = true;
      } else {
        t.duplicates -= n;
      }
    }
    if (!inOrder && !missing) {
      ++t.outOfOrder;
      ADD_FAILURE() << "out of order for " << id.toStdString() << ": tapped " << changes.join(", ").toStdString()
                    << "; there " << there.join(", ").toStdString();
    }
    if (missing)
      ADD_FAILURE() << "lost for " << id.toStdString() << ": tapped " << changes.join(", ").toStdString()
                    << "; there " << there.join(", ").toStdString();
  }
  return t;
}

}  // namespace tavrin::test
