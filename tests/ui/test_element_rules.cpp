// Small rules of the shared elements: the hub badge's forms, colours and symbol, manager approval without asking,
// the sign-out question, and the keypad's keys.
#include "ui/approval_rules.h"
#include "ui/hub_badge.h"
#include "ui/pad_rules.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace tavrin;

// Checks the rules behind the shared elements by calling them directly, with no screen, channel or
// clock. Most tests walk a table of inputs and expected results, so a new edge case is usually a
// new row. The badge rules turn the connection state into a form and text and supply its colours
// and outline. The approval rules work on a staff list, and the pad rules take the text so far and
// a key and give back the new text.
TEST(HubBadgeTest, Forms) {
  using hub_badge::Form;
  // Waiting orders decide first: any count above zero is an alarm, connected or not. With none
  // waiting, a connection gives the local form, and without one lanOnly chooses between alarm and
  // cloud. A count of -1 reads as none waiting, hence "NO HUB".
  struct Case {
    bool connected;
    int waiting;
    bool lanOnly;
    Form form;
    QString text;
  } cases[] = {
      {false, 0, false, Form::cloud, ""},
      {true, 0, false, Form::local, ""},
      {true, 0, true, Form::local, ""},
      {false, 0, true, Form::alarm, "NO HUB"},
      {false, 3, true, Form::alarm, "NOT SENDING · 3 waiting"},
      {true, 2, false, Form::alarm, "NOT SENDING · 2 waiting"},
      {false, -1, true, Form::alarm, "NO HUB"},
  };
  for (const auto& c : cases) {
    const auto look = hub_badge::lookOf(c.connected, c.waiting, c.lanOnly);
    EXPECT_EQ(look.form, c.form);
    EXPECT_EQ(look.alarmText, c.text);
  }
}

// The cycle starts and ends on the same red, so it can repeat without a jump.
TEST(HubBadgeTest, CycleColour) {
  EXPECT_EQ(hub_badge::cycleColour(0).rgb(), QColor(0xED, 0x29, 0x39).rgb());
  EXPECT_EQ(hub_badge::cycleColour(0.33).rgb(), QColor(Qt::white).rgb());
  EXPECT_EQ(hub_badge::cycleColour(0.66).rgb(), QColor(0x00, 0x96, 0x39).rgb());
  EXPECT_EQ(hub_badge::cycleColour(1.0).rgb(), QColor(0xED, 0x29, 0x39).rgb());
  // 0.165 is half of 0.33, so each channel is the mean of its two ends: red (237/255 + 1) / 2 ≈
  // 0.965, green (41/255 + 1) / 2 ≈ 0.580.
  const QColor mid = hub_badge::cycleColour(0.165);  // half way from red to white
  EXPECT_NEAR(mid.redF(), (0xED / 255.0 + 1) / 2, 0.01);
  EXPECT_NEAR(mid.greenF(), (0x29 / 255.0 + 1) / 2, 0.01);
  // NaN fails every ordered comparison, so a range check alone may not catch it; the result must
  // still be a usable colour.
  EXPECT_TRUE(hub_badge::cycleColour(std::nan("")).isValid());
}

TEST(HubBadgeTest, SymbolOutline) {
  const auto pts = hub_badge::starOutline(100);
  // 21 groups of three points and one closing point make 64; the last check confirms that the
  // outline ends where it began.
  ASSERT_EQ(pts.size(), 21 * 3 + 1);
  // The first ray's tip points straight up, at half the side from the centre.
  EXPECT_NEAR(pts[1].x(), 50, 1e-9);
  EXPECT_NEAR(pts[1].y(), 0, 1e-9);
  // Base corners lie 0.28 w from the centre.
  EXPECT_NEAR(std::hypot(pts[0].x() - 50, pts[0].y() - 50), 28, 1e-9);
  EXPECT_EQ(pts.first(), pts.last());
}

namespace {
// The id and the name get the same text, so these tests cannot tell a match by id from a match by
// name.
StaffMember m(const char* name, const char* role) {
  StaffMember s;
  s.id = QString::fromLatin1(name);
  s.name = QString::fromLatin1(name);
  s.role = QString::fromLatin1(role);
  return s;
}
}  // namespace

// Blanks around a name are ignored on both sides (" Bo " finds "Bo", "Cy" finds " Cy "), but case
// counts, so "bo" finds nobody. The always flag overrides everything, even a manager who is signed
// in.
TEST(ApprovalTest, AtHandWithoutAsking) {
  const QList<StaffMember> staff = {m("Ana", "staff"), m("Bo", "manager"), m(" Cy ", "owner")};
  struct Case {
    bool signedIn;
    QString onShift;
    bool always;
    bool want;
  } cases[] = {
      {true, "", false, true},       {true, "", true, false},     {false, "Bo", false, true},
      {false, " Bo ", false, true},  {false, "Cy", false, true},  {false, "bo", false, false},
      {false, "Ana", false, false},  {false, "", false, false},   {false, "Bo", true, false},
      {false, "Nobody", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(approval::atHand(c.signedIn, c.onShift, staff, c.always), c.want);
  const auto bosses = approval::bossesOf(staff);
  ASSERT_EQ(bosses.size(), 2);
  EXPECT_EQ(bosses[0].name, "Bo");
}

// The person signing out is dropped from the names still on, so Ana does not appear in her own
// question.
TEST(ApprovalTest, SignOutQuestion) {
  auto q = approval::signOutQuestion("Ana", {"Bo", "Ana", "Cy"});
  EXPECT_EQ(q.title, "Sign Ana out?");
  EXPECT_EQ(q.text, "Still on: Bo, Cy. The till carries on under whoever rings the next round.");
  q = approval::signOutQuestion("", {});
  EXPECT_EQ(q.title, "Sign out?");
  EXPECT_EQ(q.text, "The next round will be rung under whoever signs in after.");
  EXPECT_EQ(approval::initialOf("ana"), "A");
  EXPECT_EQ(approval::initialOf(""), "?");
}

TEST(PadRulesTest, KeysChangeTheText) {
  struct Case {
    QString text, key, want;
  } cases[] = {
      {"", ".", "0."},     {"0.", ".", "0."},   {"12", ".", "12."}, {"", "⌫", ""},   {"12", "⌫", "1"},
      {"AB", "SPACE", "AB "}, {"", "Q", "Q"},   {"5", "0", "50"},
  };
  for (const auto& c : cases) EXPECT_EQ(pad_rules::tap(c.text, c.key), c.want);
  EXPECT_EQ(pad_rules::rows(pad_rules::PadMode::number).size(), 4);
  EXPECT_EQ(pad_rules::rows(pad_rules::PadMode::text).last(), (QStringList{"SPACE", "⌫"}));
}

// What the pad opens with is chosen: the first key that types replaces it, "⌫" edits it.
TEST(PadRulesTest, TheFirstKeyReplacesWhatThePadOpenedWith) {
  struct Case {
    QString text, key, want;
  } cases[] = {
      {"0.00", "2", "2"}, {"9100", "9", "9"}, {"4.50", ".", "0."}, {"4.50", "⌫", "4.5"},
      {"Latte", "m", "m"}, {"Latte", "SPACE", " "}, {"", "⌫", ""},
  };
  // A typing key acts as if the text were empty, so "4.50" and "." give "0." and not "4.50."; "⌫"
  // works on the whole text and leaves "4.5".
  for (const auto& c : cases) EXPECT_EQ(pad_rules::tapChosen(c.text, c.key), c.want) << c.text.toStdString();
}

// A full stop, exclamation or question mark counts only once a blank follows it, so "3." can go on
// as a number. "e.g " does not start a sentence because the character before the blank is a
// letter.
TEST(PadRulesTest, SentencesStartWithACapital) {
  struct Case {
    QString text;
    bool starts;
  } cases[] = {
      {"", true},        {"  ", true},        {"Oat", false},     {"Oat ", false},  {"No ice. ", true},
      {"Hot! ", true},   {"Why? ", true},     {"No ice.", false}, {"3.", false},    {"e.g ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(pad_rules::startsSentence(c.text), c.starts) << c.text.toStdString();
}

TEST(PadRulesTest, TextKeysFollowTheShift) {
  using pad_rules::PadMode;
  const auto small = pad_rules::rows(PadMode::text, false);
  const auto capitals = pad_rules::rows(PadMode::text, true);
  EXPECT_EQ(small[1].first(), "q");
  EXPECT_EQ(capitals[1].first(), "Q");
  EXPECT_EQ(small[3], (QStringList{pad_rules::kShift, "z", "x", "c", "v", "b", "n", "m"}));
  EXPECT_EQ(capitals[3].last(), "M");
  // The number pad has no letters, so the capitals flag must not change its rows.
  EXPECT_EQ(pad_rules::rows(PadMode::number, true), pad_rules::rows(PadMode::number, false));
  // A physical keyboard types its letters as it types them.
  EXPECT_EQ(pad_rules::keyFor(PadMode::text, Qt::Key_A, "a"), "a");
  EXPECT_EQ(pad_rules::keyFor(PadMode::text, Qt::Key_A, "A"), "A");
  EXPECT_EQ(pad_rules::keyFor(PadMode::number, Qt::Key_A, "a"), std::nullopt);
}
