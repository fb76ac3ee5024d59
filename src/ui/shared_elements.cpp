/*
 * Builds the shared state objects in one constructor. The waits, the alert and the session view
 * are settled first, from the options or made here, because the objects made after them take them
 * by reference.
 */
#include "ui/shared_elements.h"

#include "ui/menu_arrange.h"
#include "ui/screen_links.h"
#include "ui/session_view.h"
#include "ui/staff_pin.h"
#include "ui/theme.h"
#include "ui/till_customise.h"

namespace tavrin {

SharedElements::SharedElements(ElementServices services, ElementOptions options, QObject* parent)
    : QObject(parent), services_(services) {
  Waits* waits = options.waits;
  if (!waits) {
    ownWaits_ = std::make_unique<TimerWaits>();
    waits = ownWaits_.get();
  }
  SystemAlert* alert = options.alert;
  if (!alert) {
    ownAlert_ = std::make_unique<SystemAlert>();
    alert = ownAlert_.get();
  }
  if (options.session) {
    session_ = options.session;
  } else {
    ownSession_ = new DeviceSessionView(this);
    session_ = ownSession_;
  }
  // The write base is asked for through a function rather than stored, so it follows a session
  // that joins later.
  staffPin_ = std::make_unique<StaffPin>(services_.prefs, services_.http, [s = QPointer<SessionView>(session_)] {
    return s ? s->writeBase() : QString();
  });
  till_ = new TillCustomise(&services_.prefs, this);
  arrange_ = new MenuArrange(services_.log, services_.http, *session_, this);
  colours_ = new AppColors(services_.brand, this);
  kiosk_ = new KioskLock(services_.channels, services_.log, services_.prefs, *session_, options.kiosk, this);
  bell_ = new Bell(services_.channels, *waits, *alert, this, &services_.log);
}

// Defined here because the header only declares `StaffPin`, and `unique_ptr` needs the whole type
// to delete it.
SharedElements::~SharedElements() = default;

void SharedElements::setSession(DeviceSession* session) {
  // Does nothing when the options brought their own session view.
  if (ownSession_) ownSession_->setSession(session);
}

}  // namespace tavrin
