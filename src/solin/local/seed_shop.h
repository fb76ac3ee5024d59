#pragma once
// What a new stand-alone shop starts with: its identity (account, subdomain, branch key, device token, device
// id), branch and till settings that suit its kind of business, the owner as the first member of staff, the
// starter menu when one was chosen, and ten tables for restaurants and cafés. Written once, in one transaction;
// a shop that has been set up before (or restored from a backup) is left as it is.

#include "core/domain/json.h"
#include "solin/solin_account.h"

#include <QString>
#include <QStringList>

namespace tavrin {

class ShopDb;

// True when it set the shop up, false when the shop had been set up already (nothing is written then). Database
// errors are thrown after the transaction is rolled back. `deviceId` may be empty (a new id is made);
// `menuChoice` "starter" asks for the starter menu.
bool seedShop(ShopDb& db, const SolinAccount& account, const QString& deviceId, const QString& menuChoice);

// The till's tabs for a kind of business.
QStringList tabsFor(const QString& kind);
// The branch settings for a kind of business.
Json branchDefaultsFor(const QString& kind);
// The first four letters and digits of the business name ("shop" without any), "-", and the account id's letters
// and digits (12 random hexadecimal digits without any).
QString subdomainFor(ShopDb& db, const SolinAccount& account);

}  // namespace tavrin
