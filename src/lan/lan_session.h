#pragma once
// What the shop hub and the hub links need from the rest of the application, behind small interfaces:
//  - `LanSession`: the device session's values that the hub and the links read (the device session, or an adapter
//    over it, implements it and says when they change);
//  - `LanRegistry`: the process-wide "current" objects (the hub link started last, the hub started last), the
//    may-dial check and the device id, held in one object that the application creates once and hands out.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace tavrin::lan {

class LanHub;
class MasterClient;

class LanSession : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  ~LanSession() override = default;

  virtual QString branchName() const = 0;  // the shop's name as the hub announces it
  virtual QString branchId() const = 0;    // the branch's subdomain: the hub protocol's branch id
  // The shop's shared secret for proving hellos. The session keeps it in the secure store; here it is only read
  // into memory, never written anywhere or logged.
  virtual QString branchKey() const = 0;
  virtual QString deviceId() const = 0;
  virtual QString deviceName() const = 0;
  virtual QString role() const = 0;
  virtual QString station() const = 0;
  // This till hosts the shop hub (its realtime mode is "hostWs").
  virtual bool hostsHub() const = 0;
  // The device is paired and not a stand-alone shop.
  virtual bool mayDial() const = 0;
  virtual std::optional<QString> masterUrl() const = 0;
  virtual std::optional<QString> standbyUrl() const = 0;

 Q_SIGNALS:
  void changed();
};

class LanRegistry {
 public:
  MasterClient* currentClient() const;
  void setCurrentClient(MasterClient* client);
  // Clears the current client only when it is `client`.
  void clearCurrentClient(MasterClient* client);

  LanHub* runningHub() const;
  void setRunningHub(LanHub* hub);
  void clearRunningHub(LanHub* hub);

  // A standby's peer link to the acting hub, handed the shop's key as the current client is.
  MasterClient* peerLink() const;
  void setPeerLink(MasterClient* link);

  // Whether a hub link may dial at all (set once at start-up: paired and not stand-alone). Unset: it may.
  std::function<bool()> mayDial;
  // The paired device's id as read when the application started (sent in every hello).
  QString deviceId;
  // The version of the menu this device holds (kept by the menu repository); empty until a menu is loaded.
  std::function<QString()> menuVersion;

  bool dialAllowed() const { return !mayDial || mayDial(); }
  QString currentMenuVersion() const { return menuVersion ? menuVersion() : QString(); }

 private:
  QPointer<MasterClient> currentClient_;
  QPointer<LanHub> runningHub_;
  QPointer<MasterClient> peerLink_;
};

}  // namespace tavrin::lan
