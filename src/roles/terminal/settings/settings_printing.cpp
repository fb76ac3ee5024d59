/*
 * Requests the printer screen by signal and, when told that it could not be opened, logs the
 * reason as a warning and shows a fixed red notice without it.
 */
#include "roles/terminal/settings/settings_printing.h"

#include "core/platform/dev_log.h"

namespace tavrin {

SettingsPrinting::SettingsPrinting(SettingsContext& context, QObject* parent) : SettingsSection(context, parent) {}

void SettingsPrinting::open() {
  ++requests_;
  Q_EMIT changed();
  Q_EMIT openRequested(page());
}

void SettingsPrinting::notAvailable(const QString& reason) {
  s().log.add(QStringLiteral("settings"), QStringLiteral("the printer screen could not be opened"), reason,
              LogLevel::warn);
  ctx_.sayError(QStringLiteral("The printer screen cannot be opened on this till yet."));
}

}  // namespace tavrin
