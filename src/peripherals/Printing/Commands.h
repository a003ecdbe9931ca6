/*
 * Holds the printer commands as static byte arrays that code elsewhere appends to its output; they
 * start out empty, so _init must run before the first use, and EscPosRenderer::render calls it for
 * every block.
 */
#pragma once

#include <QByteArray>

// The fixed ESC/POS commands of the receipt printers.
class Commands
{
public:
    // Fills the table; later calls do nothing.
    static void _init();

    // Before _init has run, appending this or one of the members below adds no bytes and gives no
    // error.
    static inline QByteArray INITIALIZE_PRINTER;
    static inline QByteArray SET_FONT_NORMAL;
    static inline QByteArray SET_FONT_SMALL;
    static inline QByteArray SET_FONT_DOUBLE;
    static inline QByteArray SET_BOLD_ON;
    static inline QByteArray SET_BOLD_OFF;
    static inline QByteArray PAPER_FEED_20;
    static inline QByteArray PAPER_FEED_100;
    static inline QByteArray PAPER_CUT;
    static inline QByteArray OPEN_DRAWER;
    static inline QByteArray FEED_LINE;
    static inline QByteArray SET_LINE_SPACING_DEFAULT;
    static inline QByteArray SET_LINE_SPACING_24;
    static inline QByteArray JUSTIFY_LEFT;
    static inline QByteArray JUSTIFY_CENTER;
    static inline QByteArray JUSTIFY_RIGHT;
    static inline QByteArray SET_BITMAP_MODE;

private:
    static inline bool s_ready = false;
};
