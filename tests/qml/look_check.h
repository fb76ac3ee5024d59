#pragma once
// The look check: what a user sees and touches in a window, measured as the touch look asks. Every control
// (button, field, mouse area, tap handler, anything that takes the focus by tab) is at least 48 px in its smaller
// dimension, every button's label at least 16 px, and every text keeps 4.5:1 against the colour actually drawn
// behind it (read from a picture of the window), where it is in sight: a text under an opaque card painted over it
// (a notice over the screen) is measured on the part the card leaves. While a dialog or sheet dims the screen, only it
// is checked, and it must lie wholly in the window. Nothing laid over the page (a dialog, sheet or notice that
// does not dim it, or an item marked `laidOver: true`) covers a control it leaves reachable: hiding its middle, or
// leaving less of it than a touch target, is a fault. A key's label (a text inside a button) and a text marked
// `whole: true` (an order number, a price) are never cut short.
// Each check also writes the picture of the window to the screenshot folder.
//
// QML tests: `compare(Look.faults(anyItemOfTheWindow, "pin-sheet"), [])` once the screen shows what to check;
// a fault names the item (object name, or type and text) and what is wrong with it.

#include <QObject>
#include <QString>
#include <QStringList>

class QQuickItem;

namespace tavrin::test {

class LookCheck : public QObject {
  Q_OBJECT

 public:
  static constexpr double kMinTouch = 48;
  static constexpr double kMinActionText = 16;

  explicit LookCheck(QString screenshotFolder, QObject* parent = nullptr)
      : QObject(parent), folder_(std::move(screenshotFolder)) {}

  // The faults in `item`'s window as it is now; `name` names the picture ("<name>.png"). An item without a
  // window, or a picture that cannot be taken or written, is a fault too.
  Q_INVOKABLE QStringList faults(QQuickItem* item, const QString& name) const;

 private:
  QString folder_;
};

}  // namespace tavrin::test
