/*
 * Hands three settings rules to QML unchanged and stores nothing, so a change to a rule belongs in
 * settings_rules.
 */
#include "roles/terminal/settings/settings_rules_qml.h"

#include "roles/terminal/settings/settings_rules.h"

namespace tavrin {

bool SettingsRulesQml::pinFormComplete(const QString& current, const QString& next, const QString& repeat,
                                       int digits) const {
  // The namespace must be spelled out: inside the class the bare name would find this method and
  // call itself.
  return settings_rules::pinFormComplete(current, next, repeat, digits);
}

bool SettingsRulesQml::pinsDiffer(const QString& next, const QString& repeat) const {
  return settings_rules::pinsDiffer(next, repeat);
}

QString SettingsRulesQml::addPersonLine(bool manager, const QString& bossPin, const QString& staffPin) const {
  return settings_rules::addPersonLine(manager, bossPin, staffPin);
}

}  // namespace tavrin
