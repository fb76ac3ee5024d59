#pragma once
// The manager session over a fake cloud on 127.0.0.1, an in-memory secure store and temporary preferences.

#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "net/http_client.h"
#include "roles/manager/manager_session.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <memory>

namespace tavrin::test {

// A secure store that can be told to refuse writes.
class RefusingSecureStore : public MemorySecureStore {
 public:
  bool refuse = false;
  QCoro::Task<bool> write(QString key, QString value) override {
    if (refuse) co_return false;
    co_return co_await MemorySecureStore::write(std::move(key), std::move(value));
  }
};

class ManagerTest : public DataTest, public ServiceGraph {
 protected:
  ManagerTest()
      : ServiceGraph(GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                                [this]() -> DevLog& { return log(); }}) {
    makeSession();
  }

  void makeSession() { session = newManager([this] { return cloud.baseUrl(); }); }

  // The staff login answer of one manager at "the-crown".
  static Json staffLogin(const std::string& token = "tok-123") {
    return {{"kind", "staff"},
            {"token", token},
            {"tenant", {{"subdomain", "the-crown"}, {"name", "The Crown"}}},
            {"staff", {{"firstName", "Ada"}, {"lastName", "Lovelace"}, {"email", "ada@example.com"}, {"role", "manager"}}}};
  }

  void signIn() {
    cloud.queue(QStringLiteral("POST"), QStringLiteral("/api/auth/login"), ScriptedResponse::json(staffLogin()));
    await(session->signIn(QStringLiteral("ada@example.com"), QStringLiteral("pw")));
  }

  // The text of what a task threw; empty when it did not throw.
  template <typename T>
  static QString failureText(QCoro::Task<T> task) {
    try {
      await(std::move(task));
    } catch (...) {
      return ManagerSession::screenText(std::current_exception());
    }
    return {};
  }

  FakeHttpServer cloud;
  RefusingSecureStore secrets;
  std::unique_ptr<ManagerSession> session;
};

}  // namespace tavrin::test
