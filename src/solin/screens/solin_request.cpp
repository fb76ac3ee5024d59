/*
 * Holds the one gate that sets a form's busy flag, and the launcher that ties a request to the
 * device log.
 */
#include "solin/screens/solin_request.h"

#include "core/platform/tasks.h"
#include "solin/screens/solin_link.h"

namespace tavrin {

bool solinRequestMayGo(bool& busy, QString& error, const QPointer<SolinLink>& link, const QString& problem,
                       const std::function<void()>& changed) {
  if (busy) return false;
  if (!problem.isEmpty()) {
    error = problem;
    changed();
    return false;
  }
  // Returns without calling `changed`, because neither flag nor text was touched; an earlier error
  // stays on screen.
  if (!link || !link->ready()) return false;
  busy = true;
  error.clear();
  changed();
  return true;
}

void solinRunRequest(const QPointer<SolinLink>& link, QCoro::Task<> request, const QString& what) {
  runDetached(std::move(request), solinLogOf(link), QStringLiteral("solin"), what);
}

}  // namespace tavrin
