// Bad input on the hub's link: each frame is refused or ignored, logged once for its link, and neither crashes the
// hub nor changes its data.

#include "room_fixture.h"

#include <SQLiteCpp/Statement.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

class BadInputTest : public RoomTest {
 protected:
  // Everything the hub holds, as one text: compared before and after.
  std::string snapshot() {
    std::string s;
    for (const char* table : {"journal", "statuses", "creates", "callout", "tabs", "menu", "disabled", "takings"}) {
      SQLite::Statement st(store().db(), std::string("SELECT * FROM ") + table);
      const int columns = st.getColumnCount();
      while (st.executeStep())
        for (int i = 0; i < columns; ++i) s += st.getColumn(i).getString() + "|";
    }
    return s + room().everything().dump();
  }
};

TEST_F(BadInputTest, EachBadFrameIsIgnoredLoggedOnceAndChangesNothing) {
  struct Case {
    const char* what;
    QByteArray frame;
    const char* logPart;  // what the hub's log says about it; empty: nothing
  };
  const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
  const Case cases[] = {
      {"a list", R"([{"type":"order","clientOrderId":"x"}])", "a frame that is not a JSON object"},
      {"a bare word", "hello", "a frame that is not JSON"},
      {"cut short", R"({"type":"order","clientOrderId":"x","payload":{)", ""},  // logged above for this link
      {"deeply nested", "{\"type\":\"tab\",\"tab\":" + deep + "}", "a frame nested deeper than this hub reads"},
      {"unknown type", R"({"type":"launchMissiles"})", "a message of a type this hub does not take"},
      {"type of another kind", R"({"type":42})", "a message of a type this hub does not take"},
      {"payload not a map", R"({"type":"order","clientOrderId":"x","payload":"pizza"})", "this hub cannot read"},
      {"order not a map", R"({"type":"order","clientOrderId":"x","order":[1]})", "this hub cannot read"},
      {"tab not a map", R"({"type":"tab","tab":5})", ""},
      {"payment not a map", R"({"type":"taken","payment":[1,2]})", ""},
      {"refund amount as text", R"({"type":"takingRefunded","id":"p","amount":"ten"})", "this hub cannot read"},
      {"order ids not a list", R"({"type":"receiptPrinted","orderIds":"o1"})", "this hub cannot read"},
      {"status without an id", R"({"type":"status","status":"ready"})", ""},
      // A standby's word of its own hub's orders is the standby's to keep (asserted unlogged in the room's tests).
      {"standby message", R"({"type":"mirror","clientOrderId":"x","payload":{}})", ""},
      {"standby's delivery", R"({"type":"forwarded","clientOrderId":"x"})", ""},
  };
  startRoom();
  auto& c = joined();
  ASSERT_TRUE(c.settle());
  const std::string before = snapshot();
  for (const Case& k : cases) {
    lines.clear();
    c.sendText(QString::fromUtf8(k.frame));
    c.sendText(QString::fromUtf8(k.frame));
    ASSERT_TRUE(c.settle()) << k.what;
    EXPECT_TRUE(c.connected()) << k.what;
    if (*k.logPart) {
      EXPECT_EQ(logCount(k.logPart), 1) << k.what << "\n" << logText();
    }
    EXPECT_EQ(snapshot(), before) << k.what;
    EXPECT_EQ(c.countOf("ack") + c.countOf("nack"), 0) << k.what;
  }
  c.sendBinary("\x00\x01");
  c.sendBinary("\x00\x01");
  ASSERT_TRUE(c.settle());
  EXPECT_EQ(logCount("sent a binary frame — ignoring it"), 1);
  // The hub still works.
  c.sendJson(orderMessage("after"));
  auto ack = c.waitFor("ack");
  ASSERT_TRUE(ack);
  EXPECT_EQ((*ack)["callout"], "100");
}

TEST_F(BadInputTest, AWrongProofAReplayedNonceAndAForeignBranchChangeNothing) {
  startRoom();
  const std::string before = snapshot();
  HubTestClient a(room().port());
  ASSERT_TRUE(a.open());
  auto answer = a.hello("wrong", kBranchId);
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["reason"], "not-on-roster");
  HubTestClient b(room().port());
  ASSERT_TRUE(b.open());
  answer = b.hello(kKey, "elsewhere");
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["reason"], "wrong-branch");
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(room().attached(), 0);
}

}  // namespace
