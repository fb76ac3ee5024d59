/*
 * Keeps one macro table of colour names with their ARGB values and expands it into the forms the
 * program reads: compile-time QRgb constants for C++, static QColor getters, and the list that
 * `table()` returns. Each expansion defines a small row macro, hands it to `TAVRIN_PALETTE` as `X`
 * and undefines it afterwards, so a changed value reaches all three forms at the next build. A
 * read from QML goes through the hand-written property to the getter of the same name. The colours
 * are fixed when the program is compiled and nothing here changes at run time, so no order of
 * calls is needed.
 */
#pragma once
// The application's named colours, each defined here once (QML: `AppPalette`, e.g. `AppPalette.red700`). Screens
// use these names and never write a colour out; the brand's colours of the moment are `AppColors`, and the looks
// (`AppTheme`'s dark look and light till theme, the stand-alone set-up screens' `SolinColors`) give some of them
// the roles they play there. A new colour is one line in the table and one property of `AppPalette`.
//
// The tone names (`red700`, `gray500`, …) go from light (50, 100) to dark (900, 950) within a hue.

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <utility>
#include <vector>

// X(name, ARGB) for every colour.
#define TAVRIN_PALETTE(X) \
  /* The brand's colours before a brand is applied (AppColors) */ \
  X(brandPrimary, 0xFFD62828u) \
  X(brandAccent, 0xFFF77F00u) \
  /* Black, white and black see-through (shadows, dims, the sky's shade) */ \
  X(black, 0xFF000000u) \
  X(white, 0xFFFFFFFFu) \
  X(black13, 0x22000000u) \
  X(black35, 0x59000000u) \
  X(black40, 0x66000000u) \
  X(black60, 0x99000000u) \
  X(black65, 0xA6000000u) \
  X(black70, 0xB3000000u) \
  X(black88, 0xE0000000u) \
  X(white20, 0x33FFFFFFu) \
  /* The dark look: screen, raised surfaces, fields, tonal controls and keys, lines (AppTheme) */ \
  X(darkBackground, 0xFF101418u) \
  X(darkSurface, 0xFF1C2128u) \
  X(darkField, 0xFF161B22u) \
  X(darkControl, 0xFF1F2630u) \
  X(darkLine, 0xFF30363Du) \
  X(darkControlPressed, 0xFF2D333Bu) \
  X(darkControlChosen, 0xFF23303Fu) \
  X(darkControlDisabled, 0xFF3A3F47u) \
  X(darkFieldChosen, 0xFF263041u) \
  X(darkSurfaceOver, 0xFF15191Eu) \
  X(logShade, 0xFF161B21u) \
  X(night, 0xFF0B0F14u) \
  X(night95, 0xF20B0F14u) \
  X(totalsNight, 0xFF0B0E11u) \
  X(checkoutNight, 0xFF0B1220u) \
  X(qrBackdrop, 0xFF1F1F1Fu) \
  X(iconRing, 0xFF141414u) \
  /* Dark washes behind a state (error, missing, to go, paid, chosen, staff roles) */ \
  X(darkRedFill, 0xFF3B1212u) \
  X(darkRedWash, 0xFF2A1517u) \
  X(darkAmberWash, 0xFF2A2110u) \
  X(togoWash, 0xFF2A2411u) \
  X(darkAmberPicked, 0xFF3A2A18u) \
  X(darkAmberFill, 0xFF3B2A06u) \
  X(darkGreenFill, 0xFF12301Eu) \
  X(tableBlue, 0xFF1E3A5Fu) \
  X(managerChip, 0xFF3B2A5Cu) \
  X(kitchenChip, 0xFF5C3B1Eu) \
  /* The light till theme: the warm screen background, and the light cards' lines and inks */ \
  X(warmBackground, 0xFFF6F4F0u) \
  X(nearBlack, 0xFF1A1A1Au) \
  X(cardBorder, 0xFFE6E3DEu) \
  X(faint, 0xFFE4DFD4u) \
  X(barIdle, 0xFFDCD7CCu) \
  X(freeGrey, 0xFFB6B0A4u) \
  X(freeGround, 0xFFFAF8F4u) \
  X(mutedTile, 0xFFF1EFEBu) \
  X(billPaper, 0xFFFAFAF7u) \
  X(receiptPaper, 0xFFFFFDF7u) \
  X(statusBlue, 0xFF0C447Cu) \
  X(darkBrown, 0xFF3B2E22u) \
  X(amberStripBorder, 0xFFFCD9B6u) \
  /* The hub's day on paper: grounds, inks and its green and brown */ \
  X(paper, 0xFFFAF9F6u) \
  X(paperShade, 0xFFF1EEE7u) \
  X(paperPressed, 0xFFEFEBE3u) \
  X(sheetShade, 0xFFF6F3EEu) \
  X(linesGround, 0xFFFCFBF8u) \
  X(hubMuted, 0xFF6B6459u) \
  X(hubStone, 0xFF5F5A52u) \
  X(hubGrey, 0xFF9A9285u) \
  X(hubBrown, 0xFFA6402Eu) \
  X(hubGreen, 0xFF2E7D57u) \
  X(hubBlue, 0xFF274863u) \
  /* The live room map */ \
  X(mapGround, 0xFFFBF8F3u) \
  X(mapInk, 0xFF1A1613u) \
  X(mapGrey, 0xFF6B655Au) \
  X(mapAmber, 0xFFB0731Au) \
  /* The home's sky without a photograph, and the skyline drawn over it */ \
  X(skyTop, 0xFF17293Fu) \
  X(skyMiddle, 0xFF3C5876u) \
  X(skyGlow, 0xFFC98A4Bu) \
  X(skyGround, 0xFF20160Fu) \
  X(skylineInk, 0xFF0A0F16u) \
  X(skylineLight, 0xFFE8C27Au) \
  /* The till's own greys and greens of its rails and bars */ \
  X(railIdle, 0xFFC4C9D1u) \
  X(arrangeGrey, 0xFF8B93A0u) \
  X(padMuted, 0xFFAAB4C3u) \
  X(liveGreen, 0xFF6EE7A8u) \
  /* The signal scale from red through white to green */ \
  X(signalRed, 0xFFED2939u) \
  X(signalGreen, 0xFF009639u) \
  /* The order-status board and signage */ \
  X(boardInk, 0xFF111111u) \
  X(boardRule, 0xFF2A2A2Au) \
  /* The kiosk's look: its gold, cream cards with beige lines, the dining choice's night, the keyboard's panel */ \
  X(kioskGold, 0xFFC9A227u) \
  X(kioskDarkGold, 0xFF8A6D12u) \
  X(kioskCream, 0xFFFBF7EFu) \
  X(kioskBeige, 0xFFE6DAC3u) \
  X(kioskNight, 0xFF0F0F10u) \
  X(kioskKeyPanel, 0xFFE8E4DEu) \
  X(kioskKeyMuted, 0xFFCDC7BEu) \
  /* Greys */ \
  X(gray100, 0xFFF3F4F6u) \
  X(gray200, 0xFFE5E7EBu) \
  X(gray300, 0xFFD1D5DBu) \
  X(gray400, 0xFF9CA3AFu) \
  X(gray500, 0xFF6B7280u) \
  X(gray600, 0xFF4B5563u) \
  X(gray700, 0xFF374151u) \
  X(gray800, 0xFF1F2937u) \
  X(gray900, 0xFF111827u) \
  X(slate50, 0xFFF8FAFCu) \
  X(slate100, 0xFFF1F5F9u) \
  X(slate200, 0xFFE2E8F0u) \
  X(slate300, 0xFFCBD5E1u) \
  X(slate500, 0xFF64748Bu) \
  X(slate700, 0xFF334155u) \
  X(slate800, 0xFF1E293Bu) \
  X(zinc500, 0xFF71717Au) \
  X(zinc700, 0xFF3F3F46u) \
  X(zinc900, 0xFF18181Bu) \
  X(zinc950, 0xFF09090Bu) \
  X(blueGrey50, 0xFFECEFF1u) \
  /* Warm greys (the stand-alone set-up screens, SolinColors) */ \
  X(stone100, 0xFFF5F5F4u) \
  X(stone200, 0xFFE7E5E4u) \
  X(stone300, 0xFFD6D3D1u) \
  X(stone400, 0xFFA8A29Eu) \
  X(stoneHint, 0xFF8A847Fu) \
  X(stone500, 0xFF78716Cu) \
  X(stone600, 0xFF57534Eu) \
  X(stone700, 0xFF44403Cu) \
  X(stone800, 0xFF292524u) \
  X(stone900, 0xFF1C1917u) \
  X(stone950, 0xFF0C0A09u) \
  /* Reds */ \
  X(red100, 0xFFFEE2E2u) \
  X(red200, 0xFFFECACAu) \
  X(red300, 0xFFFCA5A5u) \
  X(red400, 0xFFF87171u) \
  X(red500, 0xFFEF4444u) \
  X(red600, 0xFFDC2626u) \
  X(red700, 0xFFB91C1Cu) \
  X(red800, 0xFF991B1Bu) \
  X(red900, 0xFF7F1D1Du) \
  X(deepRed, 0xFFC62828u) \
  X(brightRed, 0xFFFF5252u) \
  /* Oranges, ambers and yellows */ \
  X(orange50, 0xFFFFF7EDu) \
  X(orange100, 0xFFFFE0B2u) \
  X(orange600, 0xFFEA580Cu) \
  X(orange700, 0xFFC2410Cu) \
  X(orange800, 0xFF9A3412u) \
  X(orange900, 0xFF7C2D12u) \
  X(deepOrange, 0xFFEF6C00u) \
  X(amber100, 0xFFFEF3C7u) \
  X(amber200, 0xFFFDE68Au) \
  X(amber300, 0xFFFCD34Du) \
  X(amber400, 0xFFFBBF24u) \
  X(amber500, 0xFFF59E0Bu) \
  X(amber600, 0xFFD97706u) \
  X(amber700, 0xFFB45309u) \
  X(amber800, 0xFF92400Eu) \
  X(amber900, 0xFF78350Fu) \
  X(paleAmber, 0xFFFFECB3u) \
  X(lightAmber, 0xFFFFE082u) \
  X(deepAmber, 0xFFFFA000u) \
  X(yellow400, 0xFFFACC15u) \
  /* Greens */ \
  X(green50, 0xFFF0FDF4u) \
  X(green100, 0xFFDCFCE7u) \
  X(green200, 0xFFBBF7D0u) \
  X(green300, 0xFF86EFACu) \
  X(green400, 0xFF4ADE80u) \
  X(green500, 0xFF22C55Eu) \
  X(green600, 0xFF16A34Au) \
  X(green700, 0xFF15803Du) \
  X(green800, 0xFF166534u) \
  X(green900, 0xFF14532Du) \
  X(deepGreen, 0xFF2E7D32u) \
  X(emerald50, 0xFFECFDF5u) \
  /* Blues and violets */ \
  X(blue50, 0xFFEFF6FFu) \
  X(blue200, 0xFFBFDBFEu) \
  X(blue500, 0xFF3B82F6u) \
  X(blue600, 0xFF2563EBu) \
  X(blue700, 0xFF1D4ED8u) \
  X(blue900, 0xFF1E3A8Au) \
  X(cyan600, 0xFF0891B2u) \
  X(violet600, 0xFF7C3AEDu) \
  X(purple400, 0xFFC084FCu)

namespace tavrin {

// The colours as plain values, for the C++ that draws or sets a look.
namespace palette {
// Turns one row into one constant: `X(red700, 0xFFB91C1Cu)` becomes `inline constexpr QRgb red700
// = 0xFFB91C1Cu;`. The semicolon belongs to the row macro because the table puts nothing between
// its rows. `inline` lets each source file that includes this header share one definition, and
// `constexpr` lets a colour be used where a compile-time value is needed. The value is a plain
// number with alpha in its top byte, so C++ code that makes a QColor from it has to go through
// `QColor::fromRgba` to keep the transparency, as `installAppLook` does with `palette::night`.
#define TAVRIN_PALETTE_VALUE(name, argb) inline constexpr QRgb name = argb;
// The row macro is passed by name only; it expands once the table has put it before each pair of
// brackets. Names must be valid C++ identifiers and may occur once, since a second row of the same
// name would redefine the constant and stop the build. The inner namespace keeps short names such
// as `black`, `white` and `paper` out of `tavrin` itself. Inside the table, notes have to be
// written as block comments: its lines are joined by backslashes, so a `//` comment would swallow
// all the rows after it. For the same reason each row but the last ends in a backslash.
TAVRIN_PALETTE(TAVRIN_PALETTE_VALUE)
#undef TAVRIN_PALETTE_VALUE
}  // namespace palette

// Gives QML the table as a singleton whose properties hold no data of their own:
// `AppPalette.red700` calls `red700()`, which builds the colour from 0xFFB91C1C, that is opaque
// with red 185, green 28 and blue 28. The property lines are not made from the table, so the two
// have to be kept in step by hand. A property without a row fails to build, as its getter does not
// exist. A row without a property builds without complaint: C++ and `table()` have the colour, but
// QML reads it as undefined. `CONSTANT` promises that the value never changes, so there is no
// change signal and bindings are not evaluated again on its account.
class AppPalette : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QColor brandPrimary READ brandPrimary CONSTANT)
  Q_PROPERTY(QColor brandAccent READ brandAccent CONSTANT)
  Q_PROPERTY(QColor black READ black CONSTANT)
  Q_PROPERTY(QColor white READ white CONSTANT)
  Q_PROPERTY(QColor black13 READ black13 CONSTANT)
  Q_PROPERTY(QColor black35 READ black35 CONSTANT)
  Q_PROPERTY(QColor black40 READ black40 CONSTANT)
  Q_PROPERTY(QColor black60 READ black60 CONSTANT)
  Q_PROPERTY(QColor black65 READ black65 CONSTANT)
  Q_PROPERTY(QColor black70 READ black70 CONSTANT)
  Q_PROPERTY(QColor black88 READ black88 CONSTANT)
  Q_PROPERTY(QColor white20 READ white20 CONSTANT)
  Q_PROPERTY(QColor darkBackground READ darkBackground CONSTANT)
  Q_PROPERTY(QColor darkSurface READ darkSurface CONSTANT)
  Q_PROPERTY(QColor darkField READ darkField CONSTANT)
  Q_PROPERTY(QColor darkControl READ darkControl CONSTANT)
  Q_PROPERTY(QColor darkLine READ darkLine CONSTANT)
  Q_PROPERTY(QColor darkControlPressed READ darkControlPressed CONSTANT)
  Q_PROPERTY(QColor darkControlChosen READ darkControlChosen CONSTANT)
  Q_PROPERTY(QColor darkControlDisabled READ darkControlDisabled CONSTANT)
  Q_PROPERTY(QColor darkFieldChosen READ darkFieldChosen CONSTANT)
  Q_PROPERTY(QColor darkSurfaceOver READ darkSurfaceOver CONSTANT)
  Q_PROPERTY(QColor logShade READ logShade CONSTANT)
  Q_PROPERTY(QColor night READ night CONSTANT)
  Q_PROPERTY(QColor night95 READ night95 CONSTANT)
  Q_PROPERTY(QColor totalsNight READ totalsNight CONSTANT)
  Q_PROPERTY(QColor checkoutNight READ checkoutNight CONSTANT)
  Q_PROPERTY(QColor qrBackdrop READ qrBackdrop CONSTANT)
  Q_PROPERTY(QColor iconRing READ iconRing CONSTANT)
  Q_PROPERTY(QColor darkRedFill READ darkRedFill CONSTANT)
  Q_PROPERTY(QColor darkRedWash READ darkRedWash CONSTANT)
  Q_PROPERTY(QColor darkAmberWash READ darkAmberWash CONSTANT)
  Q_PROPERTY(QColor togoWash READ togoWash CONSTANT)
  Q_PROPERTY(QColor darkAmberPicked READ darkAmberPicked CONSTANT)
  Q_PROPERTY(QColor darkAmberFill READ darkAmberFill CONSTANT)
  Q_PROPERTY(QColor darkGreenFill READ darkGreenFill CONSTANT)
  Q_PROPERTY(QColor tableBlue READ tableBlue CONSTANT)
  Q_PROPERTY(QColor managerChip READ managerChip CONSTANT)
  Q_PROPERTY(QColor kitchenChip READ kitchenChip CONSTANT)
  Q_PROPERTY(QColor warmBackground READ warmBackground CONSTANT)
  Q_PROPERTY(QColor nearBlack READ nearBlack CONSTANT)
  Q_PROPERTY(QColor cardBorder READ cardBorder CONSTANT)
  Q_PROPERTY(QColor faint READ faint CONSTANT)
  Q_PROPERTY(QColor barIdle READ barIdle CONSTANT)
  Q_PROPERTY(QColor freeGrey READ freeGrey CONSTANT)
  Q_PROPERTY(QColor freeGround READ freeGround CONSTANT)
  Q_PROPERTY(QColor mutedTile READ mutedTile CONSTANT)
  Q_PROPERTY(QColor billPaper READ billPaper CONSTANT)
  Q_PROPERTY(QColor receiptPaper READ receiptPaper CONSTANT)
  Q_PROPERTY(QColor statusBlue READ statusBlue CONSTANT)
  Q_PROPERTY(QColor darkBrown READ darkBrown CONSTANT)
  Q_PROPERTY(QColor amberStripBorder READ amberStripBorder CONSTANT)
  Q_PROPERTY(QColor paper READ paper CONSTANT)
  Q_PROPERTY(QColor paperShade READ paperShade CONSTANT)
  Q_PROPERTY(QColor paperPressed READ paperPressed CONSTANT)
  Q_PROPERTY(QColor sheetShade READ sheetShade CONSTANT)
  Q_PROPERTY(QColor linesGround READ linesGround CONSTANT)
  Q_PROPERTY(QColor hubMuted READ hubMuted CONSTANT)
  Q_PROPERTY(QColor hubStone READ hubStone CONSTANT)
  Q_PROPERTY(QColor hubGrey READ hubGrey CONSTANT)
  Q_PROPERTY(QColor hubBrown READ hubBrown CONSTANT)
  Q_PROPERTY(QColor hubGreen READ hubGreen CONSTANT)
  Q_PROPERTY(QColor hubBlue READ hubBlue CONSTANT)
  Q_PROPERTY(QColor mapGround READ mapGround CONSTANT)
  Q_PROPERTY(QColor mapInk READ mapInk CONSTANT)
  Q_PROPERTY(QColor mapGrey READ mapGrey CONSTANT)
  Q_PROPERTY(QColor mapAmber READ mapAmber CONSTANT)
  Q_PROPERTY(QColor skyTop READ skyTop CONSTANT)
  Q_PROPERTY(QColor skyMiddle READ skyMiddle CONSTANT)
  Q_PROPERTY(QColor skyGlow READ skyGlow CONSTANT)
  Q_PROPERTY(QColor skyGround READ skyGround CONSTANT)
  Q_PROPERTY(QColor skylineInk READ skylineInk CONSTANT)
  Q_PROPERTY(QColor skylineLight READ skylineLight CONSTANT)
  Q_PROPERTY(QColor railIdle READ railIdle CONSTANT)
  Q_PROPERTY(QColor arrangeGrey READ arrangeGrey CONSTANT)
  Q_PROPERTY(QColor padMuted READ padMuted CONSTANT)
  Q_PROPERTY(QColor liveGreen READ liveGreen CONSTANT)
  Q_PROPERTY(QColor signalRed READ signalRed CONSTANT)
  Q_PROPERTY(QColor signalGreen READ signalGreen CONSTANT)
  Q_PROPERTY(QColor boardInk READ boardInk CONSTANT)
  Q_PROPERTY(QColor boardRule READ boardRule CONSTANT)
  Q_PROPERTY(QColor kioskGold READ kioskGold CONSTANT)
  Q_PROPERTY(QColor kioskDarkGold READ kioskDarkGold CONSTANT)
  Q_PROPERTY(QColor kioskCream READ kioskCream CONSTANT)
  Q_PROPERTY(QColor kioskBeige READ kioskBeige CONSTANT)
  Q_PROPERTY(QColor kioskNight READ kioskNight CONSTANT)
  Q_PROPERTY(QColor kioskKeyPanel READ kioskKeyPanel CONSTANT)
  Q_PROPERTY(QColor kioskKeyMuted READ kioskKeyMuted CONSTANT)
  Q_PROPERTY(QColor gray100 READ gray100 CONSTANT)
  Q_PROPERTY(QColor gray200 READ gray200 CONSTANT)
  Q_PROPERTY(QColor gray300 READ gray300 CONSTANT)
  Q_PROPERTY(QColor gray400 READ gray400 CONSTANT)
  Q_PROPERTY(QColor gray500 READ gray500 CONSTANT)
  Q_PROPERTY(QColor gray600 READ gray600 CONSTANT)
  Q_PROPERTY(QColor gray700 READ gray700 CONSTANT)
  Q_PROPERTY(QColor gray800 READ gray800 CONSTANT)
  Q_PROPERTY(QColor gray900 READ gray900 CONSTANT)
  Q_PROPERTY(QColor slate50 READ slate50 CONSTANT)
  Q_PROPERTY(QColor slate100 READ slate100 CONSTANT)
  Q_PROPERTY(QColor slate200 READ slate200 CONSTANT)
  Q_PROPERTY(QColor slate300 READ slate300 CONSTANT)
  Q_PROPERTY(QColor slate500 READ slate500 CONSTANT)
  Q_PROPERTY(QColor slate700 READ slate700 CONSTANT)
  Q_PROPERTY(QColor slate800 READ slate800 CONSTANT)
  Q_PROPERTY(QColor zinc500 READ zinc500 CONSTANT)
  Q_PROPERTY(QColor zinc700 READ zinc700 CONSTANT)
  Q_PROPERTY(QColor zinc900 READ zinc900 CONSTANT)
  Q_PROPERTY(QColor zinc950 READ zinc950 CONSTANT)
  Q_PROPERTY(QColor blueGrey50 READ blueGrey50 CONSTANT)
  Q_PROPERTY(QColor stone100 READ stone100 CONSTANT)
  Q_PROPERTY(QColor stone200 READ stone200 CONSTANT)
  Q_PROPERTY(QColor stone300 READ stone300 CONSTANT)
  Q_PROPERTY(QColor stone400 READ stone400 CONSTANT)
  Q_PROPERTY(QColor stoneHint READ stoneHint CONSTANT)
  Q_PROPERTY(QColor stone500 READ stone500 CONSTANT)
  Q_PROPERTY(QColor stone600 READ stone600 CONSTANT)
  Q_PROPERTY(QColor stone700 READ stone700 CONSTANT)
  Q_PROPERTY(QColor stone800 READ stone800 CONSTANT)
  Q_PROPERTY(QColor stone900 READ stone900 CONSTANT)
  Q_PROPERTY(QColor stone950 READ stone950 CONSTANT)
  Q_PROPERTY(QColor red100 READ red100 CONSTANT)
  Q_PROPERTY(QColor red200 READ red200 CONSTANT)
  Q_PROPERTY(QColor red300 READ red300 CONSTANT)
  Q_PROPERTY(QColor red400 READ red400 CONSTANT)
  Q_PROPERTY(QColor red500 READ red500 CONSTANT)
  Q_PROPERTY(QColor red600 READ red600 CONSTANT)
  Q_PROPERTY(QColor red700 READ red700 CONSTANT)
  Q_PROPERTY(QColor red800 READ red800 CONSTANT)
  Q_PROPERTY(QColor red900 READ red900 CONSTANT)
  Q_PROPERTY(QColor deepRed READ deepRed CONSTANT)
  Q_PROPERTY(QColor brightRed READ brightRed CONSTANT)
  Q_PROPERTY(QColor orange50 READ orange50 CONSTANT)
  Q_PROPERTY(QColor orange100 READ orange100 CONSTANT)
  Q_PROPERTY(QColor orange600 READ orange600 CONSTANT)
  Q_PROPERTY(QColor orange700 READ orange700 CONSTANT)
  Q_PROPERTY(QColor orange800 READ orange800 CONSTANT)
  Q_PROPERTY(QColor orange900 READ orange900 CONSTANT)
  Q_PROPERTY(QColor deepOrange READ deepOrange CONSTANT)
  Q_PROPERTY(QColor amber100 READ amber100 CONSTANT)
  Q_PROPERTY(QColor amber200 READ amber200 CONSTANT)
  Q_PROPERTY(QColor amber300 READ amber300 CONSTANT)
  Q_PROPERTY(QColor amber400 READ amber400 CONSTANT)
  Q_PROPERTY(QColor amber500 READ amber500 CONSTANT)
  Q_PROPERTY(QColor amber600 READ amber600 CONSTANT)
  Q_PROPERTY(QColor amber700 READ amber700 CONSTANT)
  Q_PROPERTY(QColor amber800 READ amber800 CONSTANT)
  Q_PROPERTY(QColor amber900 READ amber900 CONSTANT)
  Q_PROPERTY(QColor paleAmber READ paleAmber CONSTANT)
  Q_PROPERTY(QColor lightAmber READ lightAmber CONSTANT)
  Q_PROPERTY(QColor deepAmber READ deepAmber CONSTANT)
  Q_PROPERTY(QColor yellow400 READ yellow400 CONSTANT)
  Q_PROPERTY(QColor green50 READ green50 CONSTANT)
  Q_PROPERTY(QColor green100 READ green100 CONSTANT)
  Q_PROPERTY(QColor green200 READ green200 CONSTANT)
  Q_PROPERTY(QColor green300 READ green300 CONSTANT)
  Q_PROPERTY(QColor green400 READ green400 CONSTANT)
  Q_PROPERTY(QColor green500 READ green500 CONSTANT)
  Q_PROPERTY(QColor green600 READ green600 CONSTANT)
  Q_PROPERTY(QColor green700 READ green700 CONSTANT)
  Q_PROPERTY(QColor green800 READ green800 CONSTANT)
  Q_PROPERTY(QColor green900 READ green900 CONSTANT)
  Q_PROPERTY(QColor deepGreen READ deepGreen CONSTANT)
  Q_PROPERTY(QColor emerald50 READ emerald50 CONSTANT)
  Q_PROPERTY(QColor blue50 READ blue50 CONSTANT)
  Q_PROPERTY(QColor blue200 READ blue200 CONSTANT)
  Q_PROPERTY(QColor blue500 READ blue500 CONSTANT)
  Q_PROPERTY(QColor blue600 READ blue600 CONSTANT)
  Q_PROPERTY(QColor blue700 READ blue700 CONSTANT)
  Q_PROPERTY(QColor blue900 READ blue900 CONSTANT)
  Q_PROPERTY(QColor cyan600 READ cyan600 CONSTANT)
  Q_PROPERTY(QColor violet600 READ violet600 CONSTANT)
  Q_PROPERTY(QColor purple400 READ purple400 CONSTANT)

 public:
  // The default for `parent` lets the QML engine create the singleton by itself, since it needs a
  // constructor that can be called without arguments when the class offers no factory function. An
  // engine makes its own instance, and several engines in one process still show the same colours
  // because the object holds no colour state. C++ code needs no instance at all: the getters and
  // `table()` are static. `explicit` keeps a bare QObject pointer from turning into a palette
  // unnoticed.
  explicit AppPalette(QObject* parent = nullptr) : QObject(parent) {}

// Turns one row into one getter, so `X(black35, 0x59000000u)` gives a static `black35()`.
// `fromRgba` matters here: building a QColor straight from the number ignores the alpha byte and
// would make the see-through colours solid. With it, `black35` keeps alpha 0x59, which is 89 of
// 255 or about 35 %, and `white20` keeps 0x33, which is 51 of 255 or 20 %; the number in such a
// name is the rounded opacity. An opaque row therefore has to spell out its leading FF, because a
// value written with six digits would have alpha 0 and draw nothing.
#define TAVRIN_PALETTE_GETTER(name, argb) \
  static QColor name() { return QColor::fromRgba(argb); }
  // Produces the getters that the `READ` parts of the properties above name. They stand after
  // `public:`, so C++ may call them as well, for example `AppPalette::red700()`. Being members,
  // they share a scope with the rest of the class, which limits the names a row may take: a row
  // called `table` would clash with the function below, since the two would differ only in their
  // return type, and one called `parent` or `children` would hide the QObject function of that
  // name. The constants in `palette` carry the same names without conflict because they live in
  // another scope.
  TAVRIN_PALETTE(TAVRIN_PALETTE_GETTER)
#undef TAVRIN_PALETTE_GETTER

  // Every name of the table with its colour, in the table's order.
  static const std::vector<std::pair<const char*, QRgb>>& table();
};

}  // namespace tavrin
