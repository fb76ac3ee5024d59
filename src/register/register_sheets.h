#pragma once
// The states of two sheets the register opens:
//  - `AllergySheetState`: the one allergy sheet, for a counter ticket, a person or a whole table, or one line: its
//    title and the fourteen allergens in their fixed order, each chosen or not; a tap changes the set at once;
//  - `WhichTableState`: "Which table?", the choice of a table for an eat-in counter ticket: the tables defined
//    (filtered by room when there are two rooms or more), the open tabs of tables that are not defined, and a
//    number field when no table is defined; a defined table without a tab is opened on the spot. It follows the
//    table store while it is open.

#include "core/platform/task_scope.h"
#include "tables/domain/table_tab.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tavrin {

class Clock;
class DevLog;
class RegisterTables;

class AllergySheetState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  // {name, icon, selected}, in the fixed order.
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)

 public:
  using Selected = std::function<bool(const QString&)>;
  using Toggle = std::function<void(const QString&)>;

  AllergySheetState(QString title, Selected selected, Toggle toggle, QObject* parent = nullptr);

  QString title() const { return title_; }
  QVariantList chips() const;
  Q_INVOKABLE void toggle(const QString& name);

 Q_SIGNALS:
  void changed();

 private:
  QString title_;
  Selected selected_;
  Toggle toggle_;
};

class WhichTableState : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList rooms READ rooms NOTIFY changed)
  Q_PROPERTY(QString room READ room WRITE setRoom NOTIFY changed)
  Q_PROPERTY(bool hasDefinitions READ hasDefinitions NOTIFY changed)
  Q_PROPERTY(bool hasOpenTabs READ hasOpenTabs NOTIFY changed)
  // {key, number, name, tabId (or ""), due (money text or ""), age ("12 min" or ""), paid, stray}
  Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  WhichTableState(RegisterTables& tables, const Clock& clock, DevLog& log, QObject* parent = nullptr);

  QStringList rooms() const;
  QString room() const { return room_; }
  void setRoom(const QString& room);
  bool hasDefinitions() const;
  bool hasOpenTabs() const;
  QVariantList tiles() const;
  bool busy() const { return busy_; }
  const std::optional<TableTab>& chosen() const { return chosen_; }

  // A defined table: its first open tab, or a tab opened for it.
  Q_INVOKABLE void openDefined(const QString& number);
  // The open tab of a table that is not defined.
  Q_INVOKABLE void openTab(const QString& tabId);
  // The number typed in the field, opened as a new table.
  Q_INVOKABLE void newTable(const QString& text);

  QCoro::Task<> openDefinedNow(QString number);
  QCoro::Task<> newTableNow(QString text);

 Q_SIGNALS:
  void changed();
  // A tab was chosen: the sheet closes.
  void answered();
  // A table could not be opened; the sheet stays.
  void refused(const QString& text);

 private:
  QList<TableTab> openTabs() const;
  QCoro::Task<> open(QString number);
  void choose(TableTab tab);

  RegisterTables& tables_;
  const Clock& clock_;
  QPointer<DevLog> log_;
  QString room_;
  bool busy_ = false;
  std::optional<TableTab> chosen_;
  TaskScope scope_;
};

// The state of a sheet outlives the answer a little: its sheet is let go on the next turn of the event loop, and
// the state with it, so the sheet never reads a state that has gone.
struct DeleteLater {
  void operator()(QObject* object) const {
    if (object) object->deleteLater();
  }
};
template <typename T>
using SheetState = std::unique_ptr<T, DeleteLater>;

// A failure's text for the screen: without its first "Exception: ".
QString screenText(const QString& failure);

}  // namespace tavrin
