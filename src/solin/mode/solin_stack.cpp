/*
 * Makes the stand-alone objects in member order and joins them with callbacks, so that they need
 * not know each other. Hooks from the mode start detached backup tasks, and the mode gets its
 * terminal clients through makeDojo.
 */
#include "solin/mode/solin_stack.h"

#include "core/platform/tasks.h"

namespace tavrin {

namespace {

ShopRandom randomOf(const std::optional<quint64>& seed) { return seed ? ShopRandom(*seed) : ShopRandom(); }

}  // namespace

// The client factory reads zone_, dojoBase_ and others that are set after mode, so it must not run
// while mode is being constructed.
SolinStack::SolinStack(SolinStackServices s)
    : random(randomOf(s.randomSeed)),
      dojoKeys(s.secrets),
      session(SolinSessionServices{s.prefs, s.secrets, s.clock, s.log, s.installId}, s.sessionOptions),
      mode(SolinModeServices{s.zone, s.clock, s.log, s.prefs, s.secrets, s.pins, random, s.appSupport, s.bases,
                             [this](const QString& accountId) -> std::shared_ptr<DojoLocal> { return makeDojo(accountId); },
                             s.stopRemoteJobs}),
      backup(SolinBackupServices{session, mode, s.zone, s.cloudBase, s.clock, s.log, s.apiOptions, s.largestRestore}),
      zone_(s.zone),
      clock_(s.clock),
      log_(s.log),
      dojoBase_(s.dojoBase),
      dojoTimings_(s.dojoTimings) {
  session.setForgetDojoKey([keys = &dojoKeys](QString accountId) -> QCoro::Task<> {
    co_await DojoKeys::forget(*keys, std::move(accountId));
  });
  QPointer<DevLog> log(&s.log);
  QPointer<SolinBackup> b(&backup);
  auto send = [b, log](const QString& trigger, bool onlyWhenOwed) {
    if (!b) return;
    // The coroutine takes its values as parameters, which are copied into its frame; captures
    // would go with the lambda object while the task still runs.
    auto task = [](QPointer<SolinBackup> b, QString trigger, bool owed) -> QCoro::Task<> {
      if (!b) co_return;
      auto sending = owed ? b->whenOwed(trigger) : b->dayClosed();
      co_await std::move(sending);
    };
    runDetached(task(b, trigger, onlyWhenOwed), log, QStringLiteral("solin"), QStringLiteral("a backup"));
  };
  SolinMode::BackupHooks hooks;
  hooks.dayClosed = [send] { send(QStringLiteral("close"), false); };
  hooks.setUpEnded = [b] {
    if (b) b->setUpEnded();
  };
  hooks.putBackAtLaunch = [send] { send(QStringLiteral("launch"), true); };
  mode.setBackupHooks(std::move(hooks));
}

// The body runs before the members are destroyed, so the shop comes down while the session, the
// keys and the backup still exist.
SolinStack::~SolinStack() { mode.uninstall(); }

std::shared_ptr<DojoClient> SolinStack::makeDojo(const QString& accountId) {
  if (!dojoBase_) return nullptr;
  QPointer<SolinSession> who(&session);
  auto ids = [who] { return who ? who->dojoIds() : DojoIds(); };
  return std::make_shared<DojoClient>(DojoClientServices{zone_, clock_, dojoKeys, log_, ids, *dojoBase_, dojoTimings_},
                                      accountId);
}

}  // namespace tavrin
