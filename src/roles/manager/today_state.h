#pragma once
// The console's Today view (QML: `TodayState`): the day's orders from the manager API ("/api/staff/orders"), the
// four figures and the first 40 rows. The answer is read on a worker when it is large; only the finished figures
// and rows reach the screen.

#include "roles/manager/manager_rules.h"
#include "roles/manager/manager_view.h"

#include <QVariantList>

namespace tavrin {

class TodayState : public ManagerView {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int orders READ orders NOTIFY changed)
  Q_PROPERTY(QString revenue READ revenue NOTIFY changed)
  Q_PROPERTY(QString average READ average NOTIFY changed)
  Q_PROPERTY(int stillOpen READ stillOpen NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

 public:
  static constexpr int kRows = 40;

  explicit TodayState(QObject* parent = nullptr);

  int orders() const { return figures_.orders; }
  QString revenue() const;
  QString average() const;
  int stillOpen() const { return figures_.stillOpen; }
  QVariantList rows() const;
  const manager_rules::TodayFigures& figures() const { return figures_; }

 protected:
  QCoro::Task<> fetch() override;

 private:
  manager_rules::TodayFigures figures_;
};

}  // namespace tavrin
