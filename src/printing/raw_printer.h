#pragma once
// The application's side of the runner's raw-printer channel "tavrin/raw_printer": the names of the system's
// printers, and raw bytes sent to one of them through the spooler as one job.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace tavrin {

class DevLog;
class NativeChannels;

class RawPrinter {
 public:
  static constexpr const char* kChannel = "tavrin/raw_printer";

  // `channels` and `log` outlive this object.
  RawPrinter(const NativeChannels& channels, DevLog& log) : channels_(channels), log_(log) {}

  // The printer names; empty when the runner answers nothing or the call fails.
  QCoro::Task<QStringList> list() const;
  // True when the runner answered true; false for any other answer and on any failure (a refused job, no
  // runner behind the channel). A failure's reason goes to the device log; the callers report the refusal.
  QCoro::Task<bool> printRaw(QString printer, QByteArray bytes) const;

 private:
  const NativeChannels& channels_;
  DevLog& log_;
};

}  // namespace tavrin
