/*
 * Turns the account and the choices made during set-up into the rows of the ready screen.
 * registered() and signedIn() build the same four rows in the same order, differing in the account
 * row and in how a skipped card page counts. forScreen() then turns the rows into maps for QML.
 */
#include "solin/screens/setup_summary.h"

#include <QVariantMap>

namespace tavrin {

namespace {

const QString kLater = QStringLiteral("Later, in Settings");

SolinReadyRow menuRow(const QString& choice) {
  // A choice that matches neither name, "empty" for one, falls through to the last row.
  if (choice == QLatin1String("vesko"))
    return {QStringLiteral("Menu"), QStringLiteral("Vesko is on it, we will e-mail you"), SolinRowState::pending};
  if (choice == QLatin1String("starter"))
    return {QStringLiteral("Menu"), QStringLiteral("Starter menu, you set the prices"), SolinRowState::done};
  return {QStringLiteral("Menu"), QStringLiteral("Add your items on the till"), SolinRowState::later};
}

SolinReadyRow printerRow() { return {QStringLiteral("Printer"), kLater, SolinRowState::later}; }

}  // namespace

SolinReadyRow SolinSetupSummary::cards(const std::optional<SolinAccount>& account, bool skipped) {
  const QString name = QStringLiteral("Cards");
  // Skipping wins over a provider already on the account, so this test has to come first.
  if (skipped || !account || !account->cardProvider) return {name, kLater, SolinRowState::later};
  const QString& provider = *account->cardProvider;
  if (provider == QLatin1String("zettle")) return {name, QStringLiteral("Zettle"), SolinRowState::done};
  if (provider != QLatin1String("dojo")) return {name, QStringLiteral("Your own card machine"), SolinRowState::done};
  // A MID of blanks counts as none: "  " trims to nothing and gives the "later" row.
  if (account->dojoMid && !account->dojoMid->trimmed().isEmpty())
    return {name, QStringLiteral("Dojo MID saved"), SolinRowState::done};
  return {name, QStringLiteral("Dojo, add the MID in Settings"), SolinRowState::later};
}

SolinSetupSummary SolinSetupSummary::registered(const std::optional<SolinAccount>& account, bool cardsSkipped,
                                                const QString& menuChoice, bool phoneChecked) {
  // The phone check changes only the wording; the account row is done either way.
  return SolinSetupSummary{
      {{QStringLiteral("Account"),
        phoneChecked ? QStringLiteral("E-mail and phone checked") : QStringLiteral("E-mail checked"),
        SolinRowState::done},
       cards(account, cardsSkipped), menuRow(menuChoice), printerRow()}};
}

// Skipping is passed as false here, so the cards row follows from the account alone.
SolinSetupSummary SolinSetupSummary::signedIn(const std::optional<SolinAccount>& account, const QString& menuChoice) {
  return SolinSetupSummary{{{QStringLiteral("Account"), QStringLiteral("Signed in"), SolinRowState::done},
                            cards(account, false), menuRow(menuChoice), printerRow()}};
}

QVariantList SolinSetupSummary::forScreen() const {
  QVariantList out;
  for (const SolinReadyRow& r : rows) {
    // QML gets the state as a word, and a state that is neither done nor pending reads "later".
    const char* state = r.state == SolinRowState::done ? "done" : r.state == SolinRowState::pending ? "pending" : "later";
    out << QVariantMap{{QStringLiteral("name"), r.name},
                       {QStringLiteral("detail"), r.detail},
                       {QStringLiteral("state"), QString::fromLatin1(state)}};
  }
  return out;
}

}  // namespace tavrin
