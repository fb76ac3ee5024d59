#pragma once
// What every view of the manager console shares: the session it asks (`session`, the process's
// `ManagerSession`), the load with its error and the short notices at the bottom of the screen.
//
// A view loads when the screen that made it is complete, again on "Try again" and on a pull; a load that is still
// running when another is asked for is followed by one more. Nothing is cleared when a load starts, so the screen
// keeps what it showed until the answer comes. The view is the screen's: when the screen goes, so does the view,
// and every answer that arrives after that changes nothing.

#include "core/domain/format.h"
#include "core/domain/json.h"
#include "core/platform/task_scope.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <functional>
#include <qcoro/qcorotask.h>

namespace tavrin {

class ManagerSession;

class ManagerView : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ANONYMOUS
  Q_PROPERTY(QObject* session READ sessionObject WRITE setSessionObject NOTIFY sessionChanged)
  // The text of the last failed load; empty after a success.
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // A load has succeeded at least once.
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  // The shop's currency, in which prices are shown and typed (the fallback until the screen sets it).
  Q_PROPERTY(QString currency READ currency WRITE setCurrency NOTIFY currencyChanged)
  Q_PROPERTY(QString currencySymbol READ currencySymbol NOTIFY currencyChanged)

 public:
  explicit ManagerView(QObject* parent = nullptr);
  ~ManagerView() override;

  QObject* sessionObject() const;
  void setSessionObject(QObject* session);
  void setSession(ManagerSession* session);
  ManagerSession* session() const { return session_; }
  // The session to ask; throws a failure for the screen when there is none.
  ManagerSession& api() const;
  // A write through the session (`ManagerSession::send`); fails the same way when there is none.
  QCoro::Task<> sendToApi(QString method, QString path, Json body);

  const QString& currency() const { return currency_; }
  void setCurrency(const QString& code);
  QString currencySymbol() const;

  const QString& error() const { return error_; }
  bool ready() const { return ready_; }
  bool loading() const { return loading_; }

  // Loads now (or once more after the load that runs).
  Q_INVOKABLE void load();

  void classBegin() override {}
  void componentComplete() override;

 Q_SIGNALS:
  void sessionChanged();
  void currencyChanged();
  void changed();
  // A short message for the bottom of the screen; `bad` ones are red.
  void notice(const QString& text, bool bad);
  // A load finished (well or not).
  void loaded();

 protected:
  // Fetches and applies the view's data; throws what the screen shows. Runs only while a session is set.
  virtual QCoro::Task<> fetch() = 0;
  // Shows a failure of a change as a red notice.
  void failed(std::exception_ptr error);
  void say(const QString& text) { Q_EMIT notice(text, false); }
  // Loads, then shows `text` (when not empty) once that load has finished.
  void loadThenSay(const QString& text);

 private:
  QCoro::Task<> run();

  QPointer<ManagerSession> session_;
  QString currency_ = format::kFallbackCurrency;
  QString error_;
  bool ready_ = false;
  bool loading_ = false;
  bool again_ = false;
  bool complete_ = false;
  QString afterLoad_;

 protected:
  // What its tasks (and those of the classes made on it) wait through; the last member, so that it closes first.
  TaskScope scope_;
};

// A view over one list of the manager API: the records as they come, and the rows the screen shows of them, both
// made on a worker when the answer is large.
class ManagerListView : public ManagerView {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

 public:
  using ManagerView::ManagerView;
  const QVariantList& rows() const { return rows_; }
  const QList<Json>& records() const { return records_; }

 protected:
  using RowOf = std::function<QVariantMap(const Json&)>;
  // Reads the list at `path` (throws for anything but a list) into records and rows.
  QCoro::Task<> fetchList(QString path, RowOf rowOf, QString unreadable);
  // Sends a write. A failure is a red notice; a success loads the list again, with `done` shown (when not empty)
  // before the reload or, with `afterReload`, once it has finished.
  QCoro::Task<> write(QString method, QString path, Json body, QString done, bool afterReload);
  bool has(int index) const { return index >= 0 && index < records_.size(); }

 private:
  QList<Json> records_;
  QVariantList rows_;
};

}  // namespace tavrin
