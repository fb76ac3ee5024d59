#pragma once
// The decisions of manager approval and shift sign-out that need no screen.

#include "core/domain/menu.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrin::approval {

// The staff list's bosses, in list order.
QList<StaffMember> bossesOf(const QList<StaffMember>& staff);
// A boss of the staff list has this name (both trimmed; case counts).
bool bossNamed(const QList<StaffMember>& staff, const QString& name);
// A manager's approval is at hand without asking: a manager signed in on this device, or a boss signed in as the
// till's current staff (`onShiftName`). Neither counts when every act needs a fresh approval (`always`).
bool atHand(bool managerSignedIn, const QString& onShiftName, const QList<StaffMember>& staff, bool always);

// The sign-out question: "Sign <name> out?" and who stays on shift.
struct SignOutQuestion {
  QString title;
  QString text;
};
SignOutQuestion signOutQuestion(const QString& current, const QStringList& onShift);

// The first letter of a name in capitals, "?" for an empty name.
QString initialOf(const QString& name);

}  // namespace tavrin::approval
