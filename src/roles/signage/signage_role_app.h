#pragma once
// Signage's role app: from the moment the role gate starts it until the gate replaces it, it holds the signage
// state (loaded with the device session and told of each change of it) and shows the signage screen in a frame
// titled "Tavrin Signage".

#include "roles/signage/signage_state.h"
#include "shell/role_app.h"

#include <QMetaObject>
#include <functional>
#include <memory>

namespace tavrin {

class SignageRoleApp : public RoleApp {
  Q_OBJECT
  Q_PROPERTY(QObject* state READ stateObject CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)

 public:
  static constexpr const char* kPage = "qrc:/Tavrin/Signage/SignageApp.qml";

  SignageRoleApp(SignageServices services, SignageOptions options, DeviceSession& session, QString key,
                 RoleEntry entry, QObject* parent = nullptr);
  ~SignageRoleApp() override;

  QUrl page() const override { return QUrl(QString::fromLatin1(kPage)); }
  QString title() const { return QStringLiteral("Tavrin Signage"); }
  SignageState* state() const { return state_.get(); }
  QObject* stateObject() const;

 protected:
  void onStart() override;
  void onStop() override;

 private:
  SignageServices s_;
  SignageOptions o_;
  QMetaObject::Connection follow_;
  std::unique_ptr<SignageState> state_;
};

// Registers signage ("SignageRoleApp") with the role gate's factory; `services` gives what each new role app gets.
void registerSignageRoleApp(RoleAppFactory& factory, std::function<SignageServices(DeviceSession&)> services,
                            SignageOptions options = {});

}  // namespace tavrin
