/*
 * Carries the checkout screen's contents to QML as plain gadgets, with small row, card and button
 * types nested in one `CheckoutView`. Data flows one way: `CheckoutState::view` fills a fresh
 * value from the state, and QML reads it through the properties. The properties have no change
 * signals, so a change reaches the screen as a new `CheckoutView`, not as an edit to an old one.
 * Money arrives as finished text, apart from a chip's `amount`, which leaves the screen no sums to
 * do. The defaulted comparisons reach through the nested lists, so two views can be compared
 * whole.
 */
#pragma once
// What the checkout screen shows, as typed values (QML value types of Tavrin.Checkout): the bill panel, the total,
// service and extras cards, the pad's box and received strip, the split bodies, "This share" and the bottom bars,
// all in one `CheckoutView` made once per change (`CheckoutState::view`).

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace tavrin::checkout {

// A label and its amount: a row of the bill panel, of money taken, of "This share".
struct ViewRow {
  // `Q_GADGET` leaves the access private, so the `public:` further down is required: without it
  // the members could not be reached and `ViewRow{label, value, bold}` would not compile. The same
  // holds for the other types here.
  Q_GADGET
  QML_VALUE_TYPE(checkoutRow)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString value MEMBER value)
  Q_PROPERTY(bool bold MEMBER bold)

 public:
  // Member order matters in these row types, because `view()` fills them with positional braces.
  // Swapping two strings would still compile and put the texts in the wrong places.
  QString label;
  QString value;
  bool bold = false;
  bool operator==(const ViewRow&) const = default;
};

// A tab of the split modes.
struct ViewModeTab {
  Q_GADGET
  QML_VALUE_TYPE(checkoutModeTab)
  Q_PROPERTY(QString key MEMBER key)  // "whole", "seat", "equal", "item", "custom"
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(bool offered MEMBER offered)
  Q_PROPERTY(bool current MEMBER current)

 public:
  // Compared with the state's mode to set `current`, so the spelling must match the mode strings
  // exactly.
  QString key;
  QString label;
  // False only for a "seat" tab the bill doesn't offer; the tab is still in the list, so the
  // screen has to look at this.
  bool offered = false;
  bool current = false;
  bool operator==(const ViewModeTab&) const = default;
};

// A line of the bill panel.
struct ViewBillLine {
  Q_GADGET
  QML_VALUE_TYPE(checkoutBillLine)
  Q_PROPERTY(int qty MEMBER qty)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QStringList options MEMBER options)
  Q_PROPERTY(QString amount MEMBER amount)

 public:
  int qty = 0;
  QString name;
  // Already filtered: no blank texts and none that begin with the kitchen-note mark.
  QStringList options;
  QString amount;
  bool operator==(const ViewBillLine&) const = default;
};

// Money received so far, on the pad's strip: `here` when taken in this checkout.
struct ViewReceived {
  Q_GADGET
  QML_VALUE_TYPE(checkoutReceived)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString amount MEMBER amount)
  Q_PROPERTY(bool here MEMBER here)

 public:
  QString label;
  QString amount;
  // False for payments made before this checkout was opened, true for its own shares and legs.
  bool here = false;
  bool operator==(const ViewReceived&) const = default;
};

// The pad's service button.
struct ViewServiceButton {
  Q_GADGET
  QML_VALUE_TYPE(checkoutServiceButton)
  Q_PROPERTY(bool shown MEMBER shown)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(bool filled MEMBER filled)
  Q_PROPERTY(bool struck MEMBER struck)

 public:
  // When false, the other members keep their defaults and the label is empty.
  bool shown = false;
  QString label;
  // True while service is charged to whoever the button speaks for, the whole bill or one person.
  bool filled = false;
  // Set only when the button speaks for the whole bill and service is off. For a single person it
  // stays false, and the label says so instead.
  bool struck = false;
  bool operator==(const ViewServiceButton&) const = default;
};

// The pad's box: what is due, or the change.
struct ViewBox {
  Q_GADGET
  QML_VALUE_TYPE(checkoutBox)
  Q_PROPERTY(bool change MEMBER change)
  Q_PROPERTY(QString label MEMBER label)
  Q_PROPERTY(QString text MEMBER text)

 public:
  bool change = false;
  // "CHANGE" takes precedence over the tip note; empty when there is neither.
  QString label;
  QString text;
  bool operator==(const ViewBox&) const = default;
};

// A guest of the equal split.
struct ViewGuest {
  Q_GADGET
  QML_VALUE_TYPE(checkoutGuest)
  Q_PROPERTY(int key MEMBER key)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString subtitle MEMBER subtitle)
  Q_PROPERTY(bool paid MEMBER paid)
  Q_PROPERTY(QString take MEMBER take)
  Q_PROPERTY(bool picked MEMBER picked)

 public:
  // Counted from 0, one less than the number in the title: key 0 is "Person 1".
  int key = 0;
  QString title;
  // The recorded amount if the share has one, otherwise the share due now, followed by a mark if
  // service is waived for this guest.
  QString subtitle;
  bool paid = false;
  QString take;
  // Never true for a paid guest or outside the equal split.
  bool picked = false;
  bool operator==(const ViewGuest&) const = default;
};

// A person of the split by person.
struct ViewSeat {
  Q_GADGET
  QML_VALUE_TYPE(checkoutSeat)
  Q_PROPERTY(int key MEMBER key)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString lines MEMBER lines)
  Q_PROPERTY(bool paid MEMBER paid)
  Q_PROPERTY(QString take MEMBER take)
  Q_PROPERTY(bool noService MEMBER noService)
  Q_PROPERTY(bool picked MEMBER picked)

 public:
  // The seat number itself, the same as in the title, unlike the key of `ViewGuest`.
  int key = 0;
  QString title;
  // The person's own lines in one text, such as "2× Soup, 1× Tea"; empty if nothing was ordered
  // for them alone.
  QString lines;
  bool paid = false;
  QString take;
  // Reported only while the person is unpaid; a paid seat shows false even if its service was
  // waived.
  bool noService = false;
  bool picked = false;
  bool operator==(const ViewSeat&) const = default;
};

// A plate of the split by item.
struct ViewPlate {
  Q_GADGET
  QML_VALUE_TYPE(checkoutPlate)
  Q_PROPERTY(int key MEMBER key)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString subtitle MEMBER subtitle)
  Q_PROPERTY(QString amount MEMBER amount)
  Q_PROPERTY(bool paid MEMBER paid)
  Q_PROPERTY(bool ticked MEMBER ticked)

 public:
  int key = 0;
  QString title;
  QString subtitle;
  // Has the bill's factor applied, whereas `ViewShareLine::amount` is the plate's figure before
  // it. The two can differ for the same plate.
  QString amount;
  bool paid = false;
  // Also true for a paid plate, so read `paid` first to tell a settled plate from one being
  // chosen.
  bool ticked = false;
  bool operator==(const ViewPlate&) const = default;
};

// A plate of "This share".
struct ViewShareLine {
  Q_GADGET
  QML_VALUE_TYPE(checkoutShareLine)
  Q_PROPERTY(QString name MEMBER name)
  Q_PROPERTY(QString chosen MEMBER chosen)
  Q_PROPERTY(QString off MEMBER off)
  Q_PROPERTY(QString amount MEMBER amount)

 public:
  QString name;
  QString chosen;
  // The discount's reason and this plate's part of it; empty when that part is under half a penny.
  QString off;
  QString amount;
  bool operator==(const ViewShareLine&) const = default;
};

// "This share" of the split by item.
struct ViewShare {
  Q_GADGET
  QML_VALUE_TYPE(checkoutShare)
  Q_PROPERTY(QString count MEMBER count)
  Q_PROPERTY(QList<tavrin::checkout::ViewShareLine> lines MEMBER lines)
  Q_PROPERTY(bool serviceShown MEMBER serviceShown)
  Q_PROPERTY(QString serviceLabel MEMBER serviceLabel)
  Q_PROPERTY(QString serviceAmount MEMBER serviceAmount)
  Q_PROPERTY(QString serviceButton MEMBER serviceButton)
  Q_PROPERTY(bool serviceOn MEMBER serviceOn)
  Q_PROPERTY(bool serviceEnabled MEMBER serviceEnabled)
  Q_PROPERTY(QString already MEMBER already)
  Q_PROPERTY(QString toTake MEMBER toTake)
  Q_PROPERTY(QList<tavrin::checkout::ViewRow> rows MEMBER rows)

 public:
  QString count;
  QList<ViewShareLine> lines;
  // Depends on the rate alone, while `serviceEnabled` needs an eat-in order. A takeaway with a
  // rate set therefore shows the row with its button disabled.
  bool serviceShown = false;
  QString serviceLabel;
  QString serviceAmount;
  QString serviceButton;
  bool serviceOn = false;
  bool serviceEnabled = false;
  // Empty when there is nothing to deduct, so the text itself tells whether the row is needed.
  QString already;
  QString toTake;
  // The food row, then a discount row if there is one. Service, the deduction and the amount to
  // take have members of their own.
  QList<ViewRow> rows;
  bool operator==(const ViewShare&) const = default;
};

// A custom amount's chip.
struct ViewChip {
  Q_GADGET
  QML_VALUE_TYPE(checkoutChip)
  Q_PROPERTY(double amount MEMBER amount)
  Q_PROPERTY(QString label MEMBER label)

 public:
  // The number is kept beside its text so that the amount never has to be read back out of a
  // formatted label.
  double amount = 0;
  QString label;
  bool operator==(const ViewChip&) const = default;
};

// A line with extras to price by hand.
struct ViewExtra {
  Q_GADGET
  QML_VALUE_TYPE(checkoutExtra)
  Q_PROPERTY(int line MEMBER line)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QStringList notes MEMBER notes)
  Q_PROPERTY(QString value MEMBER value)

 public:
  // Index into the bill's lines. Lines without notes are skipped, so it can be larger than the
  // row's position in `extras`.
  int line = 0;
  QString title;
  QStringList notes;
  QString value;
  bool operator==(const ViewExtra&) const = default;
};

// Everything the checkout screen shows, worked out once per change.
struct CheckoutView {
  Q_GADGET
  QML_VALUE_TYPE(checkoutView)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString titleText MEMBER titleText)
  Q_PROPERTY(QString orderLabel MEMBER orderLabel)
  Q_PROPERTY(bool eatIn MEMBER eatIn)
  Q_PROPERTY(QString venue MEMBER venue)
  Q_PROPERTY(QString mode MEMBER mode)
  Q_PROPERTY(int people MEMBER people)
  Q_PROPERTY(bool peopleIsChip MEMBER peopleIsChip)
  Q_PROPERTY(bool finished MEMBER finished)
  Q_PROPERTY(QList<tavrin::checkout::ViewModeTab> modes MEMBER modes)
  Q_PROPERTY(QList<tavrin::checkout::ViewBillLine> lines MEMBER lines)  // the bill panel
  Q_PROPERTY(QList<tavrin::checkout::ViewRow> panelRows MEMBER panelRows)
  Q_PROPERTY(QList<tavrin::checkout::ViewRow> taken MEMBER taken)
  Q_PROPERTY(QList<tavrin::checkout::ViewReceived> received MEMBER received)
  Q_PROPERTY(QString cashier MEMBER cashier)
  Q_PROPERTY(QString date MEMBER date)
  Q_PROPERTY(bool printing MEMBER printing)
  Q_PROPERTY(QString subtotalLabel MEMBER subtotalLabel)  // the total card
  Q_PROPERTY(QString subtotal MEMBER subtotal)
  Q_PROPERTY(bool discountOn MEMBER discountOn)
  Q_PROPERTY(QString discountLabel MEMBER discountLabel)
  Q_PROPERTY(QString discountText MEMBER discountText)
  Q_PROPERTY(QString discountButton MEMBER discountButton)
  Q_PROPERTY(bool extrasOn MEMBER extrasOn)
  Q_PROPERTY(QString extrasText MEMBER extrasText)
  Q_PROPERTY(bool serviceApplies MEMBER serviceApplies)
  Q_PROPERTY(QString serviceLabel MEMBER serviceLabel)
  Q_PROPERTY(QString serviceText MEMBER serviceText)
  Q_PROPERTY(bool paidSoFar MEMBER paidSoFar)
  Q_PROPERTY(QString grandText MEMBER grandText)
  Q_PROPERTY(QString paidText MEMBER paidText)
  Q_PROPERTY(QString remainingText MEMBER remainingText)
  Q_PROPERTY(double serviceRate MEMBER serviceRate)  // the service card
  Q_PROPERTY(bool serviceOn MEMBER serviceOn)
  Q_PROPERTY(QString serviceCardTitle MEMBER serviceCardTitle)
  Q_PROPERTY(QString serviceCardSubtitle MEMBER serviceCardSubtitle)
  Q_PROPERTY(tavrin::checkout::ViewServiceButton serviceButton MEMBER serviceButton)  // the pad
  Q_PROPERTY(tavrin::checkout::ViewBox box MEMBER box)
  Q_PROPERTY(QString padText MEMBER padText)
  Q_PROPERTY(bool padEmpty MEMBER padEmpty)
  Q_PROPERTY(bool tipOn MEMBER tipOn)
  Q_PROPERTY(QString chargeText MEMBER chargeText)  // the bottom bars
  Q_PROPERTY(bool keepOpenShown MEMBER keepOpenShown)
  Q_PROPERTY(QString keepOpenText MEMBER keepOpenText)
  Q_PROPERTY(QList<tavrin::checkout::ViewGuest> guests MEMBER guests)  // the splits
  Q_PROPERTY(QList<tavrin::checkout::ViewSeat> seats MEMBER seats)
  Q_PROPERTY(QString seatEmptyText MEMBER seatEmptyText)
  Q_PROPERTY(QString sharedNote MEMBER sharedNote)
  Q_PROPERTY(QList<tavrin::checkout::ViewPlate> plates MEMBER plates)
  Q_PROPERTY(QString remainingBar MEMBER remainingBar)
  Q_PROPERTY(QString tickedText MEMBER tickedText)
  Q_PROPERTY(tavrin::checkout::ViewShare share MEMBER share)
  Q_PROPERTY(QList<tavrin::checkout::ViewChip> customChips MEMBER customChips)  // custom amounts
  Q_PROPERTY(QString customText MEMBER customText)
  Q_PROPERTY(QList<tavrin::checkout::ViewExtra> extras MEMBER extras)  // extras to price
  Q_PROPERTY(QString tableText MEMBER tableText)

 public:
  QString title;
  QString titleText;
  QString orderLabel;
  bool eatIn = false;
  QString venue;
  QString mode;
  int people = 0;
  // True up to 8 people; a larger party has no chip of its own.
  bool peopleIsChip = false;
  bool finished = false;
  QList<ViewModeTab> modes;
  QList<ViewBillLine> lines;
  QList<ViewRow> panelRows;
  // Ends with a bold "Still owed :" row whenever it has rows. `received` holds the same payments
  // without that row.
  QList<ViewRow> taken;
  QList<ViewReceived> received;
  QString cashier;
  QString date;
  bool printing = false;
  QString subtotalLabel;
  QString subtotal;
  bool discountOn = false;
  QString discountLabel;
  QString discountText;
  QString discountButton;
  bool extrasOn = false;
  QString extrasText;
  // Whether the bill charges service, as opposed to `serviceOn`, which is the position of the
  // switch.
  bool serviceApplies = false;
  QString serviceLabel;
  QString serviceText;
  bool paidSoFar = false;
  QString grandText;
  QString paidText;
  QString remainingText;
  double serviceRate = 0;
  bool serviceOn = false;
  QString serviceCardTitle;
  QString serviceCardSubtitle;
  ViewServiceButton serviceButton;
  ViewBox box;
  QString padText;
  // Tells an untouched pad from a typed "0.00", since `padText` reads the same for both.
  bool padEmpty = false;
  bool tipOn = false;
  QString chargeText;
  bool keepOpenShown = false;
  QString keepOpenText;
  QList<ViewGuest> guests;
  QList<ViewSeat> seats;
  // Filled in every time, even when there are people to list, so the screen must check `seats`
  // before showing it.
  QString seatEmptyText;
  QString sharedNote;
  QList<ViewPlate> plates;
  QString remainingBar;
  // Empty when no plate is ticked.
  QString tickedText;
  ViewShare share;
  QList<ViewChip> customChips;
  QString customText;
  QList<ViewExtra> extras;
  QString tableText;
  // Compares every member, so a new member is covered without extra code. Doubles are compared
  // exactly.
  bool operator==(const CheckoutView&) const = default;
};

}  // namespace tavrin::checkout
