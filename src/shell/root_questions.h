#pragma once
// A question that the root of the view tree asks, above whatever page is shown: it stays answerable while the
// role gate swaps the page under it (a new pairing replaces the set-up page with the role app at once).
//
// `ask` completes with the answer: true for the "yes" button, false for the "no" button, for a dismissal and for a
// question replaced by a newer one. The root's question host shows `title`, `text` and the two buttons while
// `asking`.

#include "core/platform/task_scope.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

namespace tavrin {

class RootQuestions : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool asking READ asking NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(QString noText READ noText NOTIFY changed)
  Q_PROPERTY(QString yesText READ yesText NOTIFY changed)

 public:
  using QObject::QObject;

  QCoro::Task<bool> ask(QString title, QString text, QString no, QString yes);

  // The host's buttons.
  Q_INVOKABLE void answer(bool yes);

  bool asking() const { return asking_; }
  const QString& title() const { return title_; }
  const QString& text() const { return text_; }
  const QString& noText() const { return no_; }
  const QString& yesText() const { return yes_; }

 Q_SIGNALS:
  void changed();
  void answered(quint64 question, bool yes);

 private:
  // The answer to question `id`, through the scope.
  QCoro::Task<bool> answerTo(quint64 id);

  bool asking_ = false;
  quint64 current_ = 0;
  QString title_, text_, no_, yes_;
  TaskScope scope_;
};

}  // namespace tavrin
