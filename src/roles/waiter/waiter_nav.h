#pragma once
// Which of the waiter app's four screens is on view: 0 the floor plan, 1 the waiter's orders, 2 the sales screen,
// 3 the home tiles (where it starts). `page` is the same number under the name the sales screen reads.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace tavrin {

class WaiterNav : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the waiter app")
  Q_PROPERTY(int index READ index NOTIFY indexChanged)
  Q_PROPERTY(int page READ index NOTIFY indexChanged)

 public:
  static constexpr int kTables = 0;
  static constexpr int kOrders = 1;
  static constexpr int kSales = 2;
  static constexpr int kHome = 3;

  explicit WaiterNav(int index = kHome, QObject* parent = nullptr) : QObject(parent), index_(index) {}
  int index() const { return index_; }
  // Shows screen `index`; its watchers hear of it only when it differs from the one shown.
  Q_INVOKABLE void go(int index) {
    if (index == index_) return;
    index_ = index;
    Q_EMIT indexChanged();
  }
  Q_INVOKABLE void goHome() { go(kHome); }

 Q_SIGNALS:
  void indexChanged();

 private:
  int index_;
};

}  // namespace tavrin
