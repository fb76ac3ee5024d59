#pragma once
// The refund questions answered from a script, as staff would: each kind of question takes its next answer from
// its own queue (or its standing answer when the queue is empty), and every question asked is recorded with its
// texts. The progress dialog is watched: its status lines are recorded, and "Cancel" can be pressed on it.
// `shown` says whether the screen that asked is still shown. Header only.

#include "roles/terminal/refunds/refund_asks.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

namespace tavrin::test {

class ScriptedRefundAsks : public refunds::RefundAsks {
 public:
  bool screen = true;
  std::deque<bool> confirms;
  bool confirmStanding = true;
  std::deque<bool> managers;
  bool managerStanding = true;
  std::deque<QString> failures;
  QString failureStanding = QStringLiteral("close");
  std::deque<std::optional<bool>> signatures;
  std::deque<std::optional<refunds::ReaderRefundAnswer>> readers;
  // Pressed as soon as the progress shows ("Cancel" twice: the second press does nothing).
  int cancelPresses = 0;
  // Called when the progress shows.
  std::function<void(refunds::RefundProgress*)> onProgress;

  QStringList asked;      // "confirm: <title>", "manager: <reason>", "failure: <title>", "signature", "reader: <title>"
  QStringList confirmTexts;
  QStringList notices;    // "red: <text>" or "green: <text>"
  QStringList statusLines;
  QList<refunds::RefundFailure> failuresShown;
  QList<refunds::ReaderRefundQuestion> readerQuestions;
  QList<QPointer<refunds::RefundProgress>> progresses;

  bool shown() const override { return screen; }
  QCoro::Task<bool> confirm(QString title, QString text, QString no, QString yes, bool danger) override {
    asked << QStringLiteral("confirm: ") + title;
    confirmTexts << text + QStringLiteral(" [") + no + QStringLiteral(" | ") + yes +
                        (danger ? QStringLiteral(" (red)]") : QStringLiteral("]"));
    co_return take(confirms, confirmStanding);
  }
  QCoro::Task<bool> askManager(QString reason) override {
    asked << QStringLiteral("manager: ") + reason;
    co_return take(managers, managerStanding);
  }
  void notice(QString text, bool failure) override {
    notices << (failure ? QStringLiteral("red: ") : QStringLiteral("green: ")) + text;
  }
  void showProgress(refunds::RefundProgress* progress) override {
    asked << QStringLiteral("progress: ") + progress->title();
    progresses << progress;
    statusLines << progress->status();
    QObject::connect(progress, &refunds::RefundProgress::changed, progress, [this, progress] {
      if (statusLines.isEmpty() || statusLines.back() != progress->status()) statusLines << progress->status();
    });
    for (int i = 0; i < cancelPresses; ++i) progress->cancel();
    if (onProgress) onProgress(progress);
  }
  QCoro::Task<std::optional<bool>> signature() override {
    asked << QStringLiteral("signature");
    std::optional<bool> answer = signatures.empty() ? std::optional<bool>(true) : signatures.front();
    if (!signatures.empty()) signatures.pop_front();
    co_return answer;
  }
  QCoro::Task<QString> failure(refunds::RefundFailure f) override {
    asked << QStringLiteral("failure: ") + f.title;
    failuresShown << f;
    co_return take(failures, failureStanding);
  }
  QCoro::Task<std::optional<refunds::ReaderRefundAnswer>> readerRefund(refunds::ReaderRefundQuestion q) override {
    asked << QStringLiteral("reader: ") + q.title;
    readerQuestions << q;
    if (readers.empty()) co_return std::nullopt;
    std::optional<refunds::ReaderRefundAnswer> answer = readers.front();
    readers.pop_front();
    co_return answer;
  }

 private:
  template <typename T>
  static T take(std::deque<T>& queue, const T& standing) {
    if (queue.empty()) return standing;
    T v = queue.front();
    queue.pop_front();
    return v;
  }
};

}  // namespace tavrin::test
