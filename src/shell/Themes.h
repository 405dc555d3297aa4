#pragma once
// The look of the program: a layout style and a colour scheme, chosen by the
// user (stored in section "Style" as "Style" and "Color") or automatically
// from the display. The classic layout shows the desktop's own style and
// palette; the standard and modern layouts show the Fusion style with one of
// our palettes (standard, blue, metallic, olive).

#include <QColor>
#include <QObject>

// Layout choices; 0 is automatic.
enum TLayoutStyle { lsAutomatic = 0, lsClassic = 1, lsStandard = 2, lsModern = 3 };
// Colour choices; 0 is automatic.
enum TColorScheme { csAutomatic = 0, csStandard = 1, csBlue = 2, csMetallic = 3, csOlive = 4 };

// The colour scheme the desktop's visual style stands for.
enum class TDesktopScheme { Other, NormalColor, Metallic, Homestead, Royale };

// What the automatic rules look at.
struct TThemeEnvironment {
    bool HighColor = true;    // more than 256 colours
    bool VisualStyles = true; // the desktop draws themed controls
    bool Modern = true;       // the desktop is of the modern generation
    TDesktopScheme Scheme = TDesktopScheme::Other;
};

// The layout shown for a stored choice (out-of-range choices count as
// automatic).
int EffectiveLayoutStyle(int stored, const TThemeEnvironment& environment);
// The colour shown for a stored choice under the effective layout.
int EffectiveColorScheme(int effectiveLayout, int stored, const TThemeEnvironment& environment);
// This display: colour depth of the primary screen; styles and the modern
// generation are always on, and no desktop colour scheme is known.
TThemeEnvironment CurrentThemeEnvironment();

// The stored choices and the effective ones.
int LayoutStyle();
int ColorScheme();
int EffectiveLayout();
int EffectiveColor();
// Store a new choice (if it differs), apply it and repaint every window.
void SetLayoutStyle(int style);
void SetColorScheme(int scheme);
// Reads the stored choices and applies them.
void LoadTheme();
// Applies the effective theme to the application's style and palette.
void ApplyTheme();
// Tells every window that the colours changed and repaints the visible ones.
void BroadcastColorChange();

// The desktop's colours under the classic layout, else the theme's own:
// window and content background, panels, light edges (white when themed)
// and shadows.
QColor FormColor();
QColor PanelColor();
QColor HighlightColor();
QColor ShadowColor();
// The top margin of a window's content: 2 in the classic layout, else 0.
int ContentTopMargin();

// Sends ThemeChanged after every theme change (views that paint with the
// colour queries listen to it).
class TThemeNotifier : public QObject {
    Q_OBJECT
signals:
    void ThemeChanged();
};
TThemeNotifier& ThemeNotifier();
