/*
 * Gives the diagnostics screens one place to read the hub and the open tables, and passes on
 * change signals from the feed and the table store. Each read prefers the function supplied in the
 * parts and otherwise asks the live object, if it still exists. Nothing is cached, so a screen
 * reads again after a signal.
 */
#include "roles/terminal/diagnostics/till_diagnostics.h"

#include "feed/terminal_state.h"
#include "tables/tables_state.h"

namespace tavrin {

TillDiagnostics::TillDiagnostics(DiagnosticsServices services, QObject* parent)
    : QObject(parent), s_(std::move(services)) {
  if (TerminalState* feed = s_.feed) connect(feed, &TerminalState::changed, this, &TillDiagnostics::hubChanged);
  if (TablesState* tables = s_.tables) connect(tables, &TablesState::changed, this, &TillDiagnostics::tablesChanged);
}

HubView TillDiagnostics::hub() const {
  if (s_.parts.hub) return s_.parts.hub();
  // The default view says not running with no peers, which is what remains once the feed is gone.
  HubView view;
  if (TerminalState* feed = s_.feed) {
    view.running = feed->masterRunning();
    view.peers = feed->masterClientList();
  }
  return view;
}

QStringList TillDiagnostics::openTables() const {
  if (s_.parts.openTables) return s_.parts.openTables();
  if (TablesState* tables = s_.tables) return tables->tabDiagnostics();
  return {};
}

}  // namespace tavrin
