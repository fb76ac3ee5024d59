#pragma once
// The process-wide state objects of the shared screen elements (till customisation, menu arranging, colours, staff
// PINs, kiosk lock, bell) over the application's services, made once by the application and attached to its QML
// engine (`qml_services::attachElements`). The device session joins when the application has made it.

#include "ui/bell.h"
#include "ui/kiosk_lock.h"
#include "ui/screen_links.h"

#include <QObject>
#include <QPointer>
#include <memory>

namespace tavrin {

class AppColors;
class BrandState;
class Clock;
class DevLog;
class DeviceSession;
class DeviceSessionView;
class HttpClient;
class ManagerSignIn;
class MenuArrange;
class NativeChannels;
class Preferences;
class SessionView;
class StaffPin;
class TillCustomise;

struct ElementServices {
  Preferences& prefs;
  DevLog& log;
  const Clock& clock;
  HttpClient& http;
  const NativeChannels& channels;
  BrandState& brand;
};

struct ElementOptions {
  KioskLock::Options kiosk;
  // Tests hand in their own; by default the elements use the event loop's timers and the system's alert.
  Waits* waits = nullptr;
  SystemAlert* alert = nullptr;
  // Tests hand in their own view of a session; by default the elements read the device session given to
  // `setSession`.
  SessionView* session = nullptr;
};

class SharedElements : public QObject {
  Q_OBJECT

 public:
  SharedElements(ElementServices services, ElementOptions options = {}, QObject* parent = nullptr);
  ~SharedElements() override;

  // The device session, once made (the built-in session view reads it).
  void setSession(DeviceSession* session);
  SessionView& session() { return *session_; }
  // The manager console's sign-in, once there is one.
  void setManagerSignIn(ManagerSignIn* signIn) { managerSignIn_ = signIn; }
  ManagerSignIn* managerSignIn() const { return managerSignIn_; }

  Preferences& prefs() { return services_.prefs; }
  DevLog& log() { return services_.log; }
  const Clock& clock() const { return services_.clock; }
  HttpClient& http() { return services_.http; }

  StaffPin& staffPin() { return *staffPin_; }
  TillCustomise* tillCustomise() { return till_; }
  MenuArrange* menuArrange() { return arrange_; }
  AppColors* colours() { return colours_; }
  KioskLock* kioskLock() { return kiosk_; }
  Bell* bell() { return bell_; }

 private:
  ElementServices services_;
  std::unique_ptr<TimerWaits> ownWaits_;
  std::unique_ptr<SystemAlert> ownAlert_;
  DeviceSessionView* ownSession_ = nullptr;
  SessionView* session_ = nullptr;
  QPointer<ManagerSignIn> managerSignIn_;
  std::unique_ptr<StaffPin> staffPin_;
  TillCustomise* till_ = nullptr;
  MenuArrange* arrange_ = nullptr;
  AppColors* colours_ = nullptr;
  KioskLock* kiosk_ = nullptr;
  Bell* bell_ = nullptr;
};

}  // namespace tavrin
