#pragma once
// The ticket designs that the shop's office keeps in the cloud, one per name: for kitchen tickets ("kitchen"),
// pick-up tickets ("collection"), customer bills ("customer"), and designs named after a printer set-up. They are
// kept in memory and in the preferences store, so they survive restarts and outages, and handed to the ticket
// builders by name or by kind. When the office has sent nothing, kitchen tickets fall back to the design built
// into the program (`builtInKitchenDesign`) for one venue, and otherwise to the standard layout.
//
// One object for the whole process, made once by the application and handed to whoever prints. The table is
// replaced whole by each apply, never edited in place, so a ticket being built reads one consistent table.

#include "core/domain/json.h"
#include "core/platform/task_scope.h"
#include "printing/tickets/ticket_device.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace tavrin {

class DevLog;
class HttpClient;
class Preferences;

class PrintTemplates : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kPrefsKey = "app.printTemplates";
  static constexpr const char* kVersionKey = "app.printTemplates.version";
  static constexpr int kRefreshTimeoutMs = 10000;
  // The venue whose design is the kitchen fallback.
  static inline const QString kVenueKey = QStringLiteral("zurezidovi");

  // Design name → design (a non-empty list of blocks), in the order the names arrived.
  using Designs = QList<QPair<QString, Json>>;

  // `http` carries the download (the application's HTTP client); `device` gives the API base.
  PrintTemplates(Preferences& prefs, DevLog& log, HttpClient& http, const TicketDevice& device,
                 QObject* parent = nullptr);
  ~PrintTemplates() override;

  // Reads the stored designs and their version. A stored copy that cannot be read is removed and the table
  // stays as it was.
  void load();
  // Downloads the designs with the device token and, when they are new, applies and stores them. Never throws;
  // any failure leaves the designs in force.
  QCoro::Task<> refresh(QString token);
  // Replaces the table from an object of design name → block list (or an object whose "blocks" is the list);
  // names whose design is missing, empty or malformed are left out. A non-empty `version` becomes the version
  // in use. Throws TicketError when `templates` is not an object.
  void apply(const Json& templates, const QString& version = {});
  // The design called `name` (trimmed; blank counts as none), else the design of `kind`, else for kind
  // "kitchen" the venue's design, else none.
  std::optional<Json> pick(const std::optional<QString>& name, const QString& kind) const;

  std::shared_ptr<const Designs> designs() const { return designs_; }
  QStringList names() const;
  const QString& designsVersion() const { return version_; }

  // The kitchen design built into the program, used when no design is picked.
  static const Json& builtInKitchenDesign();

 private:
  const Json* find(const QString& name) const;

  Preferences& prefs_;
  DevLog& log_;
  HttpClient& http_;
  const TicketDevice& device_;
  std::shared_ptr<const Designs> designs_;
  QString version_;
  // What its tasks wait through; the last member, so that it closes before the others go.
  TaskScope scope_;
};

}  // namespace tavrin
