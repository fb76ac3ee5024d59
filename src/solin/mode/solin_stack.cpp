#include "solin/mode/solin_stack.h"

#include "core/platform/tasks.h"

namespace tavrin {

namespace {

ShopRandom randomOf(const std::optional<quint64>& seed) { return seed ? ShopRandom(*seed) : ShopRandom(); }

}  // namespace

SolinStack::SolinStack(SolinStackServices s)
    : random(randomOf(s.randomSeed)),
      session(SolinSessionServices{s.prefs, s.secrets, s.clock, s.log, s.installId}, s.sessionOptions),
      mode(SolinModeServices{s.zone, s.clock, s.log, s.prefs, s.secrets, s.pins, random, s.appSupport, s.bases, {},
                             s.stopRemoteJobs}),
      backup(SolinBackupServices{session, mode, s.zone, s.cloudBase, s.clock, s.log, s.apiOptions, s.largestRestore}) {
  QPointer<DevLog> log(&s.log);
  QPointer<SolinBackup> b(&backup);
  auto send = [b, log](const QString& trigger, bool onlyWhenOwed) {
    if (!b) return;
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

SolinStack::~SolinStack() { mode.uninstall(); }

}  // namespace tavrin
