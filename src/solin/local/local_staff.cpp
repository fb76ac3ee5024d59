// The shop's staff: the manager console's staff list, PIN changes and resets from the till's PIN sheet, and the
// manager console's sign-in with a manager's e-mail and PIN (a stand-alone shop has no passwords). Every change
// moves the menu version, since the till takes its staff list with the PIN hashes from the bootstrap.

#include "solin/local/local_core.h"
#include "solin/local/shop_db.h"
#include "ui/staff_pin.h"

namespace tavrin::local::staff {

namespace {

const QString kStaff = QStringLiteral("staffs");

// The roles a record may carry; create and update test against this list and refuse "owner" on top
// of it.
const QStringList& roles() {
  static const QStringList r{QStringLiteral("staff"), QStringLiteral("manager"), QStringLiteral("owner"),
                             QStringLiteral("kitchen"), QStringLiteral("waiter")};
  return r;
}

// A null hash leaves pinHash unset, which resetPin takes to mean that the member still has the
// starting PIN.
StaffMember memberOf(const Json& doc) {
  StaffMember m;
  m.id = s(doc, "_id");
  // Trimming drops the joining space when one of the names is empty.
  m.name = (s(doc, "firstName") + QLatin1Char(' ') + s(doc, "lastName")).trimmed();
  m.role = s(doc, "role");
  if (const Json& hash = at(doc, "pinHash"); !hash.is_null()) m.pinHash = jr::textOf(hash);
  return m;
}

bool isOwner(const Json& doc) { return s(doc, "role") == QLatin1String("owner"); }
bool switchedOff(const Json& doc) { return isFalse(at(doc, "isActive")); }

// Works on its own copy, so the hash is missing from the answer but stays in the record.
Json out(Json doc) {
  doc.erase("pinHash");
  return doc;
}

// Another member (by id) already has the e-mail.
bool emailTaken(Core& c, const QString& email, const QString& exceptId) {
  // Stored addresses are lower-cased for the comparison, so the caller must pass email in lower
  // case already.
  for (const Json& m : c.db().all(kStaff))
    if (s(m, "_id") != exceptId && s(m, "email").toLower() == email) return true;
  return false;
}

// The methods that change a member all save through here, which keeps the record and the menu
// version in one transaction.
void write(Core& c, const Json& doc) {
  c.db().tx([&] {
    c.db().put(kStaff, doc);
    c.db().bumpMenu();
  });
}

}  // namespace

Res list(Core& c, Req&) {
  Json list = Json::array();
  for (Json& m : c.db().all(kStaff)) list.push_back(out(std::move(m)));
  return Res::json(200, list);
}

Res create(Core& c, Req& req) {
  const Json body = req.map();
  const QString first = s(body, "firstName");
  if (first.isEmpty()) return Res::bad(QStringLiteral("A first name is needed."));
  const QString email = s(body, "email").toLower();
  // Members without an e-mail do not clash with one another: an empty address skips the check and
  // is not stored.
  if (!email.isEmpty() && emailTaken(c, email, QString()))
    return Res::bad(QStringLiteral("That e-mail is already in use."), 409);
  QString role = s(body, "role");
  // An unknown role such as "chef" becomes "staff", and so does "owner": no owner can be made this
  // way.
  if (role.isEmpty() || !roles().contains(role) || role == QLatin1String("owner")) role = QStringLiteral("staff");
  Json doc = Json::object();
  doc["_id"] = u8(c.db().newId());
  doc["firstName"] = u8(first);
  doc["lastName"] = u8(s(body, "lastName"));
  if (!email.isEmpty()) doc["email"] = u8(email);
  doc["role"] = u8(role);
  doc["isActive"] = true;
  doc["cardUid"] = nullptr;
  doc["pinHash"] = nullptr;
  doc["createdAt"] = c.isoJson();
  write(c, doc);
  return Res::json(201, out(doc));
}

// Changes only the fields the body carries. They are gathered in next, while doc keeps the stored
// state for the owner checks, so a refusal halfway leaves the store untouched.
Res update(Core& c, Req& req) {
  auto doc = c.db().get(kStaff, req.param("id"));
  if (!doc) return Res::bad(QStringLiteral("Staff member not found."), 404);
  const Json body = req.map();
  Json next = *doc;
  if (has(body, "firstName")) {
    const QString first = s(body, "firstName");
    if (first.isEmpty()) return Res::bad(QStringLiteral("A first name is needed."));
    next["firstName"] = u8(first);
  }
  if (has(body, "lastName")) next["lastName"] = u8(s(body, "lastName"));
  if (has(body, "email")) {
    const QString email = s(body, "email").toLower();
    // The member's own id is excepted, so sending the unchanged address back is no clash.
    if (!email.isEmpty() && emailTaken(c, email, s(*doc, "_id")))
      return Res::bad(QStringLiteral("That e-mail is already in use."), 409);
    next["email"] = u8(email);
  }
  // The owner's role cannot be changed. For others an unknown role is ignored and the old one
  // stays, unlike in create, where it turns into "staff".
  if (has(body, "role") && !isOwner(*doc)) {
    const QString role = s(body, "role");
    if (roles().contains(role) && role != QLatin1String("owner")) next["role"] = u8(role);
  }
  if (const Json& active = at(body, "isActive"); isBool(active)) {
    if (!active.get<bool>() && isOwner(*doc)) return Res::bad(QStringLiteral("The owner cannot be switched off."));
    next["isActive"] = active;
  }
  write(c, next);
  return Res::json(200, out(next));
}

// The record stays in the store with its flag off, so its e-mail still counts as taken.
Res deactivate(Core& c, Req& req) {
  auto doc = c.db().get(kStaff, req.param("id"));
  if (!doc) return Res::bad(QStringLiteral("Staff member not found."), 404);
  if (isOwner(*doc)) return Res::bad(QStringLiteral("The owner cannot be switched off."));
  (*doc)["isActive"] = false;
  write(c, *doc);
  return Res::empty();
}

// Checks the new PIN's form first, then that it differs from the starting one, and last the
// current PIN; the hash is replaced once all three have passed.
Res changePin(Core& c, Req& req) {
  auto doc = c.db().get(kStaff, req.param("id"));
  if (!doc || switchedOff(*doc)) return Res::bad(QStringLiteral("Staff member not found."), 404);
  const Json body = req.map();
  const StaffMember member = memberOf(*doc);
  // The length depends on the member, so the same text can fit one person and be refused for
  // another.
  const int digits = StaffPin::digitsFor(member);
  const QString next = s(body, "next");
  if (!StaffPin::isPinText(next, digits))
    return Res::bad(QStringLiteral("The new PIN must be ") + QString::number(digits) + QStringLiteral(" digits."));
  // A member with no starting PIN has an empty optional here, which equals no text, so the check
  // passes.
  if (next == c.pins().defaultFor(member)) return Res::bad(QStringLiteral("Choose a PIN that is not the starting one."));
  if (!c.pins().verify(member, s(body, "current")))
    return Res::bad(QStringLiteral("The current PIN is not right."), 403);
  const QString hash = c.pins().hash(next, member.id);
  (*doc)["pinHash"] = u8(hash);
  write(c, *doc);
  return Res::json(200, Json{{"ok", true}, {"pinHash", u8(hash)}});
}

// Takes the member from the path and the approving manager from the body. The stored hash is
// cleared, which puts the member back on the starting PIN.
Res resetPin(Core& c, Req& req) {
  auto doc = c.db().get(kStaff, req.param("id"));
  if (!doc || switchedOff(*doc)) return Res::bad(QStringLiteral("Staff member not found."), 404);
  const Json body = req.map();
  const QString managerId = s(body, "managerId");
  auto manager = managerId.isEmpty() ? std::nullopt : c.db().get(kStaff, managerId);
  if (!manager || switchedOff(*manager) || !StaffPin::isBoss(memberOf(*manager)))
    return Res::bad(QStringLiteral("Only a manager can do that."), 403);
  const StaffMember boss = memberOf(*manager);
  const StaffMember member = memberOf(*doc);
  if (boss.id == member.id) return Res::bad(QStringLiteral("Change your own PIN instead of resetting it."));
  // Tested before the PIN itself, so a manager still on the starting PIN is turned away even when
  // it is typed correctly.
  if (!boss.pinHash)
    return Res::bad(QStringLiteral("Set your own PIN first: the starting one cannot reset others."), 403);
  if (!c.pins().verify(boss, s(body, "managerPin")))
    return Res::bad(QStringLiteral("That manager PIN is not right."), 403);
  // A manager can reset a waiter, but resetting another manager takes the owner.
  if (StaffPin::isBoss(member) && !isOwner(*manager))
    return Res::bad(QStringLiteral("Only the owner can reset a manager."), 403);
  (*doc)["pinHash"] = nullptr;
  write(c, *doc);
  // The starting PIN goes back in the answer so it can be passed on; it is "" when the member has
  // none.
  return Res::json(200, Json{{"ok", true}, {"pin", u8(c.pins().defaultFor(member).value_or(QString()))}});
}

Res login(Core& c, Req& req) {
  const Json body = req.map();
  const QString email = s(body, "email").toLower();
  const QString pin = s(body, "password");
  // One answer serves an unknown e-mail, a member who is no manager and a wrong PIN, so the caller
  // cannot tell them apart.
  auto refused = [] {
    return Res::bad(QStringLiteral("On Tavrin Solin, sign in with a manager's e-mail and their PIN."), 401);
  };
  // Without this an empty e-mail would match a manager who has none on record.
  if (email.isEmpty()) return refused();
  std::optional<Json> found;
  for (Json& m : c.db().all(kStaff)) {
    // Skipping switched-off members and ordinary staff here lets the search go on to a manager
    // with the same address.
    if (switchedOff(m) || !StaffPin::isBoss(memberOf(m)) || s(m, "email").toLower() != email) continue;
    found = std::move(m);
    break;
  }
  if (!found || !c.pins().verify(memberOf(*found), pin)) return refused();
  const QString first = s(*found, "firstName");
  const QString last = s(*found, "lastName");
  Json answer = Json::object();
  answer["kind"] = "staff";
  answer["token"] = u8(QStringLiteral("solin-manager-") + c.db().randomHex(16));
  answer["tenant"] = Json{{"name", u8(c.shopName())}, {"subdomain", u8(c.subdomain())}, {"currency", "GBP"}};
  // The owner is reported as "manager"; other roles go out as stored.
  answer["staff"] = Json{{"email", u8(email)},
                         {"name", u8((first + QLatin1Char(' ') + last).trimmed())},
                         {"firstName", u8(first)},
                         {"lastName", u8(last)},
                         {"role", u8(isOwner(*found) ? QStringLiteral("manager") : s(*found, "role"))}};
  return Res::json(200, answer);
}

}  // namespace tavrin::local::staff
