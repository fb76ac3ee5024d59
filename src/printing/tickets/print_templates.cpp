/*
 * Holds the ticket designs in memory and picks one for a print job. load reads them from the
 * preferences store and refresh from the device API; both hand the parsed object to apply, which
 * builds a new table and swaps it in whole. Readers get a copy of one design through pick, or
 * share the whole table through designs.
 */
#include "printing/tickets/print_templates.h"

#include "core/platform/dev_log.h"
#include "core/platform/preferences.h"
#include "net/http_client.h"
#include "printing/tickets/ticket_error.h"

#include <QPointer>
#include <QUrl>

namespace tavrin {

// Starts with an empty table, not a null pointer, because find, names and refresh read designs_
// without a check.
PrintTemplates::PrintTemplates(Preferences& prefs, DevLog& log, HttpClient& http, const TicketDevice& device,
                               QObject* parent)
    : QObject(parent),
      prefs_(prefs),
      log_(log),
      http_(http),
      device_(device),
      designs_(std::make_shared<const Designs>()) {}

PrintTemplates::~PrintTemplates() = default;

void PrintTemplates::load() {
  version_ = prefs_.getString(kVersionKey).value_or(QString());
  const std::optional<QString> stored = prefs_.getString(kPrefsKey);
  if (!stored) return;
  try {
    const std::optional<Json> templates = jr::parse(stored->toStdString());
    if (!templates || !templates->is_object()) throw TicketError("The stored ticket designs are not an object.");
    apply(*templates);
  } catch (const std::exception&) {
    prefs_.remove(kPrefsKey);
  }
}

QCoro::Task<> PrintTemplates::refresh(QString token) {
  try {
    HttpRequest request;
    request.url = QUrl(device_.apiBase() + QStringLiteral("/api/device/print-template"));
    request.headers = {{QByteArrayLiteral("x-device-token"), token.toUtf8()}};
    request.timeoutMs = kRefreshTimeoutMs;
    const HttpResponse response = co_await scope_(http_.send(std::move(request)));
    if (response.status != 200) co_return;

    const std::optional<Json> body = jr::parse(response.body.toStdString(), jr::kPeerLimits);
    if (!body || !body->is_object()) co_return;
    const Json* versionValue = jr::field(*body, "version");
    const QString version = versionValue ? jr::textOf(*versionValue) : QString();
    // A matching version is not enough to stop here. load may have set the version while the
    // designs were missing or unreadable, and an empty table must still be filled.
    if (version == version_ && !designs_->isEmpty()) co_return;
    const Json* templates = jr::field(*body, "templates");
    if (!templates || !templates->is_object()) co_return;

    // apply comes before the writes because it can throw, and the stored copy then stays as it
    // was. The object is stored as it arrived, so load filters it again through apply.
    apply(*templates, version);
    prefs_.setString(kPrefsKey, QString::fromStdString(templates->dump()));
    prefs_.setString(kVersionKey, version);
    log_.add(QStringLiteral("print"), QStringLiteral("ticket designs from the office"),
             version.isEmpty() ? QStringLiteral("none — the standard ticket")
                               : version + QStringLiteral(" — ") + names().join(QStringLiteral(", ")));
  } catch (...) {
    // No network, a time-out or an unreadable answer: the designs in force stay.
  }
}

void PrintTemplates::apply(const Json& templates, const QString& version) {
  if (!templates.is_object()) throw TicketError("Ticket designs must come as an object of names.");
  auto next = std::make_shared<Designs>();
  for (const auto& [name, value] : templates.items()) {
    // A bare block list and an object with the list under "blocks" give the same entry.
    const Json* blocks = &value;
    if (value.is_object()) blocks = jr::field(value, "blocks");
    if (!blocks || !blocks->is_array() || blocks->empty()) continue;
    next->push_back({QString::fromStdString(name), *blocks});
  }
  designs_ = std::move(next);
  if (!version.isEmpty()) version_ = version;
}

// For name "bar" and kind "kitchen" the search goes "bar", "kitchen", then kVenueKey; for kind
// "customer" it ends after "customer". The result is a copy, so a later apply does not touch it.
std::optional<Json> PrintTemplates::pick(const std::optional<QString>& name, const QString& kind) const {
  const QString wanted = name.value_or(QString()).trimmed();
  if (!wanted.isEmpty())
    if (const Json* design = find(wanted)) return *design;
  if (const Json* design = find(kind)) return *design;
  if (kind == QLatin1String("kitchen"))
    if (const Json* design = find(kVenueKey)) return *design;
  return std::nullopt;
}

QStringList PrintTemplates::names() const {
  QStringList out;
  for (const auto& entry : *designs_) out.push_back(entry.first);
  return out;
}

// Names must match exactly, case included. The pointer leads into the current table and must not
// be kept past the next apply.
const Json* PrintTemplates::find(const QString& name) const {
  for (const auto& entry : *designs_)
    if (entry.first == name) return &entry.second;
  return nullptr;
}

// Parsed once, on the first call, and shared by later calls.
const Json& PrintTemplates::builtInKitchenDesign() {
  static const Json design = Json::parse(R"([
    {"type": "row", "left": "{{brand}}", "right": "{{source}}", "bold": true},
    {"type": "divider"},
    {"type": "row", "left": "{{waiter}}", "right": "{{time}}"},
    {"type": "callout", "field": "table", "fallback": "type", "band": true, "size": "giant", "label": "Table"},
    {"type": "text", "value": "Order: {{callout}}", "align": "right", "bold": true, "size": "tall"},
    {"type": "divider"},
    {"type": "items", "options": true, "removed": true, "notes": true, "allergies": true, "size": "normal"},
    {"type": "row"},
    {"type": "text", "value": "{{customerNote}}", "align": "centre", "bold": true, "wrap": true, "skipIfEmpty": true},
    {"type": "allergySummary"}
  ])");
  return design;
}

}  // namespace tavrin
