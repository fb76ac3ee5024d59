/*
 * Shows who serves on this till and how it prints, and passes changes on to the services behind
 * it. The getters keep no copy: they read the session, menu, tables and customer display on every
 * call, with a fallback where a service may be null. Choosing a person or switching the customer
 * screen is a direct call, while paper choices and PIN changes run as detached coroutines that
 * report by notice.
 */
#include "roles/terminal/settings/settings_staff.h"

#include "feed/terminal_state.h"
#include "net/http_client.h"
#include "payments/payment_gateway.h"
#include "roles/manager/manager_session.h"
#include "roles/terminal/settings/settings_rules.h"
#include "services/menu_repo.h"
#include "session/device_session.h"
#include "shell/customer_display.h"
#include "solin/solin_session.h"
#include "tables/tables_state.h"
#include "ui/menu_arrange.h"
#include "ui/staff_pin.h"
#include "ui/till_customise.h"

#include <QUrl>
#include <QVariantMap>

namespace tavrin {

namespace {

const QString kPrints = QStringLiteral("prints");
const QString kInvoice = QStringLiteral("invoice");

QVariantMap choiceOf(const settings_rules::PaperChoice& c) {
  return {{QStringLiteral("value"), c.value}, {QStringLiteral("title"), c.title}, {QStringLiteral("subtitle"), c.subtitle}};
}

QVariantMap entryOf(const QString& label) { return {{QStringLiteral("label"), label}, {QStringLiteral("current"), false}}; }

QByteArray pinBody(const PinChangeAnswer& a) {
  // The repeated PIN stays behind: it serves only the check in pinFormComplete.
  Json body = Json::object();
  body["current"] = jr::ss(a.current);
  body["next"] = jr::ss(a.next);
  return QByteArray::fromStdString(body.dump());
}

}  // namespace

SettingsStaff::SettingsStaff(SettingsContext& context, QObject* parent) : SettingsSection(context, parent) {
  follow(&s().session);
  follow(s().manager);
  follow(s().menu);
  follow(s().tables);
  follow(s().customerDisplay);
}

QVariantList SettingsStaff::roster() const {
  QVariantList out;
  if (!s().menu) return out;
  // Empty when nobody is serving, and then no entry is marked as chosen.
  const QString now = serving();
  for (const StaffMember& m : s().menu->staff())
    out << QVariantMap{{QStringLiteral("name"), m.name},
                       {QStringLiteral("role"), m.role},
                       {QStringLiteral("chosen"), !now.isEmpty() && m.name == now}};
  return out;
}

QString SettingsStaff::serving() const {
  return s().tables ? s().tables->currentStaff().value_or(QString()) : QString();
}

// Any value but "none" counts as printing; setKitchenTicket writes "kitchen" for on and "none" for
// off.
bool SettingsStaff::kitchenTicket() const { return s().session.prints() != QLatin1String("none"); }
QString SettingsStaff::invoice() const { return s().session.invoice(); }

QVariantList SettingsStaff::invoiceChoices() const {
  QVariantList out;
  for (const auto& c : settings_rules::invoiceChoices()) out << choiceOf(c);
  return out;
}

bool SettingsStaff::customerScreen() const { return s().customerDisplay && s().customerDisplay->enabled(); }

QString SettingsStaff::customerLine() const {
  return s().customerDisplay ? s().customerDisplay->settingsSubtitle()
                             : QStringLiteral("Show the order and the total on the second monitor.");
}

void SettingsStaff::choose(const QString& name) {
  if (s().tables) s().tables->setStaff(name);
}

void SettingsStaff::logOut() {
  // No value means nobody is serving, and serving() then gives an empty string.
  if (s().tables) s().tables->setStaff(std::nullopt);
}

void SettingsStaff::setKitchenTicket(bool on) {
  run(setPapers(std::nullopt, on ? QStringLiteral("kitchen") : QStringLiteral("none")), QStringLiteral("papers"));
}

void SettingsStaff::setInvoice(const QString& value) {
  run(setPapers(value, std::nullopt), QStringLiteral("papers"));
}

void SettingsStaff::setCustomerScreen(bool on) {
  if (s().customerDisplay) s().customerDisplay->setEnabled(on);
}

void SettingsStaff::signIn() {
  if (SettingsAsks* asks = ctx_.asks()) run(asks->managerSignIn(), QStringLiteral("manager sign-in"));
}

QCoro::Task<> SettingsStaff::setPapers(std::optional<QString> invoice, std::optional<QString> prints) {
  // Only the papers that were given are named: setKitchenTicket(false) makes the list "prints"
  // alone, and setInvoice makes it "invoice" alone. With neither there is nothing to store or
  // send.
  QStringList keys;
  if (prints) keys << kPrints;
  if (invoice) keys << kInvoice;
  if (keys.isEmpty()) co_return;
  DeviceSession* session = &s().session;
  // Must come before the send, which is given only the key names, so the values have to be in the
  // settings already. It also keeps the choice when the console cannot be reached.
  session->settings().applyPapers(std::move(invoice), std::move(prints));
  const int status = co_await scope_(session->sendPapers(keys));
  if (status == 200) co_return;
  ctx_.say(QStringLiteral("Changed on this machine. The console will catch up."), kPapersNoticeMs);
}

void SettingsStaff::changePin() { run(changePinNow(), QStringLiteral("PIN change")); }

QCoro::Task<> SettingsStaff::changePinNow() {
  // A copy of the roster, so the place picked below still fits the list if the menu is refreshed
  // during the wait.
  const QList<StaffMember> staff = s().menu ? s().menu->staff() : QList<StaffMember>{};
  if (staff.isEmpty()) {
    ctx_.say(QStringLiteral("Nobody on the roster yet."), kNoticeMs);
    co_return;
  }
  SettingsAsks* asks = ctx_.asks();
  if (!asks) co_return;
  // With a single person on the roster this is the answer, and the question is skipped.
  StaffMember member = staff.first();
  if (staff.size() > 1) {
    QVariantList entries;
    for (const StaffMember& m : staff) entries << entryOf(settings_rules::pinListEntry(m.name, m.role));
    const std::optional<int> picked = co_await scope_(asks->choose(QStringLiteral("Whose PIN?"), entries));
    // No value means the list was dismissed; the range check keeps a stray index from reading past
    // the roster.
    if (!picked || *picked < 0 || *picked >= staff.size()) co_return;
    member = staff[*picked];
    // Fetched anew after the wait, since the earlier pointer may no longer hold.
    asks = ctx_.asks();
    if (!asks) co_return;
  }
  const int digits = StaffPin::digitsFor(member);
  const std::optional<PinChangeAnswer> typed = co_await scope_(asks->changePin(member.name, digits));
  if (!typed) co_return;
  // The length wanted depends on the member, so the form is checked against digits before a
  // request is built; an incomplete one ends quietly.
  if (!settings_rules::pinFormComplete(typed->current, typed->next, typed->repeat, digits)) co_return;

  HttpRequest request;
  request.method = "POST";
  // The id is encoded to stay one step of the path: "a/b" becomes "a%2Fb".
  request.url = QUrl(s().session.config().writeBase() + QStringLiteral("/api/device/staff/") +
                     QString::fromUtf8(QUrl::toPercentEncoding(member.id)) + QStringLiteral("/pin"));
  request.headers = s().session.headers();
  request.body = pinBody(*typed);
  request.timeoutMs = s().timings.pinChangeMs;
  HttpClient* http = &s().http;
  // Stays empty when no answer came, which tells a failed request apart from a refusal that has a
  // status and a body.
  std::optional<HttpResponse> answer;
  try {
    answer = co_await scope_(http->send(std::move(request)));
  } catch (const OwnerGone&) {
    throw;
  } catch (...) {
    answer.reset();
  }
  if (!answer) {
    ctx_.sayError(QStringLiteral("Could not reach the records — the PIN is unchanged."));
  } else if (answer->status == 200) {
    ctx_.say(member.name + QStringLiteral(" has a new PIN. Tell them now — it cannot be read back."), kNoticeMs);
  } else {
    ctx_.sayError(settings_rules::pinRefusal(answer->status, answer->body));
  }
}

}  // namespace tavrin
