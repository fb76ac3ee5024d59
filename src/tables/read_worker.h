#pragma once
// Lists from the device API read on a worker thread: the body is decoded and each entry read into a plain record
// there, and only the finished records come back to the user-interface thread. An entry that cannot be read is
// counted and left out; a body that is not a list gives an empty read with its fault.

#include "core/domain/order.h"
#include "tables/domain/table_tab.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tavrin {

struct OrdersRead {
  QList<Order> orders;
  int unreadable = 0;
  QString firstProblem;
  bool notAList = false;
};

struct TabsRead {
  QList<TableTab> tabs;
  int unreadable = 0;
  QString firstProblem;
  bool notAList = false;
};

OrdersRead readOrdersOnWorker(QByteArray body);
TabsRead readTabsOnWorker(QByteArray body);

}  // namespace tavrin
