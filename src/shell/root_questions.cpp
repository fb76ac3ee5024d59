#include "shell/root_questions.h"

#include "core/platform/tasks.h"

#include <QCoroSignal>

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
  // The asker is owed an answer: a root gone meanwhile (a handler of the answer may let it go) answers "no".
  const Kept<bool> answer = co_await keepingFailure(answerTo(id));
  co_return answer.value.value_or(false);
}

QCoro::Task<bool> RootQuestions::answerTo(quint64 id) {
  for (;;) {
    const auto [question, answer] = co_await scope_(qCoro(this, &RootQuestions::answered));
    if (question == id) co_return answer;
  }
}

void RootQuestions::answer(bool yes) {
  if (!asking_) return;
  asking_ = false;
  Q_EMIT changed();
  Q_EMIT answered(current_, yes);
}

}  // namespace tavrin
