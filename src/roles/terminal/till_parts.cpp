/*
 * Passes roster reads, PIN hash changes and refreshes on to the menu repository through a weak
 * pointer, so once the repository has gone the roster reads empty and the rest does nothing.
 */
#include "roles/terminal/till_parts.h"

#include "services/menu_repo.h"

namespace tavrin {

MenuRepoForScreens::MenuRepoForScreens(MenuRepo& repo, QObject* parent) : MenuRepoLink(parent), repo_(&repo) {}

QList<StaffMember> MenuRepoForScreens::staff() const { return repo_ ? repo_->staff() : QList<StaffMember>{}; }

void MenuRepoForScreens::setPinHash(const QString& staffId, std::optional<QString> hash) {
  if (repo_) repo_->setPinHash(staffId, std::move(hash));
}

QCoro::Task<> MenuRepoForScreens::forceRefresh() {
  QPointer<MenuRepo> repo = repo_;
  if (repo) co_await repo->forceRefresh();
}

}  // namespace tavrin
