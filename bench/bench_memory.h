#pragma once
// The process's resident memory now, in KiB, from /proc/self/status (0 where that cannot be read).

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tavrin::bench {

inline long rssKiB() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

}  // namespace tavrin::bench
