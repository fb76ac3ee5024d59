#pragma once
// The application's side of the runner's raw-printer channel "tavrin/raw_printer": the names of the system's
// printers, and raw bytes sent to one of them through the spooler as one job.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace tavrin {

class RawPrinter {
 public:
  static constexpr const char* kChannel = "tavrin/raw_printer";

  // The printer names; empty when the runner answers nothing or the call fails.
  static QCoro::Task<QStringList> list();
  // True when the runner answered true; false for any other answer and on any failure (a refused job, no
  // runner behind the channel).
  static QCoro::Task<bool> printRaw(QString printer, QByteArray bytes);
};

}  // namespace tavrin
