#pragma once
// Every tab a till can show, declared once: its label, its screen, whether a manager must approve its opening, the
// count on its rail icon and the state object its screen works over. A tab without a screen shows the tab
// placeholder. Which tabs a till offers, and in which order, is the rules' (`till_tabs`); a new tab is one entry
// here and a folder of its own.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <span>

namespace tavrin {

class TerminalRoleApp;

struct TillTab {
  const char* label;
  // The tab's screen (a qrc address); none: the placeholder. The screen is given the till's role app as `app` and
  // the tab's state object as `tabState` when it declares those properties.
  const char* page = nullptr;
  // Opens only after a manager's approval.
  bool manager = false;
  // Writes the tab's counts into the rail's badge map (the label's count, and any flag of its own); none: no count.
  void (*badge)(const TerminalRoleApp& till, const QDateTime& now, QVariantMap& into) = nullptr;
  // Makes the tab's state object, once per till, when its screen is first shown; none: the screen needs none.
  std::unique_ptr<QObject> (*makeState)(TerminalRoleApp& till) = nullptr;
  // The tab's screen is made as soon as the till's first frame is on screen, shown or not, because it works while
  // hidden; every other tab's screen is made when the tab is first shown.
  bool early = false;
};

namespace till_tab_table {

// Every tab, in no particular order.
std::span<const TillTab> all();
// The tab labelled `label`; none for a label no till shows.
const TillTab* find(const QString& label);

}  // namespace till_tab_table

}  // namespace tavrin
