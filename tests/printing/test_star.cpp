// Star printers: the saved printer, the ticket as a Star document, printing and finding through the "starxpand"
// channel (a recording handler stands in for the native side).
#include "printing/star_printing.h"

#include "printing_env.h"
#include "starxpand/starxpand.h"
#include "support/await.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavrin;

namespace {

// Builds the style action a test expects. A key goes in only when its argument is set, and two
// maps are equal only with the same keys, so std::nullopt demands that the document leaves that
// property out, which is not the same as sending false. The one magnification number stands for
// both width and height.
QVariantMap style(std::optional<QString> alignment, std::optional<bool> bold, std::optional<bool> invert,
                  std::optional<int> magnification) {
  QVariantMap m{{"action", "style"}};
  if (alignment) m.insert("alignment", *alignment);
  if (bold) m.insert("bold", *bold);
  if (invert) m.insert("invert", *invert);
  if (magnification) m.insert("magnification", QVariantMap{{"width", *magnification}, {"height", *magnification}});
  return m;
}
QVariantMap text(const QString& t) { return {{"action", "printText"}, {"text", t}}; }
QVariantMap feed(int n) { return {{"action", "feedLine"}, {"lines", n}}; }
QVariantMap cut() { return {{"action", "cut"}, {"type", "partial"}}; }
// The tail that every ticket document in these tests must carry after its last line: back to
// magnification 1, one line of feed, then a partial cut. The test page ends differently and spells
// out its own tail.
QVariantList ending() { return {style(std::nullopt, std::nullopt, std::nullopt, 1), feed(1), cut()}; }

// Gives the actions of the document's single content. The size check is an EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value. An empty document therefore
// gives an empty list, which fails the caller's comparison instead of indexing past the end.
QVariantList actionsOf(const StarXpandDocument& doc) {
  EXPECT_EQ(doc.contents.size(), 1u);
  return doc.contents.empty() ? QVariantList() : doc.contents[0].actions();
}


// One call that went out through the channel, with its argument already turned into a map. An
// argument that is not a map would show up as empty args.
struct Call {
  QString method;
  QVariantMap args;
};

// Puts a recording handler in the place of the printer side of the channel. Each call is first
// stored in calls and then answered, by onCall if the test has set one and otherwise with true, so
// a test that sets nothing sees printing succeed.
class StarTest : public test::PrintingTest {
 protected:
  void SetUp() override {
    // The handler looks at onCall at the time of each call, so a test can change the answer
    // halfway through. Recording comes before answering, so a call that is answered with an error
    // or an exception is in calls as well.
    channels.setHandler(StarXpand::kChannel, [this](const QString& method, const QVariant& arg) {
      calls.push_back({method, arg.toMap()});
      if (onCall) return onCall(method, arg.toMap());
      return MethodResult::success(true);
    });
  }
  // Saves a printer as the paired one and expects that to succeed. The identifier is the same each
  // time, so a test that pairs again replaces the model and interface and can still compare
  // against the one fixed address.
  void pair(StarXpandPrinterModel model, StarXpandInterface iface = StarXpandInterface::lan) {
    EXPECT_FALSE(QCoro::waitFor(
        test::failureOf(starPrinting.remember(StarXpandPrinter{model, QStringLiteral("TCP:192.168.1.60"), iface}))));
  }
  const QString kChannel = QString::fromLatin1(StarXpand::kChannel);

  std::vector<Call> calls;
  // Answers a call in place of the default. While it is empty the handler returns success(true),
  // the one answer that printReceipt takes as printed.
  std::function<MethodResult(const QString&, const QVariantMap&)> onCall;
};

// ---- the document ----

TEST(StarDocument, TicketBecomesStyledTextAtFortyEightColumns) {
  // The lines are picked for their edge cases: a box whose text has spaces around it, a scale of
  // 5, a scale of 3 on a row with a right-hand text, and a line that carries QR modules.
  const Receipt receipt({
      ReceiptLine::rule(),
      ReceiptLine{.text = QStringLiteral(" A12 "), .boxed = true},
      ReceiptLine{.text = QStringLiteral("Burger"), .align = LineAlign::center, .bold = true, .scale = 5, .feed = 2},
      ReceiptLine{.text = QStringLiteral("Tea"), .scale = 3, .right = QStringLiteral("£1.20")},
      ReceiptLine{.text = QStringLiteral("QR"), .modules = QrModules{{true}}},
      ReceiptLine::spacer(1),
      ReceiptLine{.text = QStringLiteral("Cola"), .align = LineAlign::right},
  });
  // At magnification 3 the 48 columns become 16, so the trimmed "A12" leaves 13 spaces, 6 before
  // and 7 after, the odd one on the right. Scale 5 comes out as 3, and the Tea row stays at 1
  // despite its scale of 3, with 3 + 40 + 5 = 48 columns. The QR line adds no action at all: the
  // lone style and feed(1) after Tea belong to the spacer.
  QVariantList expected{
      style("left", false, std::nullopt, 1), text(QString(48, '-') + "\n"),
      style("left", true, true, 3), text(QString(6, ' ') + "A12" + QString(7, ' ') + "\n"), style(std::nullopt, std::nullopt, false, std::nullopt),
      style("center", true, false, 3), text("Burger\n"), feed(2),
      style("left", false, false, 1), text("Tea" + QString(40, ' ') + "£1.20\n"),
      style("left", false, false, 1), feed(1),
      style("right", false, false, 1), text("Cola\n"),
  };
  expected += ending();
  const StarXpandDocument doc = StarPrinting::document(receipt, true);
  EXPECT_EQ(actionsOf(doc), expected);
  // Pins the nesting that the channel receives: contents holds one entry of type "print", whose
  // data holds the actions. The printing tests below walk down the same path to reach them.
  EXPECT_EQ(doc.toMap(),
            (QVariantMap{{"contents", QVariantList{QVariantMap{
                                          {"type", "print"}, {"data", QVariantMap{{"actions", expected}}}}}}}));
}

// A box is printed at magnification 3 if its text fits and at 2 otherwise, and the text is then
// centred by padding it with spaces. The padding matters because the inverted background covers
// only characters that are printed, spaces included.
TEST(StarDocument, BoxedTextSizeDependsOnItsLengthAndThePaper) {
  struct Case {
    QString text;
    bool wide;
    int magnification;
    QString printed;
  };
  // Fourteen and fifteen letters lie on either side of the limit on wide paper. Fourteen plus a
  // space at each side fill the 16 columns of magnification 3. Fifteen go down to magnification 2,
  // where 24 - 15 = 9 spaces are split into 4 and 5.
  const QString fourteen = QStringLiteral("ABCDEFGHIJKLMN");
  const QString fifteen = QStringLiteral("ABCDEFGHIJKLMNO");
  // Longer than the 24 columns of magnification 2, yet the box stays at 2 and its text is neither
  // shortened nor broken up.
  const QString long40(40, QLatin1Char('x'));
  const Case cases[] = {
      {fourteen, true, 3, " " + fourteen + " \n"},                   // 16 columns
      {fifteen, true, 2, QString(4, ' ') + fifteen + QString(5, ' ') + "\n"},  // 24 columns
      {fourteen, false, 2, " " + fourteen + " \n"},                  // 32 / 2 = 16 columns
      {long40, true, 2, long40 + "\n"},                               // no room: no padding
  };
  for (const Case& c : cases) {
    // The style after the text switches only the inversion off, before the feed and cut of the
    // ending.
    const QVariantList expected = QVariantList{style("left", true, true, c.magnification), text(c.printed),
                                               style(std::nullopt, std::nullopt, false, std::nullopt)} +
                                  ending();
    EXPECT_EQ(actionsOf(StarPrinting::document(Receipt({ReceiptLine{.text = c.text, .boxed = true}}), c.wide)),
              expected)
        << c.text.toStdString();
  }
}

// On 32 columns, 30 letters and the 7 characters of "£123.45" need 37, so there is no room for
// padding. The row is still written whole, with a single space between the two texts, and is left
// longer than the paper is wide.
TEST(StarDocument, RowsKeepOneSpaceWhenTheyOverflow) {
  const Receipt receipt({ReceiptLine{.text = QString(30, 'a'), .right = QStringLiteral("£123.45")}});
  const QVariantList expected =
      QVariantList{style("left", false, false, 1), text(QString(30, 'a') + " £123.45\n")} + ending();
  EXPECT_EQ(actionsOf(StarPrinting::document(receipt, false)), expected);
}

TEST(StarDocument, EmptyTextPrintsNothingButItsFeedApplies) {
  // The first line has neither text nor feed, so all that remains of it is its style. The spacer
  // adds a style of its own and then its three lines of feed.
  const Receipt receipt({ReceiptLine{.align = LineAlign::center, .feed = 0}, ReceiptLine::spacer(3)});
  const QVariantList expected = QVariantList{style("center", false, false, 1), style("left", false, false, 1),
                                             feed(3)} +
                                ending();
  EXPECT_EQ(actionsOf(StarPrinting::document(receipt, true)), expected);
}

// The wide flag picks 48 columns over 32. A model that is not known counts as wide, and the
// identifier and interface given here are fillers, as only the model differs between the cases.
TEST(StarPrinter, WidthFollowsTheModelsPaper) {
  struct Case {
    StarXpandPrinterModel model;
    bool wide;
  };
  for (const Case& c : {Case{StarXpandPrinterModel::mPOP, false}, Case{StarXpandPrinterModel::smL200, false},
                        Case{StarXpandPrinterModel::sp700, true}, Case{StarXpandPrinterModel::tsp100IV, true},
                        Case{StarXpandPrinterModel::smT400i, true}, Case{StarXpandPrinterModel::unknown, true}}) {
    EXPECT_EQ(StarPrinting::isWide(StarXpandPrinter{c.model, "x", StarXpandInterface::usb}), c.wide)
        << starName(c.model).toStdString();
  }
}

TEST(StarPrinter, EveryValueNameReadsBackAndUnknownNamesDoNot) {
  // Walks the enum by number, which works only while its values are consecutive and unknown is the
  // last of them. A model added after unknown would not be tested here, and the same goes for an
  // interface added after lan in the next loop.
  for (int i = 0; i <= static_cast<int>(StarXpandPrinterModel::unknown); ++i) {
    const auto model = static_cast<StarXpandPrinterModel>(i);
    EXPECT_EQ(starModelFromName(starName(model)), model);
    EXPECT_FALSE(starLabel(model).isEmpty());
  }
  for (int i = 0; i <= static_cast<int>(StarXpandInterface::lan); ++i) {
    const auto iface = static_cast<StarXpandInterface>(i);
    EXPECT_EQ(starInterfaceFromName(starName(iface)), iface);
  }
  // A name that is not in the table gives no value at all. It does not turn into the unknown
  // model, which has a name of its own that reads back like the others.
  EXPECT_EQ(starModelFromName("TSP650II"), std::nullopt);
  EXPECT_EQ(starInterfaceFromName("wifi"), std::nullopt);
}

TEST(StarPrinter, Maps) {
  const StarXpandPrinter p{StarXpandPrinterModel::mCPrint3, QStringLiteral("00:11:62:aa"),
                           StarXpandInterface::bluetoothLE};
  EXPECT_EQ(p.toMap(), (QVariantMap{{"model", "mCPrint3"}, {"identifier", "00:11:62:aa"}, {"interface", "bluetoothLE"}}));
  EXPECT_EQ(StarXpandPrinter::fromMap(p.toMap()), p);
  // The number 12 is not converted to the text "12": a field of the wrong type is an error, just
  // as an interface name outside the enum is.
  EXPECT_THROW(StarXpandPrinter::fromMap({{"model", "mPOP"}, {"identifier", 12}, {"interface", "usb"}}),
               StarXpandError);
  EXPECT_THROW(StarXpandPrinter::fromMap({{"model", "mPOP"}, {"identifier", "x"}, {"interface", "serial"}}),
               StarXpandError);
}

// ---- the saved printer ----

TEST_F(StarTest, SavedPrinterLivesInThePreferences) {
  EXPECT_EQ(QCoro::waitFor(starPrinting.saved()), std::nullopt);

  // An empty identifier counts as no printer, the same as a missing one.
  prefs().setString(StarPrinting::kIdentifierKey, "");
  EXPECT_EQ(QCoro::waitFor(starPrinting.saved()), std::nullopt);

  // The identifier alone is enough for a saved printer. Without the other two keys the model is
  // read as unknown and the interface as bluetooth.
  prefs().setString(StarPrinting::kIdentifierKey, "BT:mPOP-1");
  EXPECT_EQ(QCoro::waitFor(starPrinting.saved()),
            (StarXpandPrinter{StarXpandPrinterModel::unknown, "BT:mPOP-1", StarXpandInterface::bluetooth}));

  // A model name that is present but not recognised is treated differently from a missing one:
  // there is no saved printer then, although the identifier is still stored.
  prefs().setString(StarPrinting::kModelKey, "tsp999");
  EXPECT_EQ(QCoro::waitFor(starPrinting.saved()), std::nullopt);

  pair(StarXpandPrinterModel::smL300, StarXpandInterface::usb);
  {
    // Read back from the file, as after a restart.
    Preferences fromDisk(data.prefsFile());
    // A second object with its own preferences can know only what is in the file, so remember must
    // have written all three values by the time its task finished.
    const StarPrinting again(fromDisk, star);
    EXPECT_EQ(QCoro::waitFor(again.saved()),
              (StarXpandPrinter{StarXpandPrinterModel::smL300, "TCP:192.168.1.60", StarXpandInterface::usb}));
    EXPECT_EQ(fromDisk.getString(StarPrinting::kModelKey), QStringLiteral("smL300"));
  }

  EXPECT_FALSE(QCoro::waitFor(test::failureOf(starPrinting.forget())));
  Preferences fromDisk(data.prefsFile());
  EXPECT_EQ(QCoro::waitFor(StarPrinting(fromDisk, star).saved()), std::nullopt);
  // Without an identifier saved() gives nothing whatever the other keys hold, so the model and
  // interface keys are checked separately. If they stayed behind, they would be picked up by an
  // identifier stored later.
  EXPECT_FALSE(fromDisk.contains(StarPrinting::kModelKey));
  EXPECT_FALSE(fromDisk.contains(StarPrinting::kInterfaceKey));
}

// ---- printing ----

TEST_F(StarTest, PrintsTheTicketDocumentOnThePairedPrinter) {
  struct Case {
    StarXpandPrinterModel model;
    int dashes;
  };
  // The length of the rule shows which width was chosen for the saved model: 32 dashes for narrow
  // paper, 48 for wide and for the unknown model.
  for (const Case& c : {Case{StarXpandPrinterModel::mPOP, 32}, Case{StarXpandPrinterModel::tsp650II, 48},
                        Case{StarXpandPrinterModel::sp700, 48}, Case{StarXpandPrinterModel::unknown, 48}}) {
    // The rounds share one fixture, so the calls of the round before have to go for the count of
    // one to hold.
    calls.clear();
    pair(c.model);
    const Receipt receipt({ReceiptLine::rule()});
    EXPECT_TRUE(QCoro::waitFor(starPrinting.printReceipt(receipt)));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, QStringLiteral("printDocument"));
    EXPECT_EQ(calls[0].args.value("printer").toMap(),
              (QVariantMap{{"model", starName(c.model)}, {"identifier", "TCP:192.168.1.60"}, {"interface", "lan"}}));
    // A missing key or a wrong type on the way down gives an empty map or list and not a crash, so
    // a badly formed document ends up as an empty list and is caught by the size check below.
    const QVariantList actions = calls[0]
                                     .args.value("document").toMap()
                                     .value("contents").toList().value(0).toMap()
                                     .value("data").toMap()
                                     .value("actions").toList();
    ASSERT_GE(actions.size(), 2);
    // Index 0 is the style of the rule line and index 1 its text.
    EXPECT_EQ(actions[1], QVariant(text(QString(c.dashes, '-') + "\n"))) << starName(c.model).toStdString();
  }
}

TEST_F(StarTest, NothingIsSentWithoutAPrinterOrForAnEmptyTicket) {
  const Receipt ticket({ReceiptLine{.text = QStringLiteral("Cola")}});
  // Nothing has been paired yet, so the answer is false although the ticket has text.
  EXPECT_FALSE(QCoro::waitFor(starPrinting.printReceipt(ticket)));
  pair(StarXpandPrinterModel::tsp100IIIW);
  // None of these lines counts as something to print: a spacer, a text made of spaces only, and a
  // row that has only its right-hand text. With a printer paired, the empty ticket alone is the
  // reason for the false.
  const Receipt blanks({ReceiptLine::spacer(2), ReceiptLine{.text = QStringLiteral("  "), .feed = 3},
                        ReceiptLine{.right = QStringLiteral("£1.00")}});
  EXPECT_FALSE(QCoro::waitFor(starPrinting.printReceipt(blanks)));
  EXPECT_TRUE(calls.empty());
}

// printReceipt answers false and lets no exception out, whichever way the channel fails. Only a
// plain true counts as printed: the text "yes" is refused, although QVariant's own toBool would
// turn it into true.
TEST_F(StarTest, EveryFailureOfTheChannelAnswersFalse) {
  pair(StarXpandPrinterModel::tsp100IIIW);
  const Receipt ticket({ReceiptLine{.text = QStringLiteral("Cola")}});
  const std::vector<MethodResult> answers{
      MethodResult::success(false),
      MethodResult::success(QStringLiteral("yes")),
      MethodResult::success(),
      MethodResult::error("PRINTER_OFFLINE", "The printer is offline"),
      MethodResult::notImplemented(),
  };
  for (const auto& answer : answers) {
    // The lambda holds a reference to the loop's answer, which is enough because each print is
    // awaited within its own round.
    onCall = [&](const QString&, const QVariantMap&) { return answer; };
    EXPECT_FALSE(QCoro::waitFor(starPrinting.printReceipt(ticket)));
  }
  // The return type has to be written out: a lambda that only throws is deduced to return void and
  // would not fit into onCall.
  onCall = [](const QString&, const QVariantMap&) -> MethodResult { throw std::runtime_error("native crash"); };
  EXPECT_FALSE(QCoro::waitFor(starPrinting.printReceipt(ticket)));
  // With no handler on the channel the call cannot be delivered at all, which must look the same
  // to the caller as a failed print.
  channels.clearHandler(kChannel);
  EXPECT_FALSE(QCoro::waitFor(starPrinting.printReceipt(ticket)));
}

TEST_F(StarTest, TestPageAndItsFailures) {
  // The printer is handed to testPrint directly and never saved, so a test page needs no pairing
  // first.
  const StarXpandPrinter printer{StarXpandPrinterModel::mCPrint3, "USB:1", StarXpandInterface::usb};
  EXPECT_TRUE(test::await(starPrinting.testPrint(printer, QStringLiteral("Till 2"))));
  ASSERT_EQ(calls.size(), 1u);
  const QVariantList actions = calls[0]
                                   .args.value("document").toMap()
                                   .value("contents").toList().value(0).toMap()
                                   .value("data").toMap()
                                   .value("actions").toList();
  // The page shows the model's label and interface name, then who sent it. Its styles leave out
  // invert, unlike those of ticket lines, and the last one changes only the alignment, so bold off
  // and magnification 1 carry on from the style before it.
  const QVariantList expected{
      style("center", true, std::nullopt, 2),
      text("Tavrin\n"),
      style("center", false, std::nullopt, 1),
      text("Receipt printer test\n"),
      text("mC-Print3 (usb)\n"),
      text("From: Till 2\n"),
      style("left", std::nullopt, std::nullopt, std::nullopt),
      text(QString(32, '-') + "\n"),
      text("If you can read this, the printer is\npaired and ready to print orders.\n"),
      feed(1),
      cut(),
  };
  EXPECT_EQ(actions, expected);

  onCall = [](const QString&, const QVariantMap&) { return MethodResult::error("BUSY", "Printer busy"); };
  // Unlike printReceipt, testPrint passes the failure on, with the channel's error code and
  // message intact. The exception is caught by hand here so that both can be looked at.
  try {
    test::await(starPrinting.testPrint(printer, QString()));
    FAIL() << "the failure must reach the screen";
  } catch (const StarXpandError& e) {
    EXPECT_EQ(e.code(), QStringLiteral("BUSY"));
    EXPECT_STREQ(e.what(), "Printer busy");
  }
  channels.clearHandler(kChannel);
  // A channel without a handler also ends in a StarXpandError, so a caller needs to catch only
  // that one type.
  EXPECT_THROW(test::await(starPrinting.testPrint(printer, QString())), StarXpandError);
}

// ---- finding ----

TEST_F(StarTest, FindAsksEveryInterfaceAndReadsThePrinters) {
  // Counted beforehand so that the checks below look at the difference and do not depend on how
  // many receivers the client already has.
  const int before = star.callbackHandlerCount();
  QString guid;
  int delivered = 0;
  // Runs in the middle of findPrinters, the only moment at which the temporary receiver can be
  // seen. The guid is kept so that its form can be checked once the find is over.
  onCall = [&](const QString&, const QVariantMap& args) {
    guid = args.value("callback").toString();
    EXPECT_EQ(star.callbackHandlerCount(), before + 1);
    // The native side reports a printer through the channel's callback while the find runs; it gets nothing back.
    const MethodResult answer = channels.deliver(
        kChannel, "callback",
        QVariantMap{{"guid", guid},
                    {"type", "printerFound"},
                    {"data", QVariantMap{{"model", "mPOP"}, {"identifier", "BT:1"}, {"interface", "bluetooth"}}}});
    EXPECT_EQ(answer.kind, MethodResult::Kind::Success);
    EXPECT_FALSE(answer.value.isValid());
    ++delivered;
    return MethodResult::success(QVariantMap{
        {"printers", QVariantList{QVariantMap{{"model", "mPOP"}, {"identifier", "BT:1"}, {"interface", "bluetooth"}},
                                  QVariantMap{{"model", "tsp100IIILAN"}, {"identifier", "TCP:10.0.0.9"},
                                              {"interface", "lan"}}}}});
  };
  const auto printers = test::await(star.findPrinters());
  ASSERT_EQ(calls.size(), 1u);
  // The caller passes neither a timeout nor interfaces, so these are the defaults of findPrinters:
  // 5000 and all four interfaces in the order of this list.
  EXPECT_EQ(calls[0].method, QStringLiteral("findPrinters"));
  EXPECT_EQ(calls[0].args.value("timeout"), QVariant(5000));
  EXPECT_EQ(calls[0].args.value("interfaces").toStringList(),
            (QStringList{"usb", "bluetooth", "bluetoothLE", "lan"}));
  // The form of a random (version 4) UUID in lower case and without braces: the third group starts
  // with 4 and the fourth with 8, 9, a or b. QUuid's default text has braces and would not match.
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")
                  .match(guid)
                  .hasMatch())
      << guid.toStdString();
  // After a find that succeeds, the receiver is gone again.
  EXPECT_EQ(star.callbackHandlerCount(), before);
  EXPECT_EQ(delivered, 1);
  // The mPOP was reported through the callback and is in the answer too, yet the result has two
  // printers and not three: the list comes from the answer, in its order.
  ASSERT_EQ(printers.size(), 2);
  EXPECT_EQ(printers[1], (StarXpandPrinter{StarXpandPrinterModel::tsp100IIILAN, "TCP:10.0.0.9", StarXpandInterface::lan}));
}

TEST_F(StarTest, FindFailuresReachTheCaller) {
  const int before = star.callbackHandlerCount();
  // A single printer with an unknown model name fails the whole find; it is not just left out of
  // the result.
  onCall = [](const QString&, const QVariantMap&) {
    return MethodResult::success(QVariantMap{
        {"printers", QVariantList{QVariantMap{{"model", "tsp9000"}, {"identifier", "x"}, {"interface", "lan"}}}}});
  };
  EXPECT_THROW(test::await(star.findPrinters()), StarXpandError);

  // An answer that is a list where a map with "printers" is expected is an error too, not an empty
  // result.
  onCall = [](const QString&, const QVariantMap&) { return MethodResult::success(QVariantList{}); };
  EXPECT_THROW(test::await(star.findPrinters()), StarXpandError);

  // A call that fails leaves its receiver registered.
  channels.clearHandler(kChannel);
  // Counted anew because the two failed finds above may have changed the number since the start of
  // the test.
  const int beforeMissing = star.callbackHandlerCount();
  EXPECT_THROW(test::await(star.findPrinters()), StarXpandError);
  EXPECT_EQ(star.callbackHandlerCount(), beforeMissing + 1);
  EXPECT_GE(star.callbackHandlerCount(), before);
}

TEST_F(StarTest, CallbacksReachOnlyTheirRegisteredReceiver) {
  // The client answers the channel's incoming calls from the moment it exists.
  const auto deliver = [this](const QString& method, const QVariantMap& args) {
    const MethodResult r = channels.deliver(kChannel, method, args);
    EXPECT_EQ(r.kind, MethodResult::Kind::Success) << method.toStdString();
    EXPECT_FALSE(r.value.isValid()) << "the program always answers with nothing";
  };

  QStringList seen;
  const QString id = star.addCallbackHandler(
      [&](const QString& type, const QVariantMap& data) { seen << type + ":" + data.value("n").toString(); });
  deliver("callback", QVariantMap{{"guid", id}, {"type", "found"}, {"data", QVariantMap{{"n", 1}}}});
  // Three deliveries that must not reach the receiver: an id that was never given out, a method
  // other than "callback" with a valid id, and, after the removal, the id that worked before. Only
  // the first delivery is left in seen, as "found:1".
  deliver("callback", QVariantMap{{"guid", "not-registered"}, {"type", "found"}, {"data", QVariantMap{}}});
  deliver("somethingElse", QVariantMap{{"guid", id}, {"type", "x"}, {"data", QVariantMap{}}});
  star.removeCallbackHandler(id);
  deliver("callback", QVariantMap{{"guid", id}, {"type", "late"}, {"data", QVariantMap{}}});
  EXPECT_EQ(seen, QStringList{"found:1"});

  // A typed receiver builds its payload from the callback.
  std::optional<StarXpandPrinter> got;
  // The first function turns the raw data into the payload and the second receives it. If the
  // first throws, as fromMap does for data without an identifier and interface, the second is not
  // called and got stays empty.
  StarXpandCallbackHandler<StarXpandPrinterPayload> typed{
      [](const QString& type, const QVariantMap& data) {
        StarXpandPrinterPayload p;
        p.type = type;
        p.data = data;
        p.printer = StarXpandPrinter::fromMap(data);
        return p;
      },
      [&](const StarXpandPrinterPayload& p) { got = p.printer; }};
  const QString typedId = star.addCallbackHandler(typed);
  // A callback whose data the builder cannot read is dropped, and the channel still answers nothing.
  deliver("callback", QVariantMap{{"guid", typedId}, {"type", "printer"}, {"data", QVariantMap{{"model", "x"}}}});
  EXPECT_FALSE(got);
  deliver("callback", QVariantMap{{"guid", typedId},
                                  {"type", "printer"},
                                  {"data", QVariantMap{{"model", "smT300"}, {"identifier", "BT:9"},
                                                       {"interface", "bluetooth"}}}});
  // The receiver writes to a local variable of this test, so it is taken off the client before
  // that variable goes.
  star.removeCallbackHandler(typedId);
  EXPECT_EQ(got, (StarXpandPrinter{StarXpandPrinterModel::smT300, "BT:9", StarXpandInterface::bluetooth}));
}

// The channels outlive the client here, which the inner block makes happen. A handler left behind
// would call into a destroyed client, so the same delivery must find no handler once the block has
// ended.
TEST(StarClient, TakesItsIncomingHandlerAwayWhenItGoes) {
  NativeChannels channels;
  const QString channel = QString::fromLatin1(StarXpand::kChannel);
  {
    StarXpand star(channels);
    // Even a callback without a guid or type is answered with success while the client exists.
    EXPECT_EQ(channels.deliver(channel, "callback", QVariantMap{}).kind, MethodResult::Kind::Success);
  }
  EXPECT_EQ(channels.deliver(channel, "callback", QVariantMap{}).kind, MethodResult::Kind::MissingHandler);
}

}  // namespace
