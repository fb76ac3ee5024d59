/*
 * Adds up the quantities and prices of a parked ticket and the subtotals of a bill round afresh on
 * each call.
 */
#include "tables/domain/table_values.h"

namespace tavrin {

int HeldTicket::count() const {
  int n = 0;
  for (const PosLine& l : lines) n += l.qty;
  return n;
}

double HeldTicket::total() const {
  double sum = 0;
  for (const PosLine& l : lines) sum += l.unitPrice() * l.qty;
  return sum;
}

double RoundView::total() const {
  double sum = 0;
  for (const BillLine& l : lines) sum += l.subtotal;
  return sum;
}

}  // namespace tavrin
