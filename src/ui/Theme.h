#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The one palette and set of sizes every control is drawn from. Sizes are design units of the
// 960 x 720 design; colours are the calm dark-slate look of the register.
namespace Theme {

// Palette.
inline const QColor background{0x1E, 0x29, 0x33};  // stage and screen backgrounds
inline const QColor panel{0x2A, 0x39, 0x47};       // panels, dialogs, list rows
inline const QColor panelRaised{0x34, 0x46, 0x57}; // tiles and keys on a panel
// A pressed neutral surface lifts towards the finger; pressed while selected it takes on a tint
// of the accent. Neither may sink to the background's fill.
inline const QColor panelPressed{0x46, 0x5B, 0x70};
inline const QColor panelSelectedPressed{0x5E, 0x5C, 0x44};
inline const QColor border{0x3E, 0x52, 0x63};  // hairlines between rows, outlines
inline const QColor primary{0x2E, 0x9E, 0x5B}; // main action
inline const QColor primaryPressed{0x23, 0x7D, 0x47};
inline const QColor danger{0xD6, 0x45, 0x41};
inline const QColor dangerPressed{0xB0, 0x35, 0x32};
inline const QColor accent{0xF2, 0xA9, 0x00}; // selection, highlights
inline const QColor borderFocus = accent;     // focused input outline
inline const QColor accentPressed{0xC9, 0x8C, 0x00};
inline const QColor disabledFill{0x3A, 0x45, 0x4F};
inline const QColor disabledText{0x7D, 0x89, 0x94};
inline const QColor textOnDark{0xFF, 0xFF, 0xFF};
inline const QColor textOnLight{0x1A, 0x1A, 0x1A};
inline const QColor textMuted{0xA9, 0xB6, 0xC2}; // secondary lines on dark
inline const QColor light{0xF4, 0xF6, 0xF8};     // light surfaces (inputs, receipt paper)
inline const QColor dim{0x0B, 0x11, 0x16, 0xB3}; // the veil under a modal dialog (70 %)

// Sizes.
inline constexpr qreal designWidth = 960;
inline constexpr qreal designHeight = 720;
inline constexpr qreal touchTarget = 56; // smallest height of anything tapped
inline constexpr qreal radius = 6;       // corner radius of every rounded shape
inline constexpr qreal spacing = 8;      // gap between neighbouring controls
inline constexpr qreal padding = 16;     // inner margin of panels
inline constexpr qreal borderWidth = 1;
inline constexpr qreal focusWidth = 2;

// Text sizes in design units (pixel sizes).
inline constexpr qreal fontSmall = 14;
inline constexpr qreal fontBody = 18;
inline constexpr qreal fontButton = 20;
inline constexpr qreal fontTitle = 24;
inline constexpr qreal fontLarge = 32;

// The one family, with the Slovene and Polish letters.
inline const QString fontFamily = QStringLiteral("DejaVu Sans");

// The family at a pixel size in design units.
QFont font(qreal pixelSize = fontBody, bool bold = false);

} // namespace Theme
