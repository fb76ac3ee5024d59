#include "ui/app_look.h"

#include "ui/theme.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickStyle>

namespace tavrin {

void installAppStyle() {
  static bool installed = false;
  if (installed || !qGuiApp) return;
  installed = true;
  QQuickStyle::setStyle(QStringLiteral("Basic"));
}

void installAppLook() {
  static bool installed = false;
  if (installed || !qGuiApp) return;
  installed = true;

  installAppStyle();

  const AppTheme theme;
  QPalette p;
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    p.setColor(group, QPalette::Window, theme.darkBackground());
    p.setColor(group, QPalette::WindowText, theme.darkText());
    p.setColor(group, QPalette::Base, theme.darkField());
    p.setColor(group, QPalette::AlternateBase, theme.darkSurface());
    p.setColor(group, QPalette::Text, theme.darkText());
    p.setColor(group, QPalette::PlaceholderText, theme.darkTextMuted());
    p.setColor(group, QPalette::Button, theme.darkControl());
    p.setColor(group, QPalette::ButtonText, theme.darkText());
    p.setColor(group, QPalette::BrightText, Qt::white);
    p.setColor(group, QPalette::Highlight, QColor::fromRgba(AppColors::kDefaultPrimary));
    p.setColor(group, QPalette::HighlightedText, Qt::white);
    p.setColor(group, QPalette::Light, QColor::fromRgba(palette::darkControlPressed));
    p.setColor(group, QPalette::Midlight, theme.darkLine());
    p.setColor(group, QPalette::Mid, theme.darkLine());
    p.setColor(group, QPalette::Dark, QColor::fromRgba(palette::night));
    p.setColor(group, QPalette::Shadow, Qt::black);
    p.setColor(group, QPalette::ToolTipBase, theme.darkSurface());
    p.setColor(group, QPalette::ToolTipText, theme.darkText());
  }
  // Disabled text stays readable: muted, never faded below the contrast the screens keep.
  p.setColor(QPalette::Disabled, QPalette::WindowText, theme.darkTextMuted());
  p.setColor(QPalette::Disabled, QPalette::Text, theme.darkTextMuted());
  p.setColor(QPalette::Disabled, QPalette::ButtonText, theme.darkTextMuted());
  QGuiApplication::setPalette(p);

  // The pictographs of the screens' own texts (a present, a party popper, an alarm clock, a link) are not in DejaVu
  // Sans: they come from a small font of their own that the program brings, tried whenever DejaVu lacks a character.
  static const bool pictographs = [] {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/tavrin/printing/fonts/Symbola-Pictographs.ttf"));
    const QString family = QFontDatabase::applicationFontFamilies(id).value(0);
    if (!family.isEmpty()) QFont::insertSubstitution(QStringLiteral("DejaVu Sans"), family);
    return !family.isEmpty();
  }();
  Q_UNUSED(pictographs);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(int(theme.bodyTextSize()));
  QGuiApplication::setFont(font);
}

}  // namespace tavrin
