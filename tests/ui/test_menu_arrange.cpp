// Menu arranging: moved orders pending per section, and the save that sends categories first, then each product
// section, stopping at the first refusal.
#include "ui/menu_arrange.h"

#include "core/platform/dev_log.h"
#include "net/http_client.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_fakes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Builds the id lists the tests pass in and compare against. QStringList equality checks both
// length and order, so one comparison proves a whole arrangement.
QStringList L(std::initializer_list<const char*> ids) {
  QStringList out;
  for (const char* id : ids) out << QString::fromLatin1(id);
  return out;
}

// Runs the arranger with the real HTTP client against an in-process fake server. The arranger is
// declared last, so the client and session exist before its constructor receives them, and it is
// destroyed before they are.
class MenuArrangeTest : public DataTest {
 protected:
  MenuArrangeTest() : arrange(log(), http, session) { session.base = server.baseUrl(); }

  // Gives the log lines tagged "menu" as "message | detail", leaving out the bar when a line has
  // no detail. Among the newest 50 lines the expectations read oldest first, which is why last()
  // is the latest event.
  QStringList menuLines() const {
    QStringList out;
    for (const LogLine& l : const_cast<MenuArrangeTest*>(this)->log().newest(50))
      if (l.tag == "menu") out << l.message + (l.detail ? " | " + *l.detail : QString());
    return out;
  }

  FakeHttpServer server;
  NetworkHttpClient http;
  FakeSessionView session;
  MenuArrange arrange;
};

}  // namespace

TEST_F(MenuArrangeTest, MovesArePendingPerSection) {
  QSignalSpy changed(&arrange, &MenuArrange::changed);
  arrange.start();
  EXPECT_TRUE(arrange.active());
  EXPECT_FALSE(arrange.dirty());
  // Takes the id at index 2 and puts it at index 0, so c1, c2, c3 becomes c3, c1, c2.
  arrange.move(MenuArrange::kCategories, L({"c1", "c2", "c3"}), 2, 0);
  EXPECT_EQ(arrange.orderOf(MenuArrange::kCategories, L({"c1", "c2", "c3"})), L({"c3", "c1", "c2"}));
  EXPECT_TRUE(arrange.dirty());
  // A category shown since, and one gone.
  EXPECT_EQ(arrange.orderOf(MenuArrange::kCategories, L({"c1", "c3", "c4"})), L({"c3", "c1", "c4"}));
  // Moves outside the list change nothing and say nothing.
  const int before = changed.count();
  // A target of 2 is one past the last index of a two-item list, so this move is refused just like
  // the negative source index below.
  arrange.move("c1", L({"p1", "p2"}), 0, 2);
  arrange.move("c1", L({"p1", "p2"}), -1, 0);
  EXPECT_EQ(changed.count(), before);
  // Only the categories entry exists: the two refused moves did not create an empty entry for
  // section c1.
  EXPECT_EQ(arrange.pending().size(), 1u);
  arrange.stop();
  EXPECT_FALSE(arrange.active());
  EXPECT_FALSE(arrange.dirty());
  // Compares the full list of menu lines, so it also proves that the moves themselves are not
  // logged and that stop() writes the lock line.
  EXPECT_EQ(menuLines(), L({"the menu was unlocked to move tiles | products do not sell until it is locked again",
                            "the menu was locked again"}));
}

TEST_F(MenuArrangeTest, SaveSendsCategoriesThenEachProductSection) {
  server.respond("POST", "/api/device/menu/categories/reorder", ScriptedResponse::json({{"ok", true}}));
  server.respond("POST", "/api/device/menu/items/reorder", ScriptedResponse::json({{"ok", true}}));
  arrange.start();
  // The moves are made in the order c2, categories, empty section id, so the request order checked
  // below shows that the save puts categories first, whenever they were moved.
  arrange.move("c2", L({"p1", "p2", "p3"}), 0, 2);
  arrange.move(MenuArrange::kCategories, L({"c1", "c2"}), 1, 0);
  arrange.move("", L({"q1", "q2"}), 1, 0);
  // save() answers an optional text: nullopt means success, and a value is the reason to show.
  EXPECT_EQ(await(arrange.save(QStringLiteral("tok"))), std::nullopt);
  ASSERT_EQ(server.requestCount(), 3);
  const auto& r = server.requests();
  EXPECT_EQ(r[0].path, "/api/device/menu/categories/reorder");
  EXPECT_EQ(r[0].body, R"({"order":["c2","c1"]})");
  EXPECT_EQ(r[0].header("x-device-token"), "tok");
  EXPECT_EQ(r[0].header("content-type"), "application/json");
  EXPECT_EQ(r[1].path, "/api/device/menu/items/reorder");
  // Index 0 moved to index 2 turns p1, p2, p3 into p2, p3, p1. The body names no section, so the
  // ids alone tell that this request belongs to c2 and the next one to the empty section id.
  EXPECT_EQ(r[1].body, R"({"order":["p2","p3","p1"]})");
  EXPECT_EQ(r[2].body, R"({"order":["q2","q1"]})");
  EXPECT_FALSE(arrange.active());
  EXPECT_FALSE(arrange.dirty());
  // The counts cover product sections only: c2 with three products and the empty id with two make
  // 2 and 5. The reordered categories are not counted.
  EXPECT_TRUE(menuLines().contains("the menu was put in a new order here | 2 section(s), 5 product(s)"));
  EXPECT_EQ(menuLines().last(), "the menu was locked again");
}

TEST_F(MenuArrangeTest, OnlyProductMovesSendNoCategoriesRequest) {
  server.respond("POST", "/api/device/menu/items/reorder", ScriptedResponse::json({{"ok", true}}));
  arrange.start();
  arrange.move("c1", L({"p1", "p2"}), 0, 1);
  EXPECT_EQ(await(arrange.save(QStringLiteral("tok"))), std::nullopt);
  ASSERT_EQ(server.requestCount(), 1);
  EXPECT_EQ(server.lastRequest().path, "/api/device/menu/items/reorder");
}

TEST_F(MenuArrangeTest, NothingMovedSendsNothingAndLocks) {
  arrange.start();
  // Saving without a move is a success, not an error: the menu still locks and the log line still
  // appears, with zero counts.
  EXPECT_EQ(await(arrange.save(QStringLiteral("tok"))), std::nullopt);
  EXPECT_EQ(server.requestCount(), 0);
  EXPECT_FALSE(arrange.active());
  EXPECT_TRUE(menuLines().contains("the menu was put in a new order here | 0 section(s), 0 product(s)"));
}

TEST_F(MenuArrangeTest, ARefusalStopsTheSaveAndKeepsEverythingPending) {
  // Queued answers are used up in turn, so the first product section is accepted and the second is
  // refused.
  server.queue("POST", "/api/device/menu/items/reorder", ScriptedResponse::json({{"ok", true}}));
  server.queue("POST", "/api/device/menu/items/reorder", ScriptedResponse::json({{"message", "Unknown product."}}, 400));
  server.respond("POST", "/api/device/menu/categories/reorder", ScriptedResponse::json({{"ok", true}}));
  arrange.start();
  arrange.move(MenuArrange::kCategories, L({"c1", "c2"}), 1, 0);
  arrange.move("c1", L({"p1", "p2"}), 1, 0);
  arrange.move("c2", L({"p3", "p4"}), 1, 0);
  arrange.move("c3", L({"p5", "p6"}), 1, 0);
  EXPECT_EQ(await(arrange.save(QStringLiteral("tok"))), QStringLiteral("Unknown product."));
  // Categories, c1 and c2 make the three requests; c2 gets the refusal and c3 stays unsent.
  EXPECT_EQ(server.requestCount(), 3);  // the third section was never sent
  EXPECT_TRUE(arrange.active());
  // All four entries remain, including the categories and c1 that the server had already accepted,
  // so the user's arrangement survives a partial save.
  EXPECT_EQ(arrange.pending().size(), 4u);
}

// The server's message is shown only when it is a non-empty string; otherwise the text is built
// from the status. Only the expected status counts as success: a 201 is a refusal even with "ok"
// in its body.
TEST_F(MenuArrangeTest, RefusalTexts) {
  struct Case {
    ScriptedResponse answer;
    QString want;
  } cases[] = {
      {ScriptedResponse::json({{"message", "No."}}, 403), "No."},
      {ScriptedResponse::json({{"message", ""}}, 500), "The new order was refused (500)."},
      {ScriptedResponse::json({{"message", 5}}, 409), "The new order was refused (409)."},
      {ScriptedResponse::text("<html>", 502), "The new order was refused (502)."},
      {ScriptedResponse::json({{"ok", true}}, 201), "The new order was refused (201)."},
  };
  // One move serves the whole loop, because a refused save leaves the menu unlocked and the order
  // pending for the next case.
  arrange.start();
  arrange.move(MenuArrange::kCategories, L({"c1", "c2"}), 1, 0);
  for (auto& c : cases) {
    server.respond("POST", "/api/device/menu/categories/reorder", c.answer);
    EXPECT_EQ(await(arrange.save(QStringLiteral("tok"))), c.want);
  }
  // A missing token and an empty one are treated alike, and both are answered before the refusal
  // text of the last scripted response could appear.
  EXPECT_EQ(await(arrange.save(std::nullopt)), QStringLiteral("This screen is not paired."));
  EXPECT_EQ(await(arrange.save(QString())), QStringLiteral("This screen is not paired."));
  // No answer at all: the failure's text.
  session.base = QStringLiteral("http://127.0.0.1:9");
  // The base address was changed after the arranger was built, so this also relies on save()
  // reading it from the session at the time of the call.
  const auto failed = await(arrange.save(QStringLiteral("tok")));
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->isEmpty());
  EXPECT_FALSE(failed->startsWith("Exception: "));
  EXPECT_TRUE(arrange.active());
}
