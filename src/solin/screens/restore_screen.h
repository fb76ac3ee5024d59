#pragma once
// The restore screen's state (QML: `SolinRestoreState` under `SolinRestoreScreen`): it looks for the account's
// last backup, offers to bring it to this device, restores it, and always ends on the ready screen. Stages:
// "looking", "found", "failed", "restoring".

#include "core/platform/task_scope.h"
#include "solin/solin_api.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace tavrin {

class SolinLink;

class SolinRestoreState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT
  Q_PROPERTY(QString stage READ stage NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // "Your shop was backed up[ from dd/MM/yyyy at HH:mm]. Restoring brings ..."
  Q_PROPERTY(QString lead READ lead NOTIFY changed)

 public:
  static constexpr int kNoticeMs = 6000;

  explicit SolinRestoreState(QObject* parent = nullptr);
  void classBegin() override {}
  void componentComplete() override;
  void setLink(SolinLink* link) { link_ = link; }

  const QString& stage() const { return stage_; }
  const QString& error() const { return error_; }
  QString lead() const;

  // Asks for the latest backup (after the screen's first frame, and on "Try again").
  Q_INVOKABLE void look();
  // "Restore my shop" (only on the found page).
  Q_INVOKABLE void restore();
  // On to the ready screen, or out when no account is signed in.
  Q_INVOKABLE void carryOn();

 Q_SIGNALS:
  void changed();
  void closeRequested();
  // The ready screen takes this screen's place with these rows.
  void readyRequested(const QVariantList& rows);
  void notice(const QString& text, int ms);

 private:
  void setStage(const QString& stage, const QString& error = {});
  static QCoro::Task<> runLook(SolinRestoreState* self, SolinApi api, QString token);
  static QCoro::Task<> runRestore(SolinRestoreState* self, QPointer<SolinLink> link, SolinApi api,
                                  SolinLatestBackup latest);

  QPointer<SolinLink> link_;
  QString stage_ = QStringLiteral("looking");
  QString error_;
  std::optional<SolinLatestBackup> latest_;
  TaskScope scope_;
};

}  // namespace tavrin
