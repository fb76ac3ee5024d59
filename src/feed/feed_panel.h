#pragma once
// The back office's commands to the feed: the diagnostics commands of the cloud's event stream ("sendLog",
// "testRuler", "testPrint", "refresh") and the print jobs the device agent hands over.

#include "core/platform/task_scope.h"
#include "printing/receipt.h"
#include "feed/feed_core.h"

#include <QObject>

namespace tavrin {

class FeedPanel : public QObject {
 public:
  explicit FeedPanel(FeedCore& core);
  ~FeedPanel() override;

  QCoro::Task<> handleDiag(QString action);
  QCoro::Task<bool> acceptPrintJobs(Json job);

 private:
  // The sample slip of the "testPrint" command.
  Receipt testSlip() const;

  FeedCore& c_;
  FeedServices& s_;
  const FeedOptions& options_;
  TaskScope scope_;
};

}  // namespace tavrin
