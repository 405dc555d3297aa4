/*
 * Chooses and applies the program's look: a stored layout and colour scheme, each possibly
 * automatic, are turned into an effective layout and scheme using the display and desktop, and
 * then either the Fusion style with the program's own palette or the desktop's style and palette
 * is put back. The desktop's style and palette are captured on the first application, before
 * anything is replaced, and all later calls restore from that copy. All state lives in one
 * function-local instance; the setters write the settings, re-apply the look and notify listeners,
 * and the colour accessors read the effective state.
 */
#include "shell/Themes.h"

#include "shell/Settings.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <algorithm>

namespace {

const QString StyleSection = QStringLiteral("Style");

// The theme's own colours of one layout and colour scheme.
struct TThemeColors {
    // Each table row is indexed by colour scheme minus one; rows are chosen by OwnColors.
    QRgb Form;
    QRgb Panel;
    QRgb Shadow;
    QRgb Selection;
};

// By colour scheme 1 (standard) to 4 (olive); the modern layout is lighter.
const TThemeColors StandardColors[4] = {
    {0xF0F0F0, 0xE4E4E4, 0xA0A0A0, 0x3875D7},
    {0xD6E4F5, 0xC4D8F0, 0x6F8DBA, 0x3D6FB5},
    {0xE4E4EC, 0xD4D4DE, 0x8A8A9E, 0x6B7288},
    {0xE9EDD6, 0xD8DFB8, 0x8C9A5E, 0x6F8A34},
};
const TThemeColors ModernColors[4] = {
    {0xF5F6F7, 0xE9EBEE, 0xA9AEB5, 0x3875D7},
    {0xDFE9F5, 0xCFDDEE, 0x7A96BE, 0x3D6FB5},
    {0xEBEBEF, 0xDDDDE3, 0x9496A8, 0x6B7288},
    {0xEEF1E1, 0xE0E6C6, 0x95A16A, 0x6F8A34},
};

struct TThemeState {
    // The stored choices, which may be automatic. EffectiveLayout and EffectiveColor are what
    // ApplyTheme derived from them, and Applied marks that the desktop's look has been captured.
    int Layout = lsAutomatic;
    int Color = csAutomatic;
    int EffectiveLayout = lsClassic;
    int EffectiveColor = csStandard;
    bool Applied = false;
    // The desktop's style and palette as the program found them.
    QString DesktopStyle;
    QPalette DesktopPalette;
};

TThemeState& State()
{
    static TThemeState state;
    return state;
}

QPalette DesktopPalette()
{
    // Once the theme is applied, the application palette may be the program's own, so the captured
    // copy stands for the desktop.
    return State().Applied ? State().DesktopPalette : QApplication::palette();
}

bool IsThemed()
{
    // Relies on the layout constants being ordered, so that every layout from the standard one up
    // is drawn with the program's own colours.
    return State().EffectiveLayout >= lsStandard;
}

const TThemeColors& OwnColors()
{
    const TThemeState& state = State();
    const TThemeColors* table = state.EffectiveLayout == lsModern ? ModernColors : StandardColors;
    // The scheme is clamped to 1 to 4 before the lookup, so scheme 4 reads row 3 and any value out
    // of range reads the nearest end row.
    return table[std::clamp(state.EffectiveColor, 1, 4) - 1];
}

QColor Mix(const QColor& a, const QColor& b)
{
    // Averages each channel with integer division, for example 255 and 100 give 177.
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

QPalette ThemePalette(const QPalette& base)
{
    const TThemeColors& colors = OwnColors();
    QPalette palette = base;
    QColor form(colors.Form), panel(colors.Panel), shadow(colors.Shadow);
    // Active and inactive windows look alike. For disabled widgets only the background, button and
    // dark roles are replaced; the rest comes from the base palette.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, form);
        palette.setColor(group, QPalette::Button, panel);
        palette.setColor(group, QPalette::Light, Qt::white);
        palette.setColor(group, QPalette::Midlight, Mix(Qt::white, panel));
        palette.setColor(group, QPalette::Mid, Mix(panel, shadow));
        palette.setColor(group, QPalette::Dark, shadow);
        palette.setColor(group, QPalette::Shadow, shadow.darker(150));
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, Mix(Qt::white, form));
        palette.setColor(group, QPalette::WindowText, Qt::black);
        palette.setColor(group, QPalette::ButtonText, Qt::black);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::Highlight, QColor(colors.Selection));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, form);
    palette.setColor(QPalette::Disabled, QPalette::Button, panel);
    palette.setColor(QPalette::Disabled, QPalette::Dark, shadow);
    return palette;
}

void SetStyleNamed(const QString& name)
{
    // Compared by name, case ignored, so an unchanged style is not replaced by a new object. An
    // unknown name creates no style, and the current one stays.
    if (QApplication::style()->name().compare(name, Qt::CaseInsensitive) == 0)
        return;
    if (QStyle* style = QStyleFactory::create(name))
        QApplication::setStyle(style);
}

int StoredChoice(const QString& name)
{
    return AppSettings().ReadInteger(StyleSection, name, 0);
}

} // namespace

int EffectiveLayoutStyle(int stored, const TThemeEnvironment& environment)
{
    // A display of 8 bits or fewer forces the classic layout, even against a stored choice.
    // Otherwise a valid stored choice wins; for automatic, the desktop decides. For example,
    // visual styles on and Modern off give lsStandard.
    if (!environment.HighColor)
        return lsClassic;
    if (stored >= lsClassic && stored <= lsModern)
        return stored;
    if (!environment.VisualStyles)
        return lsClassic;
    return environment.Modern ? lsModern : lsStandard;
}

int EffectiveColorScheme(int effectiveLayout, int stored, const TThemeEnvironment& environment)
{
    // The classic layout ignores colour schemes. Only when the stored value is not a valid scheme
    // does the desktop scheme decide.
    if (effectiveLayout == lsClassic)
        return csStandard;
    if (stored >= csStandard && stored <= csOlive)
        return stored;
    switch (environment.Scheme) {
    case TDesktopScheme::NormalColor:
        return csBlue;
    case TDesktopScheme::Royale:
        // That style passes for the blue one under the modern layout only.
        return effectiveLayout == lsModern ? csBlue : csStandard;
    case TDesktopScheme::Metallic:
        return csMetallic;
    case TDesktopScheme::Homestead:
        return csOlive;
    default:
        return csStandard;
    }
}

TThemeEnvironment CurrentThemeEnvironment()
{
    TThemeEnvironment environment;
    // Only the colour depth is measured here; without a primary screen, and for all other fields,
    // the type's defaults stand.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        environment.HighColor = screen->depth() > 8;
    return environment;
}

int LayoutStyle()
{
    return State().Layout;
}

int ColorScheme()
{
    return State().Color;
}

int EffectiveLayout()
{
    return State().EffectiveLayout;
}

int EffectiveColor()
{
    return State().EffectiveColor;
}

void ApplyTheme()
{
    TThemeState& state = State();
    // Runs only on the first application, before any style or palette is changed, so the captured
    // values are the desktop's.
    if (!state.Applied) {
        state.DesktopStyle = QApplication::style()->name();
        state.DesktopPalette = QApplication::palette();
        state.Applied = true;
    }
    TThemeEnvironment environment = CurrentThemeEnvironment();
    state.EffectiveLayout = EffectiveLayoutStyle(state.Layout, environment);
    state.EffectiveColor = EffectiveColorScheme(state.EffectiveLayout, state.Color, environment);
    if (IsThemed()) {
        SetStyleNamed(QStringLiteral("Fusion"));
        // The palette is built on the standard palette of the Fusion style just set, not on the
        // current application palette.
        QApplication::setPalette(ThemePalette(QApplication::style()->standardPalette()));
    } else {
        SetStyleNamed(state.DesktopStyle);
        QApplication::setPalette(state.DesktopPalette);
    }
}

void BroadcastColorChange()
{
    emit ThemeNotifier().ThemeChanged();
    // Only visible top-level windows are repainted; hidden ones repaint when they are shown.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            widget->update();
}

void SetLayoutStyle(int style)
{
    // An unchanged value writes nothing and repaints nothing.
    if (style == State().Layout)
        return;
    State().Layout = style;
    AppSettings().WriteInteger(StyleSection, QStringLiteral("Style"), style);
    ApplyTheme();
    BroadcastColorChange();
}

void SetColorScheme(int scheme)
{
    if (scheme == State().Color)
        return;
    State().Color = scheme;
    AppSettings().WriteInteger(StyleSection, QStringLiteral("Color"), scheme);
    ApplyTheme();
    BroadcastColorChange();
}

void LoadTheme()
{
    // A missing setting reads as 0.
    State().Layout = StoredChoice(QStringLiteral("Style"));
    State().Color = StoredChoice(QStringLiteral("Color"));
    ApplyTheme();
    BroadcastColorChange();
}

QColor FormColor()
{
    // Without a theme, the form and panel colours both come from the desktop's button colour.
    return IsThemed() ? QColor(OwnColors().Form) : DesktopPalette().color(QPalette::Button);
}

QColor PanelColor()
{
    return IsThemed() ? QColor(OwnColors().Panel) : DesktopPalette().color(QPalette::Button);
}

QColor HighlightColor()
{
    return IsThemed() ? QColor(Qt::white) : DesktopPalette().color(QPalette::Light);
}

QColor ShadowColor()
{
    return IsThemed() ? QColor(OwnColors().Shadow) : DesktopPalette().color(QPalette::Dark);
}

int ContentTopMargin()
{
    return State().EffectiveLayout == lsClassic ? 2 : 0;
}

TThemeNotifier& ThemeNotifier()
{
    static TThemeNotifier notifier;
    return notifier;
}
