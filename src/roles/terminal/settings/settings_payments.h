#pragma once
// "Payments": how this till takes card payments and the way to its card machine: on a mobile till the machine
// offered first, on a stand-alone till the stand-alone card machine's set-up and the backup tile, and where the
// in-app card reader's provider is active its own settings.
//
// The backup tile (`BackupTile`) shows the stand-alone shop's backup state and backs up on request, one backup at
// a time from the tile; a backup that does not go stays owed.

#include "roles/terminal/settings/settings_section.h"

#include <qcoro/qcorotask.h>

namespace tavrin {

class BackupTile : public SettingsSection {
  Q_OBJECT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(bool warning READ warning NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)

 public:
  static constexpr int kNoticeMs = 4000;

  explicit BackupTile(SettingsContext& context, QObject* parent = nullptr);

  // A stand-alone account with a token.
  bool shown() const;
  // The backup server was last reached 30 days ago or more.
  bool warning() const;
  QString subtitle() const;
  bool busy() const { return busy_; }

  Q_INVOKABLE void backUp();
  QCoro::Task<> backUpNow();

 private:
  bool busy_ = false;
};

class SettingsPayments : public SettingsSection {
  Q_OBJECT
  Q_PROPERTY(bool mobile READ mobile NOTIFY changed)
  Q_PROPERTY(bool solin READ solin NOTIFY changed)
  Q_PROPERTY(QString offeredFirst READ offeredFirst NOTIFY changed)
  Q_PROPERTY(QString solinCardLine READ solinCardLine NOTIFY changed)
  Q_PROPERTY(QString cardRow READ cardRow NOTIFY changed)
  Q_PROPERTY(QString terminal READ terminal NOTIFY changed)
  Q_PROPERTY(bool readerActive READ readerActive NOTIFY changed)
  Q_PROPERTY(QObject* backup READ backupObject CONSTANT)

 public:
  static constexpr int kNoticeMs = 4000;

  explicit SettingsPayments(SettingsContext& context, QObject* parent = nullptr);

  bool mobile() const;
  bool solin() const;
  QString offeredFirst() const;
  QString solinCardLine() const;
  QString cardRow() const;
  // The chosen terminal, "" when none (the row is hidden).
  QString terminal() const;
  bool readerActive() const;
  BackupTile& backup() { return backup_; }
  QObject* backupObject() { return &backup_; }

  // The card-machine picker; a machine picked is offered first from then on.
  Q_INVOKABLE void pickMachine();
  // The stand-alone card machine's set-up, then the profile read again.
  Q_INVOKABLE void openCardMachine();
  // The in-app reader's own settings, when it can start here.
  Q_INVOKABLE void openReader();

  QCoro::Task<> pickMachineNow();
  QCoro::Task<> openCardMachineNow();
  QCoro::Task<> openReaderNow();

 private:
  BackupTile backup_;
};

}  // namespace tavrin
