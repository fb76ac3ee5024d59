// The Hub tab's state against a scripted hub on 127.0.0.1: its asks and their cadence with the log lines, answers
// for another day, the day's log line, answers of the wrong shape or too large, links that go (let go, no longer
// listened to) and statuses of the day only; the Print day button pressed twice during the wait for the hub's
// money, reprints of two orders at once, prints no printer took, the sheet's totals and the Payments view of the
// day.

#include "hub_day_env.h"
#include "hub_orders.h"
#include "tickets/golden.h"

using namespace tavrin;
using namespace tavrin::hubday;
using namespace tavrin::test;

namespace {

Json dayAnswer(Json orders, std::optional<const char*> day = std::nullopt) {
  Json m{{"type", "dayOrders"}, {"orders", std::move(orders)}};
  if (day) m["day"] = *day;
  return m;
}

class HubDayFlow : public HubDayTest {
 protected:
  int asks(std::size_t link = 0) { return int(hub.framesOf(link, "dayOrdersGet").size()); }
};

TEST_F(HubDayFlow, TheTabAsksEverySixSecondsUntilTheHubAnswersThenEveryThirty) {
  linkTo(hub);
  make();
  ASSERT_TRUE(waitUntil([&] { return asks() == 1; }));
  EXPECT_EQ(logCount("Hub tab asks for the day"), 1);
  EXPECT_EQ(logLine("Hub tab asks for the day")->detail, QString("1 of 1 sockets open"));
  // Every third tick while nothing came; the ask is logged again at tick 30.
  for (int i = 1; i <= 30; ++i) state->tick();
  ASSERT_TRUE(hub.barrier());
  ASSERT_TRUE(waitUntil([&] { return asks() == 11; })) << asks();
  EXPECT_EQ(logCount("Hub tab asks for the day"), 2);
  EXPECT_FALSE(hub.framesOf(0, "dayOrdersGet").back().contains("day"));

  answerDay(dayAnswer(Json::array({hubOrder("a", "CROW-41", "received", 12.5), hubOrder("b", "CROW-42", "ready", 0)}),
                      "2026-03-02"));
  EXPECT_EQ(logLine("the hub’s day: 2 orders, 12.50")->detail, QString("1 with no total"));
  EXPECT_EQ(state->day().size(), 2);
  // Answered: every fifteenth tick, and no more log lines of the ask.
  for (int i = 31; i <= 60; ++i) state->tick();
  ASSERT_TRUE(hub.barrier());
  ASSERT_TRUE(waitUntil([&] { return asks() == 13; })) << asks();
  EXPECT_EQ(logCount("Hub tab asks for the day"), 2);
  // The same answer again is not logged again.
  answerDay(dayAnswer(Json::array({hubOrder("a", "CROW-41", "received", 12.5), hubOrder("b", "CROW-42", "ready", 0)})));
  EXPECT_EQ(logCount("the hub’s day: 2 orders, 12.50"), 1);
}

TEST_F(HubDayFlow, TheTabsDayIgnoresTheShopsStartHour) {
  startHour = 6;
  clock.set(QDateTime(QDate(2026, 3, 2), QTime(5, 0)));
  linkTo(hub);
  make();
  EXPECT_EQ(state->todayKey(), "2026-03-02");
  clock.set(QDateTime(QDate(2026, 3, 2), QTime(3, 59)));
  EXPECT_EQ(state->todayKey(), "2026-03-01");
}

TEST_F(HubDayFlow, APickedDayTakesOnlyItsOwnAnswers) {
  linkTo(hub);
  make();
  state->showDay("2026-02-27");
  ASSERT_TRUE(waitUntil([&] { return asks() == 2; }));
  EXPECT_EQ(hub.framesOf(0, "dayOrdersGet").back()["day"], "2026-02-27");

  struct Case {
    std::optional<const char*> said;
    const char* detail;
  } cases[] = {{"2026-02-26", "said=2026-02-26 want=2026-02-27"}, {std::nullopt, "said=null want=2026-02-27"}};
  for (const Case& c : cases) {
    const int before = logCount("Hub tab: an answer for another day");
    hub.send(0, dayAnswer(Json::array({hubOrder("a", "A-1")}), c.said));
    ASSERT_TRUE(waitUntil([&] { return logCount("Hub tab: an answer for another day") == before + 1; }));
    EXPECT_EQ(logLine("Hub tab: an answer for another day")->detail, QString(c.detail));
    EXPECT_FALSE(state->hubDay().has_value());
  }
  answerDay(dayAnswer(Json::array({hubOrder("a", "A-1")}), "2026-02-27"));
  EXPECT_EQ(state->day().size(), 1);

  // Today takes an answer whatever its day says.
  state->showDay("");
  answerDay(dayAnswer(Json::array({hubOrder("b", "B-1"), hubOrder("c", "C-1")}), "2026-01-01"));
  EXPECT_EQ(state->day().size(), 2);
}

TEST_F(HubDayFlow, AnswersOfTheWrongShapeAreSkippedOrRefusedWhole) {
  linkTo(hub);
  make({.maxOrders = 6});
  hub.send(0, Json{{"type", "dayOrders"}, {"orders", Json{{"a", 1}}}});
  Json many = Json::array();
  for (const char* cid : {"a", "b", "c", "d", "e", "f", "g"}) many.push_back(hubOrder(cid, cid));
  hub.send(0, dayAnswer(many));
  // A frame nested deeper than any order and one element of every wrong kind: the good order stays.
  Json deep = Json::array();
  for (int i = 0; i < 200; ++i) deep = Json::array({deep});
  hub.send(0, dayAnswer(Json::array({"junk", 4, Json::array(), Json{{"orderNumber", Json::array()}}, Json{{"items", deep}},
                                     hubOrder("ok", "OK-1")})));
  ASSERT_TRUE(waitUntil([&] { return reads == 1; }));
  // Elements that are not maps are skipped; the maps are read as far as they go.
  EXPECT_EQ(state->day().size(), 3);
  EXPECT_TRUE(std::any_of(state->day().begin(), state->day().end(), [](const Order& o) { return orderKey(o) == "ok"; }));
  EXPECT_TRUE(logged("the hub's day is not a list of orders"));
  EXPECT_TRUE(logged("more orders than this till reads"));
  // An answer without orders is an empty day.
  answerDay(Json{{"type", "dayOrders"}});
  EXPECT_TRUE(state->day().isEmpty());
  EXPECT_EQ(state->emptyText(), "The hub is holding nothing right now.");
}

TEST_F(HubDayFlow, LinksThatGoAreLetGoAndStatusesOnlyOfTheDayAreKept) {
  FakeHub other;
  linkTo(hub);
  linkTo(other);
  make();
  EXPECT_EQ(state->heardLinks(), 2);
  answerDay(dayAnswer(Json::array({hubOrder("a", "A-1"), hubOrder("b", "B-1")})));
  // The second link goes: at the next ask it is no longer listened to, and its answers count no more.
  await(links[1]->stop());
  links[1].reset();
  state->askDay();
  EXPECT_EQ(state->heardLinks(), 1);
  EXPECT_EQ(state->seen().last.size(), 2);
  answerDay(dayAnswer(Json::array({hubOrder("c", "C-1")})));
  EXPECT_EQ(state->seen().last.keys(), QStringList({"c"}));
}

TEST_F(HubDayFlow, TodayWithoutAnAnswerShowsTheFeedOnlyWithNoLinkOpen) {
  live = {orderOf(hubOrder("l", "L-1"))};
  make();  // no link at all
  EXPECT_EQ(state->day().size(), 1);
  EXPECT_EQ(state->summaryLine(), "Loading the day…");
  linkTo(hub);
  state->rebuild();
  EXPECT_TRUE(state->day().isEmpty());
  EXPECT_EQ(state->list().count(), 0);
  EXPECT_EQ(state->emptyText(), "The hub is holding nothing right now.");
}

TEST_F(HubDayFlow, PrintDayPressedTwiceWhileTheHubIsAskedPrintsOnce) {
  FakeTcpPrinter counter;
  addCounterPrinter(counter);
  linkTo(hub);
  answer = [this](std::size_t link, const Json& f) {
    if (jr::textOr(f, {"type"}) == "takingsGet" && !f.contains("day"))
      QTimer::singleShot(150, [this, link] {
        hub.send(link, Json{{"type", "takings"},
                            {"takings", Json::array({Json{{"id", "p1"}, {"at", "2026-03-02T11:00:00"}, {"amount", 12.5},
                                                          {"method", "card"}}})}});
      });
  };
  make();
  answerDay(dayAnswer(Json::array({changed(hubOrder("a", "CROW-41", "delivered", 12.5, "11:00"), [](Json& o) {
    o["paymentStatus"] = "paid";
    o["paymentMethod"] = "card";
  })})));
  state->printDay();
  EXPECT_TRUE(state->printing());  // before the wait for the hub's money
  state->printDay();
  ASSERT_TRUE(waitUntil([&] { return !state->printing(); }));
  ASSERT_TRUE(counter.settle());
  ASSERT_EQ(counter.jobs().size(), 1);
  EXPECT_GOLDEN("day_list_printed.bin", counter.jobs().back());
  EXPECT_TRUE(notices.isEmpty());
}

TEST_F(HubDayFlow, ADayListNoPrinterTookSaysSo) {
  make();
  await(state->printDayNow());
  EXPECT_EQ(notices, QStringList({"Could not print: no printer took the day list"}));
  EXPECT_FALSE(state->printing());
}

TEST_F(HubDayFlow, ReprintsRunPerOrderAndTellTheHubOnlyWhatPrinted) {
  linkTo(hub);
  make();
  answerDay(dayAnswer(Json::array({hubOrder("a", "CROW-41"), changed(hubOrder("", "CROW-42"), [](Json& o) {
                                     o["_id"] = "o-42";
                                   })})));
  // No printer: nothing is told, and the screen hears why.
  state->reprint("a");
  ASSERT_TRUE(waitUntil([&] { return state->busyPrints().isEmpty(); }));
  EXPECT_EQ(notices, QStringList({"Could not print: no printer took the receipt"}));
  EXPECT_TRUE(marks.isEmpty());

  // Two reprints at once: each keeps its own mark until it ends; a third of the first is not started. The second
  // ends first (the first's receipt is held) and clears only its own mark.
  FakeTcpPrinter counter;
  addCounterPrinter(counter);
  heldNumber = "CROW-41";
  state->reprint("a");
  state->reprint("o-42");
  state->reprint("a");
  EXPECT_EQ(state->busyPrints(), QSet<QString>({"a", "o-42"}));
  ASSERT_TRUE(waitUntil([&] { return !state->busyPrints().contains("o-42"); }, 15000));
  EXPECT_EQ(state->busyPrints(), QSet<QString>({"a"}));
  gate.finish();
  ASSERT_TRUE(waitUntil([&] { return state->busyPrints().isEmpty(); }, 15000));
  ASSERT_TRUE(counter.settle());
  EXPECT_EQ(counter.jobs().size(), 2);
  EXPECT_EQ(marks.size(), 2) << marks.join("|").toStdString();
  EXPECT_TRUE(marks.contains("a,a")) << marks.join("|").toStdString();
  EXPECT_TRUE(marks.contains(",o-42")) << marks.join("|").toStdString();
}

TEST_F(HubDayFlow, TheSheetCountsARefundedOrderAsTheDaysTotalsDo) {
  linkTo(hub);
  make();
  state->choose("sheet");
  answerDay(dayAnswer(Json::array({
      changed(hubOrder("a", "A-1", "delivered", 10, "11:00"), [](Json& o) {
        o["paymentStatus"] = "paid";
        o["serviceCharge"] = 1;
      }),
      changed(hubOrder("b", "B-1", "delivered", 6, "11:30"), [](Json& o) { o["paymentStatus"] = "refunded"; }),
      hubOrder("c", "C-1", "ready", 4, "12:00"),
  })));
  const QVariantMap totals = state->sheetTotals();
  EXPECT_EQ(totals.value("sales").toString(), "2 sales");
  EXPECT_EQ(totals.value("total").toString(), "£14.00");
  EXPECT_EQ(totals.value("service").toString(), "£1.00");
  EXPECT_EQ(totals.value("unpaid").toString(), "£4.00");
  ASSERT_EQ(state->sheet().count(), 3);
  EXPECT_TRUE(state->sheet().rows()[1].row.value("crossed").toBool());
  EXPECT_EQ(state->sheet().rows()[1].row.value("status").toString(), "Refunded");
  EXPECT_EQ(state->sheet().rows()[2].row.value("status").toString(), "UNPAID");
}

TEST_F(HubDayFlow, RowsCardsSittingsAndStagesAsShown) {
  roads.insert("a", "cloud");
  linkTo(hub);
  make();
  answerDay(dayAnswer(Json::array({
      changed(hubOrder("a", "CROW-41", "ready", 9.5, "11:00"), [](Json& o) {
        o["paymentStatus"] = "paid";
        o["paymentMethod"] = "card";
        o["items"] = Json::array({Json{{"name", "Chips"}, {"quantity", 2}, {"subtotal", 5}, {"station", "fryer"}},
                                  Json{{"name", "Cola"}, {"quantity", 1}, {"subtotal", 4.5}, {"station", "bar"}}});
      }),
      changed(hubOrder("r1", "CROW-50", "delivered", 10, "12:00"), [](Json& o) {
        o["sitting"] = "s-7";
        o["tableNumber"] = "7B";
        o["paymentStatus"] = "paid";
      }),
      changed(hubOrder("r2", "CROW-51", "preparing", 5, "12:30"), [](Json& o) {
        o["sitting"] = "s-7";
        o["tableNumber"] = "7B";
      }),
      hubOrder("x", "CROW-60", "cancelled", 3, "13:00"),
  })));
  // Newest sitting first: the cancelled order, the sitting of two rounds, then the order alone.
  ASSERT_EQ(state->list().count(), 3);
  const QVariantMap sitting = state->list().rows()[1].row;
  EXPECT_EQ(sitting.value("kind"), "sitting");
  EXPECT_EQ(sitting.value("table"), "Table 7");
  EXPECT_EQ(sitting.value("text"), "2 rounds · 2 items · Front till");
  EXPECT_EQ(sitting.value("pay"), "PART PAID");
  EXPECT_EQ(sitting.value("colour"), "#B0731A");
  const QVariantMap row = state->list().rows()[2].row;
  EXPECT_EQ(row.value("num"), "#41");
  EXPECT_TRUE(row.value("cloud").toBool());
  EXPECT_EQ(row.value("moneyLine"), "£9.50 · card");
  const QVariantList stages = row.value("stages").toList();
  ASSERT_EQ(stages.size(), 4);
  EXPECT_TRUE(stages[2].toMap().value("reached").toBool());  // ready
  EXPECT_TRUE(stages[3].toMap().value("rowTap").toBool());   // collected, still to come
  const QVariantList cancelled = state->list().rows()[0].row.value("stages").toList();
  EXPECT_FALSE(cancelled[1].toMap().value("rowTap").toBool());

  // A stage tapped moves each kitchen station of the order.
  state->advance("a", "delivered");
  EXPECT_EQ(moves, QStringList({"CROW-41:delivered:bar", "CROW-41:delivered:fryer"}));

  // Opening a sitting shows its rounds; the narrow layout shows cards, the single item saying "item".
  state->toggleSitting("s-7");
  EXPECT_EQ(state->list().rows()[1].row.value("rounds").toList().size(), 2);
  state->setNarrow(true);
  ASSERT_EQ(state->cards().count(), 4);
  EXPECT_EQ(state->cards().rows()[3].row.value("cardSummary"), "Chips  +1 more · 3 items");

  // A search that matches nothing says what was searched.
  state->setSearch("  Nothing HERE ");
  EXPECT_EQ(state->cards().count(), 0);
  EXPECT_EQ(state->emptyText(), "No orders match \"nothing here\".");
}

TEST_F(HubDayFlow, AChangedStatusTintsItsRowForTwelveSeconds) {
  linkTo(hub);
  make();
  answerDay(dayAnswer(Json::array({hubOrder("a", "A-1", "received")})));
  EXPECT_FALSE(state->list().rows()[0].row.value("tint").toBool());
  answerDay(dayAnswer(Json::array({hubOrder("a", "A-1", "ready")})));
  EXPECT_TRUE(state->list().rows()[0].row.value("tint").toBool());
  clock.advance(11000);
  state->tick();
  EXPECT_TRUE(state->list().rows()[0].row.value("tint").toBool());
  clock.advance(2000);
  state->tick();
  EXPECT_FALSE(state->list().rows()[0].row.value("tint").toBool());
  // A tick with nothing new builds nothing.
  int rowChanges = 0;
  QObject::connect(&state->list(), &QAbstractItemModel::dataChanged, [&] { ++rowChanges; });
  state->tick();
  state->tick();
  EXPECT_EQ(rowChanges, 0);
}

TEST_F(HubDayFlow, TheSummaryAndItsLogLineInTheShopsCurrency) {
  currency = "EUR";
  live = {orderOf(hubOrder("l", "L-1", "received", 3))};
  linkTo(hub);
  answer = [this](std::size_t link, const Json& f) {
    if (jr::textOr(f, {"type"}) == "takingsGet")
      hub.send(link, Json{{"type", "takings"},
                          {"takings", Json::array({Json{{"id", "p1"}, {"at", "2026-03-02T11:00:00"}, {"amount", 8},
                                                        {"method", "cash"}}})}});
  };
  make();
  answerDay(dayAnswer(Json::array({changed(hubOrder("a", "A-1", "delivered", 8), [](Json& o) {
    o["paymentStatus"] = "paid";
    o["paymentMethod"] = "cash";
  })})));
  state->askDay();
  ASSERT_TRUE(waitUntil([&] { return state->hubBook().has_value(); }));
  EXPECT_EQ(state->summaryLine(), "1 sales · €8.00");
  EXPECT_EQ(state->takenLine(), "taken €8.00 (card €0.00, cash €8.00)");
  EXPECT_EQ(logLine("Hub tab shows 1 sales, 8.00")->detail,
            QString("card 0.00 cash 8.00 unpaid 0.00 · live list 1 orders 3.00"));
}

Json takings(Json list, std::optional<const char*> day = std::nullopt) {
  Json m{{"type", "takings"}, {"takings", std::move(list)}};
  if (day) m["day"] = *day;
  return m;
}

Json dojo(const char* id, double amount, Json extra = Json::object()) {
  Json p{{"id", id}, {"at", "2026-03-02T11:05:00"}, {"amount", amount}, {"method", "card"}, {"provider", "dojo"},
         {"providerRef", std::string("tx-") + id}, {"card", "8210"}, {"label", "Table 4"}, {"staff", "Ana"},
         {"device", "Front till"}};
  p.update(extra);
  return p;
}

TEST_F(HubDayFlow, PaymentsOfTheDayAsTheHubHoldsThem) {
  currency = "EUR";
  linkTo(hub);
  make();
  state->choose("payments");
  HubPayments* pay = state->payments();
  ASSERT_NE(pay, nullptr);
  ASSERT_TRUE(waitUntil([&] { return hub.framesOf(0, "takingsGet").size() >= 2; }));
  EXPECT_EQ(pay->stage(), "loading");
  hub.send(0, takings(Json::array({
                  dojo("p1", 20, Json{{"refunds", Json::array({Json{{"amount", 5}}})},
                                      {"receipts", Json::array({Json{{"at", "2026-03-02T12:01:00"}},
                                                                Json{{"at", "2026-03-02T12:40:00"}},
                                                                Json{{"at", "2026-03-02T13:15:00"}}})}}),
                  dojo("p2", 7.5, Json{{"providerRef", "free_reward"}}),
                  dojo("p3", 4, Json{{"provider", "zettle"}, {"zettleRef", "z-3"}, {"device", "Phone till"}, {"at", nullptr}}),
                  dojo("p4", 3, Json{{"method", "cash"}, {"provider", ""}}),
              })));
  ASSERT_TRUE(waitUntil([&] { return pay->stage() == "list"; }));
  ASSERT_EQ(pay->rows().count(), 4);
  const QVariantMap p1 = pay->rows().rows()[0].row;
  EXPECT_EQ(p1.value("title"), "11:05  Table 4  ·  €20.00  ·  REFUNDED €5.00");
  EXPECT_TRUE(p1.value("refunded").toBool());
  EXPECT_EQ(p1.value("receipt"), "Receipt printed 12:01 (+2)");
  EXPECT_EQ(p1.value("action"), "refund");  // the 15.00 left is still refundable
  EXPECT_EQ(pay->rows().rows()[1].row.value("actionText"), "FREE");
  EXPECT_EQ(pay->rows().rows()[2].row.value("title").toString().left(3), "  T");  // no time: two blanks first
  EXPECT_EQ(pay->rows().rows()[2].row.value("actionText"), "Refund on Phone till");
  EXPECT_EQ(pay->rows().rows()[3].row.value("action"), "");
  EXPECT_EQ(pay->countText(), "4 payments");
  EXPECT_EQ(pay->keptText(), "€29.50 kept");

  const QVariantMap d = pay->detail("p1");
  EXPECT_EQ(d.value("badge"), "REFUNDED 5.00");  // the sheet has a sign only in pounds
  EXPECT_FALSE(d.value("refundCard").toBool());  // refunded in part: no refund from the sheet
  EXPECT_EQ(pay->detail("p2").value("badge"), "FREE — LOYALTY REWARD");
  bool receipts = false;
  for (const QVariant& r : d.value("rows").toList())
    if (r.toMap().value("label") == "Receipts") {
      receipts = true;
      EXPECT_EQ(r.toMap().value("value"), "Printed 3 time(s) · Last at 13:15");
    }
  EXPECT_TRUE(receipts);

  pay->setSearch(" 8210 ");
  EXPECT_EQ(pay->countText(), "4 of 4 payments");
  pay->setSearch("7.50");
  EXPECT_EQ(pay->countText(), "1 of 4 payments");
  pay->setSearch("nothing like it");
  EXPECT_TRUE(pay->noneMatch());
  EXPECT_EQ(pay->message(), "No payments matching your search.");

  // A message of the wrong shape leaves the list as it was.
  hub.send(0, takings(Json::array({Json{{"id", "bad"}, {"amount", "a lot"}}})));
  ASSERT_TRUE(hub.barrier());
  ASSERT_TRUE(nextTurn());
  pay->setSearch("");
  EXPECT_EQ(pay->rows().count(), 4);
}

TEST_F(HubDayFlow, APickedDaysPaymentsComeOnlyFromItsOwnAnswer) {
  linkTo(hub);
  make();
  state->showDay("2026-02-27");
  state->choose("payments");
  HubPayments* pay = state->payments();
  ASSERT_TRUE(waitUntil([&] {
    const auto asked = hub.framesOf(0, "takingsGet");
    return !asked.empty() && asked.back().value("day", "") == "2026-02-27";
  }));
  hub.send(0, takings(Json::array({dojo("p1", 5)})));  // the hub's broadcast of today
  ASSERT_TRUE(hub.barrier());
  ASSERT_TRUE(nextTurn());
  EXPECT_EQ(pay->stage(), "loading");
  hub.send(0, takings(Json::array({dojo("p1", 5)}), "2026-02-27"));
  ASSERT_TRUE(waitUntil([&] { return pay->stage() == "list"; }));
  // Another day makes a new view, which asks again.
  state->showDay("");
  EXPECT_NE(state->payments(), nullptr);
  EXPECT_EQ(state->payments()->day(), std::nullopt);
}

}  // namespace
