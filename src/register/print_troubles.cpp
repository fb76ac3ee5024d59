/*
 * Keeps a list of papers that failed to print, newest at the back, and merges it with the print
 * alert held by the register tables. A failure enters through add(), and text() and count() read
 * both sources. printAgain() starts retryAll(), which takes the list away, tries each paper in
 * turn and puts back those that failed again. The printing_ flag keeps a second run and dismiss()
 * out while one is under way.
 */
#include "register/print_troubles.h"

#include "core/platform/dev_log.h"
#include "core/platform/tasks.h"
#include "register/register_tables.h"

#include <utility>

namespace tavrin {

namespace {
const QString kPrint = QStringLiteral("print");
// At most this many papers wait; the oldest go first.
constexpr int kKept = 10;

// A printer's words inside a sentence: "No printer on this device" reads "no printer on this device".
QString inSentence(QString why) {
  // Lowers the first letter only when a lower-case one follows, so "USB unplugged" keeps its
  // capitals.
  if (why.size() > 1 && why[0].isUpper() && why[1].isLower()) why[0] = why[0].toLower();
  return why;
}
}  // namespace

PrintTroubles::PrintTroubles(RegisterTables& tables, DevLog& log, QObject* parent)
    : QObject(parent), tables_(&tables), log_(log) {
  connect(&tables, &RegisterTables::changed, this, &PrintTroubles::changed);
}

PrintTroubles::~PrintTroubles() = default;

void PrintTroubles::add(QString what, QString why, Retry retry) {
  troubles_.push_back(Trouble{std::move(what), std::move(why), std::move(retry)});
  while (troubles_.size() > kKept) troubles_.removeFirst();
  Q_EMIT changed();
}

// The tables' alert counts as one, whatever it covers: two papers and an alert give 3.
int PrintTroubles::count() const {
  return int(troubles_.size()) + (tables_ && tables_->printAlert() ? 1 : 0);
}

// The papers here come first, and the tables' alert is told only when there are none. With three
// waiting, the newest being "The receipt", it reads "The receipt and 2 other papers did not
// print".
QString PrintTroubles::text() const {
  if (!troubles_.isEmpty()) {
    const Trouble& t = troubles_.back();
    QString text = t.what + QStringLiteral(" did not print");
    if (troubles_.size() > 1)
      text = t.what + QStringLiteral(" and ") + QString::number(troubles_.size() - 1) +
             (troubles_.size() == 2 ? QStringLiteral(" other paper") : QStringLiteral(" other papers")) +
             QStringLiteral(" did not print");
    if (!t.why.isEmpty()) text += QStringLiteral(" — ") + inSentence(t.why);
    return text;
  }
  if (tables_ && tables_->printAlert()) {
    QString text = tables_->printAlert().value_or(QString());
    if (const QString why = tables_->printAlertWhy(); !why.isEmpty())
      text += QStringLiteral(" (") + inSentence(why) + QLatin1Char(')');
    return text;
  }
  return {};
}

void PrintTroubles::printAgain() {
  if (printing_ || count() == 0) return;
  runDetached(retryAll(), &log_, kPrint, QStringLiteral("printing again"));
}

QCoro::Task<> PrintTroubles::retryAll() {
  printing_ = true;
  Q_EMIT changed();
  // Emptying troubles_ before the first wait lets add() append during the run without disturbing
  // the loop.
  QList<Trouble> waiting = std::exchange(troubles_, {});
  QList<Trouble> left;
  for (Trouble& t : waiting) {
    std::optional<QString> why;
    try {
      why = co_await scope_(t.retry());
    } catch (const std::exception& e) {
      // An exception becomes the reason, so one failing paper does not stop the rest.
      why = QString::fromUtf8(e.what());
    }
    if (why) {
      t.why = *why;
      left.push_back(std::move(t));
    } else {
      log_.add(kPrint, t.what + QStringLiteral(" printed again"));
    }
  }
  if (tables_ && tables_->printAlert()) {
    QPointer<RegisterTables> tables = tables_;
    co_await scope_(tables->printKitchenAgain());
  }
  // The new failures go behind the old ones, because text() takes the last entry as the newest.
  left.append(troubles_);  // papers that failed meanwhile
  troubles_ = std::move(left);
  printing_ = false;
  Q_EMIT changed();
}

void PrintTroubles::dismiss() {
  if (printing_) return;
  troubles_.clear();
  if (tables_) tables_->clearPrintAlert();
  Q_EMIT changed();
}

}  // namespace tavrin
