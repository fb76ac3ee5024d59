#pragma once
// Running a coroutine that nobody awaits: what it throws is written to the device log, never lost and never let
// out of the event loop.

#include "core/platform/dev_log.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

namespace tavrin {

void runDetached(QCoro::Task<> task, QPointer<DevLog> log, QString channel, QString what);

}  // namespace tavrin
