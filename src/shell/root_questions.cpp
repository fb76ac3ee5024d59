#include "shell/root_questions.h"

#include <QCoroSignal>
#include <QPointer>

namespace tavrin {

QCoro::Task<bool> RootQuestions::ask(QString title, QString text, QString no, QString yes) {
  // A question still open is answered "no" by the newer one.
  if (asking_) Q_EMIT answered(current_, false);
  const quint64 id = ++current_;
  asking_ = true;
  title_ = std::move(title);
  text_ = std::move(text);
  no_ = std::move(no);
  yes_ = std::move(yes);
  Q_EMIT changed();
  QPointer<RootQuestions> self(this);
  for (;;) {
    const auto [question, answer] = co_await qCoro(this, &RootQuestions::answered);
    if (question == id) co_return answer;
    if (!self) co_return false;
  }
}

void RootQuestions::answer(bool yes) {
  if (!asking_) return;
  asking_ = false;
  Q_EMIT changed();
  Q_EMIT answered(current_, yes);
}

}  // namespace tavrin
