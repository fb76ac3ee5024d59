#pragma once
// What the ready screen sums up at the end of the stand-alone set-up: four rows (Account, Cards, Menu, Printer),
// each a name, a detail and whether it is done, pending or left for later. A plain value built from the account
// and the owner's choices, so the screen itself decides nothing.

#include "solin/solin_account.h"

#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

namespace tavrin {

enum class SolinRowState { done, pending, later };

struct SolinReadyRow {
  QString name;
  QString detail;
  SolinRowState state = SolinRowState::later;
  bool operator==(const SolinReadyRow&) const = default;
};

struct SolinSetupSummary {
  std::vector<SolinReadyRow> rows;

  // After registration.
  static SolinSetupSummary registered(const std::optional<SolinAccount>& account, bool cardsSkipped,
                                      const QString& menuChoice, bool phoneChecked);
  // After signing in to an existing account.
  static SolinSetupSummary signedIn(const std::optional<SolinAccount>& account, const QString& menuChoice);
  // The Cards row.
  static SolinReadyRow cards(const std::optional<SolinAccount>& account, bool skipped = false);

  // For the screen: {name, detail, state: "done" | "pending" | "later"} per row.
  QVariantList forScreen() const;
};

}  // namespace tavrin
