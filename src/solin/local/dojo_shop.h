#pragma once
// The shop's own record about Dojo, the meta value "dojo" of its store: the machine beside this till
// ("terminalId", "terminalApiId"), the time of the last captured sale ("lastPaymentAt") and the last check of the
// merchant id printed on the card receipts against the one the owner gave ("midCheck"). It holds nothing itself:
// every read goes to the store and every change rewrites the whole record. The key is never part of it.

#include "solin/local/dojo_local.h"

#include <memory>

namespace tavrin {

class DevLog;
class ShopDb;

class ShopDojoRecord : public DojoShop {
 public:
  static constexpr const char* kMetaKey = "dojo";

  // `log` takes the merchant-id check's line; none: nothing is logged.
  explicit ShopDojoRecord(std::shared_ptr<ShopDb> db, DevLog* log = nullptr);

  QString terminalId() override;
  QString terminalApiId() override;
  void chooseTerminal(const QString& terminalId, const QString& terminalApiId) override;
  void clearTerminal() override;
  Json midCheckDetail() override;
  // Notes the sale's time and, unless a conclusive check was made for this account MID already, checks the MID
  // on its receipt. Throws when the store cannot be written.
  void noteCapturedSale(std::optional<QString> accountMid, QDateTime at, Json receipt) override;

 private:
  Json record();
  // Puts the fields over the stored record and writes it back.
  void set(const Json& fields);

  std::shared_ptr<ShopDb> db_;
  DevLog* log_;
};

}  // namespace tavrin
