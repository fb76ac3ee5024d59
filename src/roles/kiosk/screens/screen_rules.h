#pragma once
// The kiosk screens' rules as plain functions, without a screen: the heading's letter spacing, the on-screen
// keyboard's rows and bottom keys, the allergen chips and the allergen button's label, how many option questions
// the item sheet shows (`revealedCount`), the flight of an added item to the basket, the attract screen's pictures,
// headlines and hidden hold.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tavrin::kiosk_screens {

// --- heading -----------------------------------------------------------------------------------------------------

// 2.5 above 34 logical pixels, 5 at 34 and below.
double headingLetterSpacing(double size);

// --- on-screen keyboard ------------------------------------------------------------------------------------------

// The character rows, top to bottom: "1234567890" first when `digits`, then the three letter rows in capitals or
// small letters.
QStringList keyboardRows(bool digits, bool capitals);

struct BottomKey {
  QString key;    // "clear", "space", "backspace", "done"
  QString kind;   // "muted", "normal", "primary"
  int shares = 0;
  bool operator==(const BottomKey&) const = default;
};
// clear 3, space 6 (left out with `noSpace`), backspace 3, done 3.
QList<BottomKey> bottomKeys(bool noSpace);

// --- allergens ---------------------------------------------------------------------------------------------------

// The 14 allergens by their English names, in the order the chips stand.
const QStringList& allergens();
// The chip's label in the language `languageCode`; the English name for English and for a language without a
// column (and for a name outside the 14).
QString allergenLabel(const QString& english, const QString& languageCode);
// The button's label for the chosen names, in the order chosen: the names joined by ", " in capitals; the empty
// text when none is chosen (the button then shows the "allergies" text).
QString allergenButtonLabel(const QStringList& chosen);
// `avoid` with `name` added at its end when absent, taken out when present.
QStringList toggledAllergen(const QStringList& avoid, const QString& name);

// --- reveal ------------------------------------------------------------------------------------------------------

using GroupTest = std::function<bool(int)>;
// Walks the positions 0 … count − 1: a hidden one and an answered one are passed over; the first answerable one
// stops the walk at its position + 1. No stop: `count`.
int revealedCount(const GroupTest& isAnswerable, int count, const GroupTest& isHidden, const GroupTest& isAnswered);

// --- fly to cart -------------------------------------------------------------------------------------------------

inline constexpr int kFlightMs = 700;

// The standard ease-in-out cubic curve over 0 … 1.
double easeInOutCubic(double v);

struct FlightFrame {
  QRectF rect;  // the flying square
  double opacity = 1;
  double radius = 0;  // its corners
};
// Where the picture flying from `from` is at the animation's value `v` (0 … 1), towards `to` (none: a 40 × 40 box
// 400 px below `from`, its left edge at the middle of `from`).
FlightFrame flightFrame(double v, const QRectF& from, const std::optional<QRectF>& to);
// The box a flight aims at when the basket icon is not on screen.
QRectF fallbackTarget(const QRectF& from);

// --- attract screen ----------------------------------------------------------------------------------------------

struct HeroSource {
  QString image;
  bool featured = false;
};
// The brand's own list as it comes when not empty; otherwise at most 6 addresses, each trimmed, empty ones left
// out and each taken once: the brand's hero picture, the featured items' pictures, then every item's, in menu order.
QStringList heroImages(const QStringList& brandHeroImages, const QString& brandHeroImage,
                       const QList<HeroSource>& items);
// The picture shown for an index kept across menus: the index modulo the count (0 without pictures).
int shownPicture(int index, int count);
// The attract screen's headline: the brand's text in English, the translated screen text in any other language.
QString headline(bool translated, const QString& screenText, const QString& brandText);

inline constexpr int kSetupHoldMs = 3000;
// A press held this long on the hidden hold area opens the setup; a shorter one is an ordinary tap.
bool holdOpensSetup(qint64 heldMs);

}  // namespace tavrin::kiosk_screens
