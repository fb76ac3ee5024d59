/*
 * Decides manager approval and words the sign-out question from plain values passed in, keeping no
 * state. Both staff lookups rest on the same boss test, and the check for approval at hand goes
 * through the name lookup, so the rules agree on who counts as a boss.
 */
#include "ui/approval_rules.h"

#include "ui/staff_pin.h"

namespace tavrin::approval {

QList<StaffMember> bossesOf(const QList<StaffMember>& staff) {
  QList<StaffMember> out;
  for (const StaffMember& m : staff)
    if (StaffPin::isBoss(m)) out << m;
  return out;
}

bool bossNamed(const QList<StaffMember>& staff, const QString& name) {
  const QString wanted = name.trimmed();
  // Without this, a till with nobody on shift would match a boss whose stored name is blank.
  if (wanted.isEmpty()) return false;
  for (const StaffMember& m : staff)
    if (StaffPin::isBoss(m) && m.name.trimmed() == wanted) return true;
  return false;
}

bool atHand(bool managerSignedIn, const QString& onShiftName, const QList<StaffMember>& staff, bool always) {
  // Comes first so that neither a signed-in manager nor a boss on shift can stand in for the fresh
  // approval.
  if (always) return false;
  return managerSignedIn || bossNamed(staff, onShiftName);
}

SignOutQuestion signOutQuestion(const QString& current, const QStringList& onShift) {
  QStringList others;
  // Drops each entry equal to `current`, compared exactly, without trimming.
  for (const QString& n : onShift)
    if (n != current) others << n;
  SignOutQuestion q;
  q.title = current.isEmpty() ? QStringLiteral("Sign out?") : QStringLiteral("Sign ") + current + QStringLiteral(" out?");
  q.text = others.isEmpty()
               ? QStringLiteral("The next round will be rung under whoever signs in after.")
               : QStringLiteral("Still on: ") + others.join(QStringLiteral(", ")) +
                     QStringLiteral(". The till carries on under whoever rings the next round.");
  return q;
}

QString initialOf(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("?");
  // A letter outside the basic plane is two UTF-16 units.
  const int n = name.size() >= 2 && name[0].isHighSurrogate() && name[1].isLowSurrogate() ? 2 : 1;
  return name.left(n).toUpper();
}

}  // namespace tavrin::approval
