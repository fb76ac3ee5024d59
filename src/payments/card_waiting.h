#pragma once
// What a dialog shows while the card machine works on a sale or a refund: its title, what the machine says now,
// and "Cancel" (once pressed it reads "Cancelling…" and is disabled). The flow ends it with `finish`, which closes
// a dialog that cannot be dismissed; a cancel after that is ignored.

#include <QObject>
#include <QString>

namespace tavrin::payments {

class CardWaiting : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(bool cancelling READ cancelling NOTIFY changed)
  Q_PROPERTY(bool finished READ finished NOTIFY changed)

 public:
  explicit CardWaiting(QString title, QObject* parent = nullptr)
      : QObject(parent), title_(std::move(title)), status_(QStringLiteral("Sending to the card machine…")) {}
  QString title() const { return title_; }
  QString status() const { return status_; }
  bool cancelling() const { return cancel_; }
  bool finished() const { return finished_; }
  void setStatus(const QString& text) {
    status_ = text;
    Q_EMIT changed();
  }
  Q_INVOKABLE void cancel() {
    if (cancel_ || finished_) return;
    cancel_ = true;
    Q_EMIT changed();
  }
  void finish() {
    if (finished_) return;
    finished_ = true;
    Q_EMIT changed();
  }

 Q_SIGNALS:
  void changed();

 private:
  QString title_;
  QString status_;
  bool cancel_ = false;
  bool finished_ = false;
};

}  // namespace tavrin::payments
