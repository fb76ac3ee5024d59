#pragma once
// Resident memory from /proc/<pid>/status, in KiB (0 where that cannot be read): this process's now, or a field
// ("VmRSS:" now, "VmHWM:" at its peak) of another process, such as a hub the benchmark started.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tavrin::bench {

inline long statusKiB(const QString& pid, const QByteArray& field) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
  return 0;
}

inline long rssKiB() { return statusKiB(QStringLiteral("self"), "VmRSS:"); }

}  // namespace tavrin::bench
