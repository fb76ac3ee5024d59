#pragma once
// The stand-alone shop's test bench: a fake account service (the cloud) on 127.0.0.1, the application-wide client
// in front of it, a device session whose bases are that cloud (so the installed shop answers its device API), a
// secure store that can be told to refuse or to keep silent, a fake clock, and the stand-alone shop's objects made
// as the application makes them.

#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "session/device_session.h"
#include "solin/gzip.h"
#include "solin/local/shop_db.h"
#include "solin/mode/solin_stack.h"
#include "solin/solin_api.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"
#include "support/test_secrets.h"
#include "ui/staff_pin.h"

#include <QCoroSignal>
#include <gtest/gtest.h>
#include <memory>

namespace tavrin::test {

class SolinTest : public DataTest {
 protected:
  SolinTest();
  ~SolinTest() override;

  // Makes the device session and the stand-alone objects over the current preferences and log (again after
  // `restart`).
  void make();
  // The device session's options: this bench's cloud, and no heartbeat or hub search while a test runs.
  SessionOptions quietSession() const;
  // As after a restart: everything made again from what is on disk.
  void restart();
  // The signed-in session (with `settingUp` as a sign-in leaves it).
  void signIn(const QString& accountId = QStringLiteral("acc-1"));
  SolinApi api(SolinApiOptions options = {}) const;
  // The device API of this device, as the till calls it.
  HttpResponse device(const QString& method, const QString& path, const std::optional<Json>& body = std::nullopt);

  SolinSession& session() { return stack->session; }
  SolinMode& mode() { return stack->mode; }
  SolinBackup& backup() { return stack->backup; }

  SolinAccount account;
  FakeHttpServer cloud;
  TestSecrets secrets;
  ServiceGraph graph{GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                                [this]() -> DevLog& { return log(); }}};
  std::unique_ptr<StaffPin> pins;
  std::unique_ptr<DeviceSession> session_;
  std::unique_ptr<SolinStack> stack;
  SolinApiOptions apiOptions;
  // What a restore may inflate to: less than a till's, so that the tests' bombs stay small (set before `make`).
  std::int64_t largestRestore = 8 * 1024 * 1024;
  // Dojo's API base for the stand-alone shop's card-terminal clients (a fake provider on 127.0.0.1); none: none.
  std::optional<QString> dojoBase;
};

// A gzip file's JSON.
Json gunzipJson(const QByteArray& file);

}  // namespace tavrin::test
