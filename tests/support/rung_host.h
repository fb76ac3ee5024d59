#pragma once

// One run of a headless host that rings orders at tables (a till's table store, a waiter's handset) for a kill
// test, its lines read as they come: "READY" once it works, "IDLE" once nothing is left to send, and "RUNG <id>"
// for each order it handed over.

#include "support/killed_host.h"

#include <QString>
#include <QStringList>

#include <set>

namespace tavrin::test {

// The arguments every headless host of a kill test takes: its folder, the cloud's address, the seed of its moments,
// and whether it only sends what it holds.
inline QStringList killedHostArguments(const QString& folder, const QString& cloud, quint32 seed, bool drain) {
  QStringList args{"--data", folder, "--cloud", cloud, "--seed", QString::number(seed)};
  if (drain) args << "--drain";
  return args;
}

class RungHost : public KilledHost {
 public:
  RungHost(const QString& program, const QString& folder, const QString& cloud, quint32 seed, bool drain,
           std::set<QString>& rung)
      : KilledHost(program, killedHostArguments(folder, cloud, seed, drain),
                   [this](const QString& line) { read(line); }, withoutScreen()),
        rung_(rung) {}
  bool ready = false;
  bool idle = false;
  int rungHere = 0;

 private:
  void read(const QString& line) {
    if (line == "READY") ready = true;
    else if (line == "IDLE") idle = true;
    else if (line.startsWith("RUNG ")) {
      rung_.insert(line.mid(5));
      ++rungHere;
    }
  }
  std::set<QString>& rung_;
};

}  // namespace tavrin::test
