// What the shared elements read of the device session: nothing before it is made, then its values, and a change
// notice whenever the session, its hub link or its addresses change.
#include "ui/session_view.h"

#include "session/session_env.h"
#include "session/session_keys.h"

#include <QSignalSpy>

using namespace tavrin;
using namespace tavrin::test;

namespace {
class SessionViewTest : public SessionTest {};
}  // namespace

TEST_F(SessionViewTest, UnpairedUntilTheSessionIsMade) {
  DeviceSessionView view;
  EXPECT_EQ(view.deviceToken(), "");
  EXPECT_EQ(view.kioskUnlockHash(), "");
  EXPECT_FALSE(view.lanOnly());
  EXPECT_FALSE(view.masterUrl());
  EXPECT_FALSE(view.hubServer().live);
  EXPECT_FALSE(view.writeBase().isEmpty());
}

TEST_F(SessionViewTest, ReadsTheSessionAndFollowsIt) {
  secrets.values.insert("app.deviceToken", kToken);
  prefs().setString(keys::branchSubdomain, "the-crown");
  prefs().setString(keys::kioskUnlockHash, "abc");
  prefs().setString(keys::orderingNetwork, "lanOnly");
  prefs().setString(keys::masterAddr, "10.0.0.5:8787");
  DeviceSessionView view;
  QSignalSpy changed(&view, &SessionView::changed);
  view.setSession(&loaded());
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(view.deviceToken(), kToken);
  EXPECT_EQ(view.branchSubdomain(), "the-crown");
  EXPECT_EQ(view.kioskUnlockHash(), "abc");
  EXPECT_TRUE(view.lanOnly());
  EXPECT_EQ(view.masterUrl(), QStringLiteral("ws://10.0.0.5:8787"));
  EXPECT_EQ(view.writeBase(), session->config().writeBase());

  const int before = changed.count();
  session->settings().setServer(cloud.baseUrl() + "/other");
  EXPECT_GT(changed.count(), before);
  // The session goes: the view reads as unpaired again.
  session.reset();
  EXPECT_EQ(view.deviceToken(), "");
}
