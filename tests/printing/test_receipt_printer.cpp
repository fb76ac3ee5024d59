// The device's own roll over "tavrin/printer": the fallbacks when nothing answers (this platform), the serial
// head, the head that draws its own lines, raster and text bytes, and the unconfirmed outcome.

#include "printing/escpos.h"
#include "printing_env.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>

using namespace tavrin;

namespace {

// A print goes from the fixture's roll over the channel to a handler that records each call and
// gives the scripted answer, so tests check the result, the order of calls and the bytes sent. The
// head settings choose the way a ticket takes and its width, darkness and shift, and must be set
// before printing. Each ReceiptPrinter remembers its serial answer, so a test that needs another
// answer builds a new one. The last tests read the same settings from preferences and from a list
// of printers.
const QString kChannel = QStringLiteral("tavrin/printer");

// Four lines, a number that the tests of the line list and of the log detail rely on.
Receipt ticket() {
  return Receipt({ReceiptLine{.text = QStringLiteral("ORDER 12"), .align = LineAlign::center, .scale = 2},
                  ReceiptLine{.text = QStringLiteral("1 x Çay"), .right = QStringLiteral("£2.00")},
                  ReceiptLine::rule(), ReceiptLine::spacer(3)});
}

// One call as the native side saw it; arguments that are not a map are recorded as an empty one.
struct Call {
  QString method;
  QVariantMap args;
};

// A native side that answers each method as scripted; a method without a script is not implemented.
class OwnRollTest : public tavrin::test::PrintingTest {
 protected:
  // 576 dots and darkness 9 differ from the stored defaults of 384 and 8, so a value found in a
  // call can be traced to these settings.
  void SetUp() override {
    settings.headSettings = HeadSettings{.dots = 576, .density = 9, .method = QStringLiteral("auto"), .shift = 0};
  }

  // Scripting again replaces all earlier answers but keeps the recorded calls. Most scripts leave
  // out serialRoll, which is then not implemented and makes the head an ordinary one.
  void script(std::map<QString, MethodResult> answers) {
    channels.setHandler(kChannel, [this, answers](const QString& method, const QVariant& args) {
      calls.push_back({method, args.toMap()});
      auto it = answers.find(method);
      return it == answers.end() ? MethodResult::notImplemented() : it->second;
    });
  }
  QStringList methods() const {
    QStringList out;
    for (const auto& c : calls) out << c.method;
    return out;
  }
  // Searches from the newest call back, so after several prints it gives the latest. The reference
  // points into calls and may dangle once another call is recorded.
  const Call& last(const QString& method) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->method == method) return *it;
    // Static, so that the reference returned after a failure stays valid; the failure is reported
    // without ending the test.
    static Call none;
    ADD_FAILURE() << "no call of " << method.toStdString();
    return none;
  }
  PrintResult print(ReceiptPrintOptions options = {}) { return QCoro::waitFor(roll.print(ticket(), options)); }
  PrintResult print(const Receipt& receipt, ReceiptPrintOptions options = {}) {
    return QCoro::waitFor(roll.print(receipt, options));
  }

  bool logged(const QString& message, LogLevel level) { return countLog(message, level) > 0; }

  std::vector<Call> calls;
};

// The message key is left out altogether when no message is given, which lets tests tell a missing
// message from one in the answer.
MethodResult ok(bool value, std::optional<QString> message = std::nullopt) {
  QVariantMap m{{QStringLiteral("ok"), value}};
  if (message) m.insert(QStringLiteral("message"), *message);
  return MethodResult::success(m);
}

}  // namespace

// ---- nothing behind the channel ------------------------------------------------------------------------------

struct NoHandlerCase {
  // The head's configured print method, not the name of a channel method.
  const char* method;
  const char* message;
  bool noPrinter;
};

class OwnRollWithoutHandler : public OwnRollTest, public ::testing::WithParamInterface<NoHandlerCase> {};

// An empty channel means nothing was printed whatever the method, so each case is notSent. The
// flag for no printer is set only where every way was open; a method that allows one way reports
// that this way failed.
TEST_P(OwnRollWithoutHandler, EndsAsNotSentSoThatCallersMoveOn) {
  settings.headSettings.method = QString::fromUtf8(GetParam().method);
  const PrintResult r = print({.ownRoll = true});
  EXPECT_EQ(r.outcome, PrintOutcome::notSent);
  EXPECT_EQ(r.message, QString::fromUtf8(GetParam().message));
  EXPECT_EQ(r.noPrinter, GetParam().noPrinter);
}

// A method that is not known, such as "something", behaves like "auto".
INSTANTIATE_TEST_SUITE_P(
    Methods, OwnRollWithoutHandler,
    ::testing::Values(NoHandlerCase{"auto", "No printer on this device", true},
                      NoHandlerCase{"something", "No printer on this device", true},
                      NoHandlerCase{"escpos", "The roll would not take ESC/POS bytes", false},
                      NoHandlerCase{"bitmap", "No implementation found for method printReceipt on channel tavrin/printer",
                                    false}));

TEST_F(OwnRollTest, WithoutHandlerTheLogSaysThereIsNoBridge) {
  print();
  EXPECT_TRUE(logged(QStringLiteral("no printer bridge on this platform"), LogLevel::info));
  // All three questions end in a plain false rather than an exception.
  EXPECT_FALSE(QCoro::waitFor(roll.available()));
  EXPECT_FALSE(QCoro::waitFor(roll.serialRoll()));
  EXPECT_FALSE(QCoro::waitFor(roll.printRaw("abc")));
  EXPECT_TRUE(logged(QStringLiteral("the roll would not take the bytes"), LogLevel::info));
}

TEST_F(OwnRollTest, AHeadThatDoesNotKnowDrawingLinesCountsAsNoPrinter) {
  // The bytes are refused with an error, so the head is asked to draw. It has no printReceipt, and
  // that last answer decides the result: "roll busy" does not reach the caller.
  script({{QStringLiteral("printBytes"), MethodResult::error(QStringLiteral("busy"), QStringLiteral("roll busy"))}});
  const PrintResult r = print();
  EXPECT_EQ(r.outcome, PrintOutcome::notSent);
  EXPECT_EQ(r.message, QStringLiteral("No printer on this device"));
  EXPECT_TRUE(r.noPrinter);
  EXPECT_TRUE(logged(QStringLiteral("nothing reached the roll"), LogLevel::info));
}

// ---- the head drawing its own lines --------------------------------------------------------------------------

TEST_F(OwnRollTest, AHeadThatDrawsTheLinesPrintsWithoutBytes) {
  script({{QStringLiteral("printReceipt"), ok(true, QStringLiteral("Drawn"))}});
  const PrintResult r = print({.ownRoll = true, .width = 384});
  EXPECT_EQ(r.outcome, PrintOutcome::printed);
  EXPECT_EQ(r.message, QStringLiteral("Drawn"));
  // The serial question comes first even when the head is to draw, because a serial head would get
  // characters instead.
  EXPECT_EQ(methods(), (QStringList{QStringLiteral("serialRoll"), QStringLiteral("printReceipt")}));
  const QVariantMap& args = last(QStringLiteral("printReceipt")).args;
  // The width given with the print wins over the head's 576 dots, and both arguments carry it.
  EXPECT_EQ(args.value("width").toInt(), 384) << "the first try carries the width";
  EXPECT_EQ(args.value("dots").toInt(), 384);
  EXPECT_EQ(args.value("density").toInt(), 9);
  EXPECT_EQ(args.value("lines").toList().size(), 4);
  EXPECT_TRUE(logged(QStringLiteral("the head drew it itself"), LogLevel::info));
}

TEST_F(OwnRollTest, ARefusingHeadGetsTheRasterAndAnUnconfirmedRasterIsTheEnd) {
  // The two refusals mean different things. A head that says no to the lines leaves the way open
  // for the raster; a roll that says no to bytes may already have printed them, so another try
  // could bring out the ticket twice.
  script({{QStringLiteral("printReceipt"), ok(false, QStringLiteral("no lines here"))},
          {QStringLiteral("printBytes"), ok(false)}});
  const PrintResult r = print({.ownRoll = true});
  EXPECT_EQ(r.outcome, PrintOutcome::unconfirmed);
  EXPECT_EQ(r.message, QStringLiteral("The printer did not confirm"));
  EXPECT_EQ(methods(),
            (QStringList{QStringLiteral("serialRoll"), QStringLiteral("printReceipt"), QStringLiteral("printBytes")}))
      << "nothing is tried after the unconfirmed bytes";
  // With no width given, the raster has the head's 576 dots and its shift of 0.
  EXPECT_EQ(last(QStringLiteral("printBytes")).args.value("bytes").toByteArray(), EscPos::render(ticket(), 576, 0));
  EXPECT_EQ(last(QStringLiteral("printBytes")).args.value("density").toInt(), 9);
  EXPECT_TRUE(logged(QStringLiteral("own head refused"), LogLevel::warn));
  EXPECT_TRUE(logged(QStringLiteral("sent, no confirmation — NOT trying anywhere else"), LogLevel::warn));
}

TEST_F(OwnRollTest, AHeadAnswerThatCannotBeReadFallsBackToTheRaster) {
  // The string "yes" stands where a bool is expected. QVariant would convert it to true, so the
  // fallback shows that the answer is read strictly.
  script({{QStringLiteral("printReceipt"), MethodResult::success(QVariantMap{{"ok", "yes"}})},
          {QStringLiteral("printBytes"), ok(true)}});
  const PrintResult r = print({.ownRoll = true});
  EXPECT_EQ(r.outcome, PrintOutcome::printed);
  EXPECT_EQ(r.message, QStringLiteral("Printed"));
  EXPECT_TRUE(logged(QStringLiteral("own head threw — falling back to the raster"), LogLevel::warn));
  EXPECT_TRUE(logged(QStringLiteral("the roll confirmed it"), LogLevel::info));
}

// ---- bytes ---------------------------------------------------------------------------------------------------

// The text renderings use 32 columns below 576 dots and 48 from there.
struct ColumnsCase {
  int width;
  int columns;
};

class OwnRollColumns : public OwnRollTest, public ::testing::WithParamInterface<ColumnsCase> {};

TEST_P(OwnRollColumns, TextModeAndSerialHeadUseTheWidthsColumns) {
  // The first half leaves serialRoll unscripted, so asText alone brings the character rendering.
  script({{QStringLiteral("printBytes"), ok(true)}});
  print({.asText = true, .width = GetParam().width});
  EXPECT_EQ(last(QStringLiteral("printBytes")).args.value("bytes").toByteArray(),
            EscPos::renderText(ticket(), GetParam().columns));

  script({{QStringLiteral("serialRoll"), MethodResult::success(true)}, {QStringLiteral("printBytes"), ok(true)}});
  // A new printer is needed, since the fixture's roll has already remembered from the first half
  // that it is not serial.
  ReceiptPrinter serialHead(channels, settings, log());
  // asText is not set here: a serial head gets characters anyway, in its own rendering.
  QCoro::waitFor(serialHead.print(ticket(), {.width = GetParam().width}));
  EXPECT_EQ(last(QStringLiteral("printBytes")).args.value("bytes").toByteArray(),
            EscPos::renderSerialText(ticket(), GetParam().columns));
}

// 575 and 576 lie on either side of the change from 32 to 48 columns, and 832 shows that wider
// paper gets no more.
INSTANTIATE_TEST_SUITE_P(Widths, OwnRollColumns,
                         ::testing::Values(ColumnsCase{384, 32}, ColumnsCase{575, 32}, ColumnsCase{576, 48},
                                           ColumnsCase{832, 48}));

TEST_F(OwnRollTest, DrawnBytesGoStraightToTheRoll) {
  // Ready-drawn bytes go out even though this method otherwise lets only the head draw, and even
  // with ownRoll set; printReceipt is not called.
  settings.headSettings.method = QStringLiteral("bitmap");
  script({{QStringLiteral("printBytes"), ok(true, QStringLiteral("done"))}});
  const QByteArray drawn = QByteArray::fromHex("1b40414243");
  const PrintResult r = print({.drawn = drawn, .ownRoll = true});
  EXPECT_EQ(r.outcome, PrintOutcome::printed);
  EXPECT_EQ(r.message, QStringLiteral("done"));
  EXPECT_EQ(methods(), (QStringList{QStringLiteral("serialRoll"), QStringLiteral("printBytes")}));
  EXPECT_EQ(last(QStringLiteral("printBytes")).args.value("bytes").toByteArray(), drawn);
}

TEST_F(OwnRollTest, WithoutAWidthTheHeadsDotsAreUsed) {
  // Changed from the fixture's 576, so the raster can have 384 dots only by way of the head's
  // settings.
  settings.headSettings.dots = 384;
  script({{QStringLiteral("printBytes"), ok(true)}});
  print();
  EXPECT_EQ(last(QStringLiteral("printBytes")).args.value("bytes").toByteArray(), EscPos::render(ticket(), 384, 0));
}

TEST_F(OwnRollTest, TheHeadsShiftMovesTheRaster) {
  settings.headSettings.shift = 10;
  script({{QStringLiteral("printBytes"), ok(true)}});
  print();
  EXPECT_EQ(last(QStringLiteral("printBytes")).args.value("bytes").toByteArray(), EscPos::render(ticket(), 576, 10));
}

TEST_F(OwnRollTest, ARollAnswerThatCannotBeReadIsUnconfirmed) {
  // The answer says ok, but its message is a number, which makes the whole answer unreadable. The
  // bytes had been sent by then, so the result is unconfirmed and the head is not asked to draw
  // the ticket again.
  script({{QStringLiteral("printBytes"), MethodResult::success(QVariantMap{{"ok", true}, {"message", 42}})}});
  const PrintResult r = print();
  EXPECT_EQ(r.outcome, PrintOutcome::unconfirmed);
  EXPECT_EQ(r.message, QStringLiteral("Sent, but the printer did not answer"));
  EXPECT_TRUE(logged(QStringLiteral("sent, then the roll threw — NOT trying anywhere else"), LogLevel::warn));
  EXPECT_EQ(methods().count(QStringLiteral("printReceipt")), 0);
}

TEST_F(OwnRollTest, BytesThatNeverReachedTheRollFallBackToDrawnLines) {
  // An error from printBytes counts as nothing sent, unlike an ok of false, so drawing the lines
  // cannot print the ticket a second time.
  script({{QStringLiteral("printBytes"), MethodResult::error(QStringLiteral("io"), QStringLiteral("no paper path"))},
          {QStringLiteral("printReceipt"), ok(true)}});
  const PrintResult r = print();
  EXPECT_EQ(r.outcome, PrintOutcome::printed);
  EXPECT_EQ(r.message, QStringLiteral("Unknown response")) << "no message in the answer";
  const QVariantMap& args = last(QStringLiteral("printReceipt")).args;
  EXPECT_FALSE(args.contains("width")) << "only the first try carries the width";
  EXPECT_EQ(args.value("dots").toInt(), 576);
}

TEST_F(OwnRollTest, AFallbackThatFailsOnThePlatformSaysSo) {
  // Both ways fail, and the error of the last one reaches the caller. A head that answers with an
  // error is still a printer, so noPrinter stays false, unlike with a head that has no
  // printReceipt.
  script({{QStringLiteral("printBytes"), MethodResult::error(QStringLiteral("io"), QStringLiteral("broken"))},
          {QStringLiteral("printReceipt"), MethodResult::error(QStringLiteral("io"), QStringLiteral("head jammed"))}});
  const PrintResult r = print();
  EXPECT_EQ(r.outcome, PrintOutcome::notSent);
  EXPECT_EQ(r.message, QStringLiteral("Print error: head jammed"));
  EXPECT_FALSE(r.noPrinter);
}

TEST_F(OwnRollTest, TheBitmapMethodOnlyLetsTheHeadDraw) {
  settings.headSettings.method = QStringLiteral("bitmap");
  // printBytes is scripted to succeed, so a fallback to the raster would show as a printed ticket
  // and as a recorded call.
  script({{QStringLiteral("printReceipt"), ok(false)}, {QStringLiteral("printBytes"), ok(true)}});
  const PrintResult r = print();
  EXPECT_EQ(r.outcome, PrintOutcome::notSent);
  EXPECT_EQ(r.message, QStringLiteral("Unknown response"));
  EXPECT_EQ(methods().count(QStringLiteral("printBytes")), 0);
  const auto took = findLog(QStringLiteral("the vendor roll took it"));
  ASSERT_TRUE(took);
  // The detail is put together from the ticket's 4 lines, the head's 576 dots and its density of
  // 9.
  EXPECT_EQ(*took->detail, QStringLiteral("4 line(s), 576px wide, darkness 9"));
}

// ---- the serial head -----------------------------------------------------------------------------------------

struct SerialCase {
  const char* name;
  // What printBytes answers; the serial question is answered with true in each case.
  MethodResult answer;
  PrintOutcome outcome;
  const char* message;
};

class SerialHead : public OwnRollTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SerialHead, AlwaysGetsCharactersAndNothingElseIsTried) {
  const SerialCase& c = GetParam();
  // printReceipt would succeed if it were asked, so the list of two calls shows that a serial head
  // has no fallback, not even after an error.
  script({{QStringLiteral("serialRoll"), MethodResult::success(true)},
          {QStringLiteral("printBytes"), c.answer},
          {QStringLiteral("printReceipt"), ok(true)}});
  // Both options ask for another way of printing, and the serial head overrides them: the bytes
  // are the serial rendering at 48 columns, which follow from the head's 576 dots.
  const PrintResult r = print({.asText = true, .ownRoll = true});
  EXPECT_EQ(r.outcome, c.outcome);
  EXPECT_EQ(r.message, QString::fromUtf8(c.message));
  EXPECT_EQ(methods(), (QStringList{QStringLiteral("serialRoll"), QStringLiteral("printBytes")}));
  EXPECT_EQ(last(QStringLiteral("printBytes")).args.value("bytes").toByteArray(),
            EscPos::renderSerialText(ticket(), 48));
}

// An empty answer counts as unconfirmed, just like an ok of false. Only an error means nothing was
// sent, and its message joins the code and the text, "io" and "port closed".
INSTANTIATE_TEST_SUITE_P(
    Answers, SerialHead,
    ::testing::Values(SerialCase{"Confirmed", ok(true), PrintOutcome::printed, "Printed"},
                      SerialCase{"ConfirmedWithMessage", ok(true, QStringLiteral("ok!")), PrintOutcome::printed, "ok!"},
                      SerialCase{"NotConfirmed", ok(false), PrintOutcome::unconfirmed, "The printer did not confirm"},
                      SerialCase{"NoAnswer", MethodResult::success(), PrintOutcome::unconfirmed,
                                 "The printer did not confirm"},
                      SerialCase{"Failed", MethodResult::error(QStringLiteral("io"), QStringLiteral("port closed")),
                                 PrintOutcome::notSent, "The serial printer would not open: io: port closed"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnRollTest, TheSerialAnswerIsAskedOnceForThePrinter) {
  script({{QStringLiteral("serialRoll"), MethodResult::success(true)}});
  EXPECT_TRUE(QCoro::waitFor(roll.serialRoll()));
  EXPECT_TRUE(QCoro::waitFor(roll.serialRoll()));
  // Two questions but one call: the second is answered from memory. The count takes in every
  // printer of this test, so it has to be read before others are built.
  EXPECT_EQ(methods().count(QStringLiteral("serialRoll")), 1);

  // A missing handler is remembered as no; another failure is asked again.
  channels.clearHandler(kChannel);
  ReceiptPrinter withoutBridge(channels, settings, log());
  EXPECT_FALSE(QCoro::waitFor(withoutBridge.serialRoll()));
  script({{QStringLiteral("serialRoll"), MethodResult::success(true)}});
  // The channel would say yes by now, but this printer keeps the no it remembered when the handler
  // was missing.
  EXPECT_FALSE(QCoro::waitFor(withoutBridge.serialRoll()));

  // A third printer without a remembered answer: its first question meets an error, which answers
  // false for now and leaves the next question open.
  ReceiptPrinter busy(channels, settings, log());
  script({{QStringLiteral("serialRoll"), MethodResult::error(QStringLiteral("io"), QStringLiteral("later"))}});
  EXPECT_FALSE(QCoro::waitFor(busy.serialRoll()));
  script({{QStringLiteral("serialRoll"), MethodResult::success(true)}});
  EXPECT_TRUE(QCoro::waitFor(busy.serialRoll()));
}

TEST_F(OwnRollTest, ATicketTooLongForOneRasterIsNotSentEmptyAndTheHeadMayDrawIt) {
  script({{QStringLiteral("printBytes"), ok(true)}, {QStringLiteral("printReceipt"), ok(true, QStringLiteral("Drawn"))}});
  // At 576 dots a blank line is 24 dots: 2800 of them make more than 65,535.
  std::vector<ReceiptLine> lines{ReceiptLine{.text = QStringLiteral("TABLE 9")}};
  // The first line is kept and 2800 blank ones follow. They alone make 2800 × 24 = 67,200 dots,
  // more than the 16-bit height of one raster can express.
  lines.resize(2801, ReceiptLine::spacer());
  // With the method "auto" the missing raster counts as nothing sent, so the head gets the lines.
  const PrintResult r = print(Receipt(lines));
  EXPECT_EQ(methods().count(QStringLiteral("printBytes")), 0) << "no empty raster reaches the roll";
  EXPECT_EQ(r.outcome, PrintOutcome::printed);
  EXPECT_EQ(r.message, QStringLiteral("Drawn"));
  EXPECT_TRUE(logged(QStringLiteral("the ticket is too long to print"), LogLevel::warn));

  // This method allows bytes only, so there is no head to fall back on and the same ticket ends as
  // notSent.
  settings.headSettings.method = QStringLiteral("escpos");
  // Cleared so that the check at the end sees only the second print.
  calls.clear();
  const PrintResult bytesOnly = print(Receipt(lines));
  EXPECT_EQ(bytesOnly.outcome, PrintOutcome::notSent);
  EXPECT_EQ(bytesOnly.message, QStringLiteral("The roll would not take ESC/POS bytes"));
  // The serial answer was remembered during the first print, so there may be no call at all; a
  // repeated serial question is accepted too.
  EXPECT_TRUE(calls.empty() || methods() == QStringList{QStringLiteral("serialRoll")});
}

// ---- raw bytes and the probe ---------------------------------------------------------------------------------

struct RawCase {
  const char* name;
  MethodResult answer;
  // Whether printRaw reports that the roll took the bytes.
  bool took;
};

class OwnRollRaw : public OwnRollTest, public ::testing::WithParamInterface<RawCase> {};

TEST_P(OwnRollRaw, TakesReadyMadeBytes) {
  script({{QStringLiteral("printBytes"), GetParam().answer}});
  // The escape \x1b ends at the @, which is no hex digit, so the bytes begin with 1b 40.
  EXPECT_EQ(QCoro::waitFor(roll.printRaw("\x1b@hello")), GetParam().took);
  // The whole argument map is compared: raw bytes travel alone, without the density that goes with
  // a ticket.
  EXPECT_EQ(last(QStringLiteral("printBytes")).args, (QVariantMap{{"bytes", QByteArray("\x1b@hello")}}));
}

// Raw bytes are judged more kindly than a ticket: no answer, or a map without ok, counts as taken.
// An ok of false, an answer that is not a map and an error do not.
INSTANTIATE_TEST_SUITE_P(
    Answers, OwnRollRaw,
    ::testing::Values(RawCase{"Nothing", MethodResult::success(), true},
                      RawCase{"OkTrue", ok(true), true},
                      RawCase{"MapWithoutOk", MethodResult::success(QVariantMap{}), true},
                      RawCase{"OkFalse", ok(false), false},
                      RawCase{"NotAMap", MethodResult::success(QStringLiteral("fine")), false},
                      RawCase{"Error", MethodResult::error(QStringLiteral("io"), QStringLiteral("x")), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnRollTest, AvailableOnlyWhenTheProbeSaysOk) {
  script({{QStringLiteral("probe"), ok(true)}});
  EXPECT_TRUE(QCoro::waitFor(roll.available()));
  // A bare true is not enough; the probe has to answer with a map whose ok is true.
  script({{QStringLiteral("probe"), MethodResult::success(true)}});
  EXPECT_FALSE(QCoro::waitFor(roll.available()));
  script({{QStringLiteral("probe"), ok(false)}});
  EXPECT_FALSE(QCoro::waitFor(roll.available()));
}

// ---- line maps -----------------------------------------------------------------------------------------------

TEST(OwnRollLineMaps, EachKindOfLineHasItsMap) {
  using M = QVariantMap;
  // Dark and light modules become the numbers 1 and 0, row by row, and the text of the line is
  // dropped because a code comes first among the kinds.
  EXPECT_EQ(ReceiptPrinter::lineToMap(ReceiptLine{.text = QStringLiteral("ignored"), .modules = QrModules{{true, false}, {false, true}}}),
            (M{{"type", "qr"}, {"modules", QVariantList{QVariantList{1, 0}, QVariantList{0, 1}}}}));
  EXPECT_EQ(ReceiptPrinter::lineToMap(ReceiptLine{.modules = QrModules{}}), (M{{"type", "qr"}, {"modules", QVariantList{}}}));
  // A divider carries nothing but its type, even when text and a right column are set.
  EXPECT_EQ(ReceiptPrinter::lineToMap(ReceiptLine{.text = QStringLiteral("x"), .divider = true, .right = QStringLiteral("y")}),
            (M{{"type", "divider"}}));
  // A missing text is sent as an empty string. The strike-through and the group have no key in the
  // map, so a head that draws its own lines does not learn of them.
  EXPECT_EQ(ReceiptPrinter::lineToMap(ReceiptLine{.bold = true, .struck = true, .right = QStringLiteral("£1.00"), .group = 2}),
            (M{{"type", "row"}, {"text", ""}, {"right", "£1.00"}, {"bold", true}}));
  // Right alignment travels as the number 2. The strike-through is left out here as well.
  EXPECT_EQ(ReceiptPrinter::lineToMap(ReceiptLine{.text = QStringLiteral("Hi"), .align = LineAlign::right, .bold = true,
                                                  .scale = 3, .boxed = true, .struck = true, .feed = 2}),
            (M{{"type", "text"}, {"text", "Hi"}, {"align", 2}, {"bold", true}, {"scale", 3}, {"feed", 2}, {"boxed", true}}));
  // The blank count is evened out before it is sent, so a spacer of 0 still feeds one line.
  EXPECT_EQ(ReceiptPrinter::lineToMap(ReceiptLine::spacer(0)), (M{{"type", "feed"}, {"feed", 1}}));
  EXPECT_EQ(ReceiptPrinter::lineToMap(ReceiptLine::spacer(4)), (M{{"type", "feed"}, {"feed", 4}}));
}

// ---- the own head's settings ---------------------------------------------------------------------------------

class HeadSettingsTest : public tavrin::test::DataTest {};

TEST_F(HeadSettingsTest, DefaultsHoldUntilThePreferencesSaySomethingElse) {
  // Built once, before any preference is set. The later checks use the same object, so head() must
  // read the preferences anew at each call.
  const StoredPrinterSettings stored(prefs());
  HeadSettings h = stored.head();
  EXPECT_EQ(h.dots, 384);
  EXPECT_EQ(h.density, 8);
  EXPECT_EQ(h.method, QStringLiteral("auto"));
  EXPECT_EQ(h.shift, 0);
  EXPECT_EQ(stored.headDesign(), QString());
  EXPECT_EQ(stored.deviceDesign(), QStringLiteral("zurezidovi"));

  prefs().setInt("app.printer.dots", 576);
  prefs().setInt("app.printer.density", 40);  // out of range: the default stays
  prefs().setString("app.printer.method", QStringLiteral("escpos"));
  // A shift that is too large is cut to 1200, whereas a density out of range is ignored and gives
  // the default.
  prefs().setInt("app.printer.shift", 5000);
  prefs().setString("device.printer.template", QStringLiteral("classic"));
  h = stored.head();
  EXPECT_EQ(h.dots, 576);
  EXPECT_EQ(h.density, 8);
  EXPECT_TRUE(h.isEscPos());
  EXPECT_EQ(h.shift, 1200);
  EXPECT_EQ(stored.deviceDesign(), QStringLiteral("classic"));

  // A stored width beyond 4096 dots is not used: the raster would be huge.
  prefs().setInt("app.printer.dots", 4096);
  // 4096 itself is still allowed. One dot more gives the default of 384, not the nearest allowed
  // width.
  EXPECT_EQ(stored.head().dots, 4096);
  prefs().setInt("app.printer.dots", 4097);
  EXPECT_EQ(stored.head().dots, 384);
}

struct PrinterListCase {
  const char* name;
  // The list as JSON text. It has to parse, because the test reads the result without checking it.
  const char* list;
  // What applyPrinterList returns: whether the list held an entry for the device's own printer.
  bool applies;
  int dots;
  int density;
  const char* method;
  int shift;
  const char* design;
};

class HeadFromPrinterList : public tavrin::test::DataTest, public ::testing::WithParamInterface<PrinterListCase> {};

TEST_P(HeadFromPrinterList, TheFirstOwnPrinterEntryGivesTheHeadSettings) {
  const auto& c = GetParam();
  // Neither the default of 8 nor a density that a case expects from its list, so a 5 afterwards
  // means that the list's density was missing or not accepted.
  prefs().setInt("app.printer.density", 5);
  EXPECT_EQ(applyPrinterList(prefs(), *jr::parse(c.list)), c.applies);
  // The settings are read back through the preferences, which is where applyPrinterList leaves
  // them.
  const StoredPrinterSettings stored(prefs());
  const HeadSettings h = stored.head();
  EXPECT_EQ(h.dots, c.dots);
  EXPECT_EQ(h.density, c.density);
  EXPECT_EQ(h.method, QString::fromUtf8(c.method));
  EXPECT_EQ(h.shift, c.shift);
  EXPECT_EQ(stored.headDesign(), QString::fromUtf8(c.design));
}

// An entry counts as the own printer only if "integrated" or "local" is really true, so the text
// "yes" does not. In "Integrated" the 7 and the network printer are passed over, and the later
// local entry with 384 dots no longer matters. Without usable dots the width is 576, or 384 if
// "wide" is false: 150 is too small and gives 576. 600.9 becomes 600, but a density of 7.5 or 16
// is ignored. A shift of -3 becomes 0 and 2000 becomes 1200, and a huge width is cut to 4096
// instead of dropped.
INSTANTIATE_TEST_SUITE_P(
    Lists, HeadFromPrinterList,
    ::testing::Values(
        PrinterListCase{"NoOwnPrinter", R"([{"host":"10.0.0.1"},{"local":"yes"}])", false, 384, 5, "auto", 0, ""},
        PrinterListCase{"NotAList", R"({"integrated":true})", false, 384, 5, "auto", 0, ""},
        PrinterListCase{"Integrated", R"([7,{"host":"10.0.0.1"},{"integrated":true,"dots":832,"density":12,
                          "method":"bitmap","shift":24,"template":"roll"},{"local":true,"dots":384}])",
                        true, 832, 12, "bitmap", 24, "roll"},
        PrinterListCase{"NarrowWithoutDots", R"([{"local":true,"wide":false,"density":16}])", true, 384, 5, "auto", 0, ""},
        PrinterListCase{"WideWhenDotsTooSmall", R"([{"integrated":true,"dots":150,"density":7.5,"shift":-3}])", true,
                        576, 5, "auto", 0, ""},
        PrinterListCase{"WholeNumbersOnly", R"([{"integrated":true,"dots":600.9,"density":3.0,"shift":2000}])", true,
                        600, 3, "auto", 1200, ""},
        PrinterListCase{"AbsurdWidthIsCapped", R"([{"integrated":true,"dots":1000000000}])", true, 4096, 5, "auto", 0,
                        ""}),
    [](const auto& info) { return std::string(info.param.name); });
