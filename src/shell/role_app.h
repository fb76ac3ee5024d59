#pragma once
// A role app: the whole application of one device role (the till, the kitchen display, the kiosk, ...). The role
// gate makes it with two values only, the device session and its key; it creates its state objects when it starts
// and disposes of them when the gate replaces it. Its screens are the QML page it names, which is given the role
// app as `app`.
//
// The role table says which role app each role gets and the prefix of its key; the key (prefix, role, "_", the
// hub flag, "_", the realtime mode, as in pos_pos_false_client) is the role app's identity: while it stays the
// same the running role app stays.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

namespace tavrin {

class DeviceSession;

struct RoleEntry {
  QString role;    // as the cloud names it: "pos", "mobile-till", ...
  QString kind;    // the role app: "TerminalRoleApp", ...
  QString prefix;  // of its key: "pos_", ...
};

namespace role_table {

const QList<RoleEntry>& entries();
// The entry of a role (exact, case-sensitive); none for any other text.
const RoleEntry* find(const QString& role);
// The role app's key: prefix, role, "_", "true"/"false", "_", realtime mode.
QString keyFor(const RoleEntry& entry, bool isMaster, const QString& realtime);
// The roles that run full screen and may be locked: every role but "mobile-till".
bool isFullScreenRole(const QString& role);

}  // namespace role_table

class RoleApp : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString key READ key CONSTANT)
  Q_PROPERTY(QString role READ role CONSTANT)
  Q_PROPERTY(QString kind READ kind CONSTANT)
  Q_PROPERTY(QUrl page READ page CONSTANT)
  Q_PROPERTY(QObject* session READ sessionObject CONSTANT)
  Q_PROPERTY(bool running READ running NOTIFY runningChanged)

 public:
  RoleApp(DeviceSession& session, QString key, RoleEntry entry, QObject* parent = nullptr);
  ~RoleApp() override;

  const QString& key() const { return key_; }
  const QString& role() const { return entry_.role; }
  const QString& kind() const { return entry_.kind; }
  DeviceSession& session() const { return session_; }
  QObject* sessionObject() const;
  bool running() const { return running_; }

  // The QML page that shows this role app's screens.
  virtual QUrl page() const = 0;

  // Creates the role's state objects; the gate calls it once, right after making it.
  void start();
  // Disposes of them; the gate calls it once, when it replaces the role app. Never fails towards the gate.
  void stop();

 Q_SIGNALS:
  void runningChanged();

 protected:
  virtual void onStart() {}
  virtual void onStop() {}

 private:
  DeviceSession& session_;
  QString key_;
  RoleEntry entry_;
  bool running_ = false;
};

// The stand-in for a role app that is not built yet: a page that names what it will be.
class PlaceholderRoleApp : public RoleApp {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString purpose READ purpose CONSTANT)

 public:
  static constexpr const char* kPage = "qrc:/Tavrin/Screens/PlaceholderRoleApp.qml";

  PlaceholderRoleApp(DeviceSession& session, QString key, RoleEntry entry, QObject* parent = nullptr);
  QUrl page() const override { return QUrl(QString::fromLatin1(kPage)); }
  QString title() const;
  QString purpose() const;
};

// Makes the role app of each kind. A kind without a maker of its own gets its placeholder.
class RoleAppFactory {
 public:
  using Maker = std::function<std::unique_ptr<RoleApp>(DeviceSession& session, const QString& key,
                                                       const RoleEntry& entry)>;
  void set(const QString& kind, Maker maker) { makers_[kind] = std::move(maker); }
  std::unique_ptr<RoleApp> make(DeviceSession& session, const QString& key, const RoleEntry& entry) const;

 private:
  std::map<QString, Maker> makers_;
};

}  // namespace tavrin
