/*
 * Holds the small operations on the shared state that the register's parts rely on. The ticket's
 * lines and their identities are two lists kept in step, so position i in one belongs to position
 * i in the other, and the three line helpers change both together.
 */
#include "register/register_core.h"

#include "core/domain/format.h"
#include "core/platform/dev_log.h"
#include "register/register_state.h"
#include "session/device_session.h"

namespace tavrin {

void RegisterCore::appendLine(PosLine line) {
  lines.append(std::move(line));
  lineIds.append(nextLineId++);
}

void RegisterCore::removeLine(int index) {
  if (index < 0 || index >= int(lines.size())) return;
  lines.removeAt(index);
  lineIds.removeAt(index);
}

// Every line gets a new identity, even one that was there before. If 1 to 3 were given out, two
// new lines become 4 and 5, and an edit still holding 2 gets -1 from indexOfLine().
void RegisterCore::setLines(QList<PosLine> next) {
  lines = std::move(next);
  lineIds.clear();
  for (qsizetype i = 0; i < lines.size(); ++i) lineIds.append(nextLineId++);
}

QString RegisterCore::key() const { return in.tab ? in.tab->id : QStringLiteral("__counter__"); }

QString RegisterCore::currency() const {
  const QString code = s.session.currency();
  return code.isEmpty() ? QStringLiteral("GBP") : code;
}

bool RegisterCore::fastOffered() const { return s.session.role() != QLatin1String("waiter"); }

// Quick sales waiting to be recorded do not count.
bool RegisterCore::paidUnrecorded() const {
  for (const UnrecordedSale& u : unrecorded)
    if (u.kind == UnrecordedSale::Kind::counter) return true;
  return false;
}

QString RegisterCore::money(double amount) const { return format::money(amount, currency()); }

void RegisterCore::toast(const QString& text, bool error, int ms) const {
  if (owner && !disposed) Q_EMIT owner->toast(text, error, ms);
}

void RegisterCore::log(const QString& message, const QString& detail, int level) const {
  s.log.add(QStringLiteral("till"), message, detail.isEmpty() ? std::nullopt : std::optional<QString>(detail),
            static_cast<LogLevel>(level));
}

}  // namespace tavrin
