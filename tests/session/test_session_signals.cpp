// What the device session tells the screens: each group of its properties has a signal of its own, told only when
// one of the group's values changed, and `changed` once after any change of the device's fields. A heartbeat whose
// answers change nothing tells nobody.

#include "session_env.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <functional>
#include <map>
#include <memory>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class SessionSignals : public SessionTest {
 protected:
  DeviceSession& paired(const Json& profile = tillProfile()) {
    DeviceSession& s = loaded();
    pairWith(profile);
    // What the pairing started (branch key, branding, designs, the profile refresh) has been answered.
    EXPECT_TRUE(waitUntil([&] { return http.network().underWay() == 0; }));
    return s;
  }

  // Counts from here on every signal of the session that a property names, and `changed`.
  void listen() {
    spies.clear();
    const QMetaObject* meta = session->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
      const QMetaProperty p = meta->property(i);
      if (!p.hasNotifySignal()) continue;
      const QByteArray name = p.notifySignal().name();
      if (!spies.count(name))
        spies.emplace(name, std::make_unique<QSignalSpy>(session.get(), ("2" + p.notifySignal().methodSignature()).constData()));
    }
    spies.emplace("changed", std::make_unique<QSignalSpy>(session.get(), &DeviceSession::changed));
  }
  // Every signal told since `listen`, with how often.
  std::map<QByteArray, int> told() const {
    std::map<QByteArray, int> out;
    for (const auto& [name, spy] : spies)
      if (spy->count() > 0) out.emplace(name, int(spy->count()));
    return out;
  }

  // One heartbeat: the profile refresh, the build check, the branding and the log, each answered.
  void beatWith(const Json& profile) {
    cloud.clearScripts();
    cloud.respond("GET", "/api/device/me", ScriptedResponse::json(profile));
    await(session->refreshMaster());
    await(session->maybeAskForBuild());
    await(session->refreshBranding());
    await(session->shipLog());
  }

  std::map<QByteArray, std::unique_ptr<QSignalSpy>> spies;
};

using Told = std::map<QByteArray, int>;

TEST_F(SessionSignals, EveryPropertyNotifiesThroughAGroupOfItsOwn) {
  DeviceSession& s = make();
  const QMetaObject* meta = s.metaObject();
  for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
    const QMetaProperty p = meta->property(i);
    ASSERT_TRUE(p.hasNotifySignal()) << p.name();
    EXPECT_NE(p.notifySignal().name(), QByteArray("changed")) << p.name();
  }
}

TEST_F(SessionSignals, AHeartbeatThatChangesNothingTellsNobody) {
  paired();
  beatWith(tillProfile());  // the first beat's build check is stamped
  listen();
  beatWith(tillProfile());
  EXPECT_EQ(told(), Told{});
}

TEST_F(SessionSignals, AHeartbeatThatChangesTheHubFlagTellsOnlyItsGroup) {
  DeviceSession& s = paired();
  beatWith(tillProfile());
  listen();
  Json p = tillProfile();
  p["device"]["isBranchMaster"] = true;
  beatWith(p);
  ASSERT_TRUE(s.isMaster());
  EXPECT_EQ(told(), (Told{{"hubChanged", 1}, {"changed", 1}}));

  // The same again: nobody.
  listen();
  beatWith(p);
  EXPECT_EQ(told(), Told{});
}

// A choice made on the device tells its group (and `changed`) once; the same choice again tells nobody.
struct ChoiceCase {
  const char* name;
  std::function<void(SessionSettings&)> choose;
  const char* group;
  friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }
};

class SessionChoiceSignals : public SessionSignals, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(SessionChoiceSignals, TellOnlyTheirGroupAndOnlyOnAChange) {
  DeviceSession& s = loaded();
  listen();
  GetParam().choose(s.settings());
  EXPECT_EQ(told(), (Told{{GetParam().group, 1}, {"changed", 1}}));
  listen();
  GetParam().choose(s.settings());
  EXPECT_EQ(told(), Told{});
}

INSTANTIATE_TEST_SUITE_P(
    Choices, SessionChoiceSignals,
    ::testing::Values(
        ChoiceCase{"bell", [](SessionSettings& s) { s.setBellHere(false); }, "screensChanged"},
        ChoiceCase{"productSummary", [](SessionSettings& s) { s.setProductSummary(false); }, "screensChanged"},
        ChoiceCase{"lanes", [](SessionSettings& s) { s.setKdsLanes(3); }, "screensChanged"},
        ChoiceCase{"sharePrinter", [](SessionSettings& s) { s.setSharePrinter(true); }, "printingChanged"},
        ChoiceCase{"arrivals", [](SessionSettings& s) { s.setPrintArrivals(true); }, "printingChanged"},
        ChoiceCase{"papers", [](SessionSettings& s) { s.applyPapers(QStringLiteral("ask"), std::nullopt); },
                   "printingChanged"},
        ChoiceCase{"hubFlag", [](SessionSettings& s) { s.setMaster(true); }, "hubChanged"},
        ChoiceCase{"terminal", [](SessionSettings& s) { s.chooseTerminal(QStringLiteral("tm-9")); },
                   "cardTerminalChanged"},
        ChoiceCase{"dayStart", [](SessionSettings& s) { s.setTradingDayStartHour(6); }, "identityChanged"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST_F(SessionSignals, ANewCloudAddressTellsChangedButNoGroup) {
  DeviceSession& s = loaded();
  listen();
  s.settings().setServer(cloud.baseUrl() + QStringLiteral("/other"));
  EXPECT_EQ(told(), (Told{{"changed", 1}}));
  listen();
  s.settings().setServer(cloud.baseUrl() + QStringLiteral("/other"));
  EXPECT_EQ(told(), Told{});
}

}  // namespace
