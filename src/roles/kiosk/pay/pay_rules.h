#pragma once
// The rules of the kiosk's pay screen and its scan and voucher sheets as plain functions, without a screen or a
// network: the status line's text key of each word the card machine shows, the voucher code as typed or scanned and
// as shown, the greeting of the reward dialog and the texts of the floating notices.

#include <QString>

namespace tavrin::kiosk_pay {

// The text key of the pay screen's status line for the word the card machine shows; an unknown word, or none,
// reads "pay_waiting".
QString payLine(const QString& word);

// The voucher code of what was typed or scanned: trimmed, only what follows the last "/", in capitals, letters A-Z
// and digits only, at most 8 characters.
QString voucherClean(const QString& entered);
// The code as shown: up to 4 characters as they are, then the first four, "-" and the rest.
QString voucherShown(const QString& clean);
// The code as the on-screen keyboard leaves it after one more character: nothing once the code has 8.
QString voucherTyped(const QString& entered, const QString& character);
// The entered text after backspace: the code without its last character.
QString voucherBackspace(const QString& entered);
// Whether a hardware key's character joins the entered text (printable, and fewer than 200 characters held).
bool keyJoins(const QString& entered, const QString& character);

// The reward dialog's greeting: "Congratulations, <name>! 🎉", without the name when it is empty or "Guest".
QString rewardGreeting(const QString& name);
// "Voucher accepted — £4.50 off": always the pound sign, two decimals.
QString voucherNotice(double amount);
// "<partner> applied — <offer>!"
QString partnerNotice(const QString& partnerName, const QString& offer);
// The loyalty notice: the greeting ("<name> · " unless empty or "Guest"), then the ready reward, or the stamps with
// " — +1 with this order" from 5.00 to pay.
QString loyaltyNotice(const QString& name, bool rewardReady, int stamps, int target, double payable);

// The longest text any scan keeps.
inline constexpr int kScanLimit = 200;
// The shortest voucher code "Apply" sends.
inline constexpr int kShortestVoucher = 6;

}  // namespace tavrin::kiosk_pay
