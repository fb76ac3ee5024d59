#pragma once
// The services' test bench: a fake cloud on 127.0.0.1 behind the application-wide client, a device session loaded
// from a real preferences file in a temporary folder (paired or not), an in-memory secure store and a fake clock.

#include "core/domain/brand.h"
#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "net/zone_client.h"
#include "services/menu_cache_store.h"
#include "session/device_session.h"
#include "session/self_update.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/graph/service_graph.h"
#include "support/test_env.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

// Texts as text in the test messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tavrin::test {

inline const QString kDeviceToken = QStringLiteral("dev_tok_0123456789abcdef");

inline QByteArray fileText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ServicesTest : public DataTest, public ServiceGraph {
 protected:
  ServicesTest()
      : ServiceGraph(GraphRoots{clock, secrets, [this]() -> Preferences& { return prefs(); },
                                [this]() -> DevLog& { return log(); }}) {
    clock.set(QDateTime(QDate(2026, 3, 2), QTime(12, 0)));
  }
  ~ServicesTest() override { session_.reset(); }

  // A device session loaded against the fake cloud: paired as `role` (with a stored branch key when given), or
  // unpaired when `role` is empty. The menu cache of the fixture is its menu link.
  DeviceSession& loadSession(const QString& role = QStringLiteral("pos"), const QString& branchKey = {}) {
    if (!role.isEmpty()) {
      await(secrets.write(QStringLiteral("app.deviceToken"), kDeviceToken));
      prefs().setString("app.role", role);
      prefs().setString("device.id", QStringLiteral("dev-1"));
    }
    if (!branchKey.isEmpty()) await(secrets.write(QStringLiteral("app.branchKey"), branchKey));
    SessionOptions o;
    o.defaultCloudBase = cloud.baseUrl();
    o.heartbeatMs = 3'600'000;
    o.hub.watchIntervalMs = 3'600'000;
    o.hub.probeTimeoutMs = 1000;
    SessionLinks links;
    links.menu = &menuCache;
    session_ = newSession(o, links);
    await(session_->load());
    return *session_;
  }
  DeviceSession& session() { return *session_; }


  FakeHttpServer cloud;
  MemorySecureStore secrets;
  MenuCacheStore menuCache{data.support()};

 private:
  std::unique_ptr<DeviceSession> session_;
};

}  // namespace tavrin::test
