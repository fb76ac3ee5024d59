#include "roles/manager/manager_view.h"

#include "core/platform/dev_log.h"
#include "roles/manager/manager_session.h"

#include <utility>

namespace tavrin {

ManagerView::ManagerView(QObject* parent) : QObject(parent) {}
ManagerView::~ManagerView() = default;

QObject* ManagerView::sessionObject() const { return session_.data(); }

void ManagerView::setSessionObject(QObject* session) {
  auto* s = qobject_cast<ManagerSession*>(session);
  if (s == session_) return;
  session_ = s;
  Q_EMIT sessionChanged();
}

void ManagerView::setSession(ManagerSession* session) { setSessionObject(session); }

ManagerSession& ManagerView::api() const {
  if (!session_) throw ManagerError(QStringLiteral("No manager session."));
  return *session_;
}

void ManagerView::componentComplete() {
  complete_ = true;
  load();
}

void ManagerView::load() {
  if (!session_) return;
  if (loading_) {
    again_ = true;
    return;
  }
  loading_ = true;
  Q_EMIT changed();
  run(this);
}

QCoro::Task<> ManagerView::run(QPointer<ManagerView> self) {
  while (self) {
    self->again_ = false;
    std::exception_ptr error;
    try {
      co_await self->fetch();
    } catch (...) {
      error = std::current_exception();
    }
    if (!self) co_return;
    if (error) {
      self->error_ = ManagerSession::screenText(error);
    } else {
      self->error_.clear();
      self->ready_ = true;
    }
    if (!self->again_ || !self->session_) break;
  }
  if (!self) co_return;
  self->loading_ = false;
  Q_EMIT self->changed();
  Q_EMIT self->loaded();
  if (self && !self->afterLoad_.isEmpty()) self->say(std::exchange(self->afterLoad_, QString()));
}

void ManagerView::loadThenSay(const QString& text) {
  afterLoad_ = text;
  load();
}

void ManagerView::failed(std::exception_ptr error) { Q_EMIT notice(ManagerSession::screenText(error), true); }

}  // namespace tavrin
