/*
 * Gives the parts of one settings screen their shared services, questions and notices. Messages
 * leave through the notice signal with a duration and an error flag, and nothing is drawn here.
 * Errors pass through settings_rules::screenText on the way, while plain notices go out as given.
 */
#include "roles/terminal/settings/settings_context.h"

#include "roles/manager/manager_session.h"
#include "roles/terminal/settings/settings_rules.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tavrin {

SettingsContext::SettingsContext(SettingsServicesPtr services, SettingsAsks* asks, QObject* parent)
    : QObject(parent), services_(std::move(services)), asks_(asks) {}

bool SettingsContext::managerSignedIn() const { return services_->manager && services_->manager->signedIn(); }

bool SettingsContext::needManager() {
  if (managerSignedIn()) return true;
  sayError(QStringLiteral("Sign in as manager first — Settings › Staff › Manager"));
  return false;
}

void SettingsContext::say(const QString& text, int ms) { Q_EMIT notice(text, ms, false); }

void SettingsContext::sayError(const QString& text) { Q_EMIT notice(settings_rules::screenText(text), kErrorMs, true); }

void SettingsContext::copy(const QString& label, const QString& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  say(label + QStringLiteral(" copied"), kCopiedMs);
}

void SettingsContext::setLanAddress(std::optional<QString> address) {
  // Stored before the signal, because listeners read the address back through lanAddress().
  lanAddress_ = std::move(address);
  Q_EMIT lanAddressChanged();
}

QString SettingsContext::failureText(std::exception_ptr error) {
  return settings_rules::screenText(ManagerSession::screenText(std::move(error)));
}

}  // namespace tavrin
