#pragma once
// What the waiter's flows hold back until the test lets them go: a PIN sheet's answer.

#include <QObject>

namespace tavrin::test {

class PinAnswer : public QObject {
  Q_OBJECT
 public:
  int asked = 0;
  void give(bool ok) { Q_EMIT given(ok); }
 Q_SIGNALS:
  void given(bool ok);
};

}  // namespace tavrin::test
