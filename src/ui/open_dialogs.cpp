// The count of open dialogs and sheets.
#include "ui/open_dialogs.h"

namespace tavrin {

void OpenDialogs::track(QObject* popup, bool shown) {
  if (!popup) return;
  if (shown) {
    if (open_.contains(popup)) return;
    open_.insert(popup);
    connect(popup, &QObject::destroyed, this, &OpenDialogs::forget, Qt::UniqueConnection);
  } else {
    if (!open_.remove(popup)) return;
  }
  Q_EMIT countChanged();
}

void OpenDialogs::forget(QObject* popup) { track(popup, false); }

}  // namespace tavrin
