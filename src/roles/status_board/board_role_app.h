#pragma once
// The order-status board's role app: from the moment the role gate starts it until the gate replaces it, it owns
// the board's state (`CdState`), loaded at once and told of every change of the device session, and shows one
// screen, `BoardScreen`, in a dark frame titled "Tavrin Order Board".

#include "roles/status_board/cd_state.h"
#include "shell/role_app.h"

#include <QMetaObject>

#include <functional>
#include <memory>

namespace tavrin {

// What the board's role app hands its state; all of it belongs to the application and outlives the role app.
struct BoardRoleServices {
  HttpClient& http;
  const Clock& clock;
  DevLog& log;
  lan::LanRegistry* lan = nullptr;
  NativeChannels* channels = nullptr;
  CdTimings timings{};
};

class BoardRoleApp : public RoleApp {
  Q_OBJECT
  Q_PROPERTY(QObject* board READ boardObject NOTIFY runningChanged)
  Q_PROPERTY(QString title READ title CONSTANT)

 public:
  static constexpr const char* kPage = "qrc:/Tavrin/StatusBoard/BoardRoleApp.qml";

  BoardRoleApp(BoardRoleServices services, DeviceSession& session, QString key, RoleEntry entry,
               QObject* parent = nullptr);
  ~BoardRoleApp() override;

  QUrl page() const override { return QUrl(QString::fromLatin1(kPage)); }
  QString title() const { return QStringLiteral("Tavrin Order Board"); }
  CdState* board() const { return state_.get(); }
  QObject* boardObject() const;

  // The options dialog's "Unpair Device": whether the venue code is asked first (the session holds an unlock
  // hash). Each asking is written to the device log.
  Q_INVOKABLE bool unpairNeedsCode();

 protected:
  void onStart() override;
  void onStop() override;

 private:
  BoardRoleServices s_;
  QMetaObject::Connection sessionChanged_;
  std::unique_ptr<CdState> state_;
};

// Registers the order-status board ("BoardRoleApp") with the role gate's factory; `services` gives what each new
// role app gets.
void registerBoardRoleApp(RoleAppFactory& factory, std::function<BoardRoleServices(DeviceSession&)> services);

}  // namespace tavrin
