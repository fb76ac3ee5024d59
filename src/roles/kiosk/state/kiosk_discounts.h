#pragma once
// What lowers a kiosk bill and who the customer is: the voucher (checked with the cloud, released when dropped), the
// partner pass (a newer check, a release or a placement voids an older check's answer), the loyalty card with its
// free-wrap reward and its stamps (kept in "kiosk.loyalty.pending" until delivered), and the app customer named by
// a four-figure code. The amounts off are the rules' (roles/kiosk/rules); what is used up is used up only once an
// order is taken (`usedUp`), so a refused order leaves every discount as it was.

#include "core/domain/scan_codes.h"
#include "roles/kiosk/rules/basket.h"
#include "roles/kiosk/state/kiosk_context.h"
#include "services/partner_passes.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace tavrin::kiosk {

class KioskBasket;

// What an order takes of the discounts, read when it is placed.
struct DiscountsTaken {
  std::optional<QString> voucherCode;
  std::optional<PartnerMember> pass;
  bool redeem = false;        // the reward is to be redeemed
  QString loyaltyScan;
  double rewardValue = 0;
};

class KioskDiscounts : public KioskPart {
  Q_OBJECT

 public:
  static constexpr const char* kPendingStampsKey = "kiosk.loyalty.pending";

  KioskDiscounts(KioskContext& context, KioskBasket& basket);

  // Whether the sale is at the card machine (the card sale's, wired by the state).
  std::function<bool()> saleAtMachine;

  // --- voucher ---
  QCoro::Task<bool> applyVoucher(QString code);
  void releaseVoucher();
  double voucherOff() const;
  const std::optional<QString>& voucherCode() const { return voucherCode_; }
  double voucherAmount() const { return voucherAmount_; }
  const std::optional<QString>& voucherError() const { return voucherError_; }
  bool voucherBusy() const { return voucherBusy_; }

  // --- partner pass ---
  QCoro::Task<bool> applyPartnerPass(PartnerScan scan);
  void releasePartnerPass();
  double partnerDiscountOff() const;
  QString partnerOffer() const;
  QString partnerLabel() const;
  Json partnerOrderFields() const;
  const std::optional<PartnerMember>& partnerPass() const { return pass_; }
  const std::optional<QString>& partnerError() const { return partnerError_; }
  bool partnerBusy() const { return partnerBusy_; }
  int partnerGeneration() const { return generation_; }
  // Makes a check under way void (a placement began).
  void voidPartnerChecks() { ++generation_; }

  // --- loyalty ---
  QCoro::Task<bool> applyLoyaltyCard(QString raw);
  void forgetLoyalty();
  void applyLoyaltyReward();
  void cancelLoyaltyReward();
  bool cardAttached() const { return !loyaltyScan_.isEmpty(); }
  const QString& loyaltyScan() const { return loyaltyScan_; }
  const QString& loyaltyName() const { return loyaltyName_; }
  int loyaltyStamps() const { return loyaltyStamps_; }
  int stampTarget() const { return stampTarget_; }
  const QString& loyaltyReward() const { return loyaltyReward_; }
  bool rewardReady() const { return rewardReady_; }
  bool rewardApplied() const { return rewardApplied_; }
  std::optional<int> stampsAfterEarn() const { return stampsAfterEarn_; }
  const std::optional<QString>& loyaltyError() const { return loyaltyError_; }
  std::optional<CartLine> loyaltyRewardWrapLine() const;
  bool isWrapItem(const CartLine& line) const;
  double loyaltyRewardDiscount() const;
  std::optional<QString> loyaltyMemberId() const;
  QString loyaltyCardName() const;
  QString whoLabel() const;
  QCoro::Task<> earnLoyaltyStamp(QString orderRef, double amount);
  QCoro::Task<> flushLoyaltyStamps();

  // --- app customer ---
  QCoro::Task<std::optional<QString>> identifyAppCode(QString code);
  void identified(const QString& customerId, const QString& firstName);
  void forgetCustomer();
  const std::optional<QString>& customerId() const { return customerId_; }
  const QString& firstName() const { return firstName_; }

  // --- scan sheets ---
  void scanSheetOpened();
  void scanSheetClosed();
  int scanSheetsOpen() const { return scanSheetsOpen_; }

  // --- placement ---
  // What an order placed now takes.
  DiscountsTaken taking() const;
  // The order has been taken (by the hub, the cloud or the queue): the voucher is cleared without a release, a pass
  // with an allowance noted spent today, the pass cleared, and the reward redeemed for `orderId`.
  QCoro::Task<> usedUp(DiscountsTaken taken, QString orderId);

 Q_SIGNALS:
  // A pass check ended (with its scanned text and result); a second ask for the same text waits for it.
  void checkEnded(const QString& scanText, bool result);

 private:
  QCoro::Task<bool> verifyPass(QString scanText);
  void finishCheck();
  QCoro::Task<> flushStampsOnce();
  QCoro::Task<> redeem(QString scan, QString orderId, double value);
  // Whether the stamp was delivered; `own`: this order's stamp, whose answer is shown.
  QCoro::Task<bool> sendEarn(Json stamp, bool own);

  KioskBasket& basket_;
  PartnerPasses passes_;
  AllowanceLedger ledger_;

  std::optional<QString> voucherCode_;
  double voucherAmount_ = 0;
  std::optional<QString> voucherError_;
  bool voucherBusy_ = false;
  int voucherAsk_ = 0;  // the newest voucher check

  std::optional<PartnerMember> pass_;
  std::optional<QString> partnerError_;
  bool partnerBusy_ = false;
  int generation_ = 0;
  std::optional<QString> checkCode_;  // the scanned text of the check in flight

  QString loyaltyScan_;
  QString loyaltyName_;
  int loyaltyStamps_ = 0;
  int stampTarget_ = 10;
  QString loyaltyReward_;
  bool rewardReady_ = false;
  bool rewardApplied_ = false;
  std::optional<int> stampsAfterEarn_;
  std::optional<QString> loyaltyError_;
  bool stampFlushing_ = false;
  bool stampsAgain_ = false;  // a stamp flush asked for while one ran

  std::optional<QString> customerId_;
  QString firstName_;
  int scanSheetsOpen_ = 0;
};

}  // namespace tavrin::kiosk
