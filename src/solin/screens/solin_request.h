#pragma once
// How every request of a stand-alone set-up screen begins and runs. A screen holds a busy flag and an error line;
// a request goes only when none is running, what was typed passes the screen's check and the screen reaches the
// stand-alone shop. The request then runs on its own: nobody awaits it, and a failure it does not show on screen
// is written to the device log.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

namespace tavrin {

class SolinLink;

// Whether a request may go now. Nothing while `busy`. A `problem` (what is wrong with what was typed; empty when
// nothing is) becomes `error`, and nothing goes. Nothing goes without the shop's `link` either. Otherwise `busy`
// is set and `error` cleared. `changed` is called whenever `busy` or `error` was set.
bool solinRequestMayGo(bool& busy, QString& error, const QPointer<SolinLink>& link, const QString& problem,
                       const std::function<void()>& changed);

// Runs a screen's request without waiting for it; what it throws is logged on the "solin" channel as `what` failing.
void solinRunRequest(const QPointer<SolinLink>& link, QCoro::Task<> request, const QString& what);

}  // namespace tavrin
