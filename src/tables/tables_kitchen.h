#pragma once
// The kitchen tickets the table store prints by itself when no hub server prints them: one per station through
// the till's printers when the role app lends them (the station's printers, else any the till has, its paired Star
// printer, its own roll), else one on its own roll. A ticket no printer took raises the print alert and is kept to
// be printed again from the till's screen ("Print again").

#include "core/domain/json.h"
#include "tables/domain/order_payload.h"
#include "tables/domain/pos_line.h"
#include "tables/kitchen_reprints.h"
#include "tables/tables_context.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

namespace tavrin {

class StationPrinters;
class TableDrafts;

class TablesKitchen : public TablesPart {
  Q_OBJECT

 public:
  TablesKitchen(TablesContext& context, TableDrafts& drafts);

  // The role app's printers and station lookup, set right after construction; each may stay absent.
  void setPrinters(StationPrinters* printers) { printers_ = printers; }
  void setStationOf(payload::StationLookup stationOf) { stationOf_ = std::move(stationOf); }
  // Which station an item goes to: the role app's lookup, else the menu's.
  payload::StationLookup stationLookup() const;
  // This device prints kitchen tickets.
  bool printsHere() const;

  // Prints the round of a document (its table, allergens and round number) unless a hub server prints it.
  QCoro::Task<> printRound(Json printDoc, int round, QList<PosLine> lines);
  // The document of one round printed for a table (`serverId` its tab, or null) with the round's allergens.
  static Json printDocFor(const QString& table, Json serverId, const QStringList& allergens);
  // Prints the kept tickets again: true when every one printed (the alert then clears).
  QCoro::Task<bool> printAgain();

  const std::optional<QString>& alert() const { return printAlert_; }
  // Why the kept tickets did not print (the printer's own words).
  QString alertWhy() const { return reprints_.why(); }
  void clearAlert();

 private:
  TableDrafts& drafts_;
  StationPrinters* printers_ = nullptr;
  payload::StationLookup stationOf_;
  std::optional<QString> printAlert_;
  KitchenReprints reprints_;
};

}  // namespace tavrin
