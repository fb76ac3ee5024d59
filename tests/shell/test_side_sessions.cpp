// The stand-alone session's launch step: a stored stand-alone device token that no shop on this device can take
// back is removed with the stored role, so the device session loads as unpaired; other tokens are left alone.
#include "session/session_keys.h"
#include "support/await.h"
#include "support/shell/shell_bench.h"

#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

TEST(StandAloneLaunch, AStandAloneTokenThatCannotBeKeptIsRemovedBeforeTheSessionLoads) {
  ShellBench bench;
  await(bench.secrets.write(keys::deviceToken, "tavrin_solin_0123456789abcdef"));
  bench.prefs->setString(keys::role, "pos");
  await(bench.solin->load());
  await(bench.solin->prepareAtLaunch());
  EXPECT_EQ(await(bench.secrets.read(keys::deviceToken)), std::nullopt);
  EXPECT_EQ(bench.prefs->getString(keys::role), std::nullopt);
  bench.load();
  EXPECT_FALSE(bench.session->isPaired());
  bench.gate->start();
  EXPECT_EQ(bench.gate->view(), "unpaired");
  EXPECT_FALSE(bench.solin->showsTill());
}

TEST(StandAloneLaunch, OtherTokensAreLeftAlone) {
  ShellBench bench;
  await(bench.secrets.write(keys::deviceToken, kBenchToken));
  bench.prefs->setString(keys::role, "kitchen");
  await(bench.solin->prepareAtLaunch());
  EXPECT_EQ(await(bench.secrets.read(keys::deviceToken)), std::optional<QString>(kBenchToken));
  EXPECT_EQ(bench.prefs->getString(keys::role), std::optional<QString>("kitchen"));
}

}  // namespace
