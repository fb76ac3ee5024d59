#pragma once
// Fakes of what the shared screen elements need around them: the session as they read it, the till's table store,
// the menu repository's staff, the manager sign-in, waits on a fake clock and a recording alert. Used by the
// GoogleTest programs and, through `attachTestServices`, by the QML tests.

#include "core/platform/clock.h"
#include "ui/bell.h"
#include "ui/screen_links.h"

#include <QJSValue>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace tavrin::test {

class FakeSessionView : public SessionView {
  Q_OBJECT

 public:
  using SessionView::SessionView;
  QString token;
  QString subdomain;
  QString unlockHash;
  bool lan = false;
  std::optional<QString> master;
  QString base = QStringLiteral("http://127.0.0.1:9");
  pictures::HubServer hub;

  QString deviceToken() const override { return token; }
  QString branchSubdomain() const override { return subdomain; }
  QString kioskUnlockHash() const override { return unlockHash; }
  bool lanOnly() const override { return lan; }
  std::optional<QString> masterUrl() const override { return master; }
  QString writeBase() const override { return base; }
  pictures::HubServer hubServer() const override { return hub; }

  // For QML tests.
  Q_INVOKABLE void setToken(const QString& v) { token = v; Q_EMIT changed(); }
  Q_INVOKABLE void setSubdomain(const QString& v) { subdomain = v; Q_EMIT changed(); }
  Q_INVOKABLE void setUnlockHash(const QString& v) { unlockHash = v; Q_EMIT changed(); }
  Q_INVOKABLE void setLanOnly(bool v) { lan = v; Q_EMIT changed(); }
  Q_INVOKABLE void setMasterUrl(const QString& v) {
    master = v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    Q_EMIT changed();
  }
  Q_INVOKABLE void setHub(bool live, const QString& host, int port) {
    hub = {live, host, port};
    Q_EMIT changed();
  }
};

// The table store's shift rules as the till keeps them: a name made current joins the on-shift list once; ending
// a shift removes every copy and makes the last name left current.
class FakeTableStore : public TableStoreLink {
  Q_OBJECT

 public:
  using TableStoreLink::TableStoreLink;
  std::optional<QString> current;
  QStringList shift;
  bool connected = false;
  int held = 0;
  int setStaffCalls = 0;
  int endShiftCalls = 0;

  std::optional<QString> currentStaff() const override { return current; }
  QStringList onShift() const override { return shift; }
  bool hubConnected() const override { return connected; }
  int heldForHub() const override { return held; }
  void setStaff(std::optional<QString> name) override {
    ++setStaffCalls;
    current = name && !name->isEmpty() ? name : std::nullopt;
    if (current && !current->trimmed().isEmpty() && !shift.contains(*current)) shift << *current;
    Q_EMIT changed();
  }
  void endShiftFor(const QString& name) override {
    ++endShiftCalls;
    shift.removeAll(name);
    if (current == name) {
      setStaff(shift.isEmpty() ? std::nullopt : std::optional<QString>(shift.last()));
      return;
    }
    Q_EMIT changed();
  }

  Q_INVOKABLE void setHub(bool up, int waiting) {
    connected = up;
    held = waiting;
    Q_EMIT changed();
  }
  Q_INVOKABLE void setShift(const QString& currentName, const QStringList& names) {
    current = currentName.isEmpty() ? std::nullopt : std::optional<QString>(currentName);
    shift = names;
    Q_EMIT changed();
  }
  Q_INVOKABLE QString currentName() const { return current.value_or(QString()); }
  Q_INVOKABLE QStringList names() const { return shift; }
};

class FakeMenuRepo : public MenuRepoLink {
  Q_OBJECT

 public:
  using MenuRepoLink::MenuRepoLink;
  QList<StaffMember> members;
  int refreshes = 0;

  QList<StaffMember> staff() const override { return members; }
  void setPinHash(const QString& staffId, std::optional<QString> hash) override {
    for (StaffMember& m : members)
      if (m.id == staffId) m.pinHash = hash;
  }
  QCoro::Task<> forceRefresh() override {
    ++refreshes;
    co_return;
  }

  // For QML tests: members as plain objects {_id, name, role, pinHash}.
  Q_INVOKABLE void setStaff(const QVariantList& list);
  Q_INVOKABLE QString pinHashOf(const QString& staffId) const {
    for (const StaffMember& m : members)
      if (m.id == staffId) return m.pinHash.value_or(QString());
    return {};
  }
  Q_INVOKABLE int refreshCount() const { return refreshes; }
};

class FakeManagerSignIn : public ManagerSignIn {
  Q_OBJECT

 public:
  using ManagerSignIn::ManagerSignIn;
  bool in = false;
  bool signInWorks = false;
  int opened = 0;
  QString lastTitle;
  QString lastSubtitle;

  bool signedIn() const override { return in; }
  QCoro::Task<> signIn(QPointer<QQuickItem>, QString title, QString subtitle) override {
    ++opened;
    lastTitle = title;
    lastSubtitle = subtitle;
    if (signInWorks) in = true;
    co_return;
  }

  Q_INVOKABLE void setSignedIn(bool v) { in = v; }
  Q_INVOKABLE void setSignInWorks(bool v) { signInWorks = v; }
  Q_INVOKABLE int openedCount() const { return opened; }
  Q_INVOKABLE QString title() const { return lastTitle; }
};

// Waits that pass at once and move the fake clock on, so that the monotonic readings show the pauses.
class FakeWaits : public Waits {
 public:
  explicit FakeWaits(FakeClock& clock) : clock_(clock) {}
  std::vector<int> waits;
  QCoro::Task<> wait(int ms) override {
    waits.push_back(ms);
    clock_.advance(ms);
    co_return;
  }

 private:
  FakeClock& clock_;
};

// The system alert, recorded with the fake clock's monotonic time.
class RecordingAlert : public SystemAlert {
 public:
  explicit RecordingAlert(const Clock& clock) : clock_(clock) {}
  struct Event {
    QString what;  // "sound" or "vibrate"
    std::int64_t at;
  };
  std::vector<Event> events;
  void sound() override { events.push_back({QStringLiteral("sound"), clock_.monotonicMs()}); }
  void vibrate() override { events.push_back({QStringLiteral("vibrate"), clock_.monotonicMs()}); }

 private:
  const Clock& clock_;
};

}  // namespace tavrin::test
