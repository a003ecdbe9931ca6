/*
 * Fills the shared printer command strings with their raw ESC/POS bytes. The first _init does the
 * work and later calls return at once, so it has to run before a command is used.
 */
#include "peripherals/Printing/Commands.h"

namespace {
// Built byte by byte, so zeros count as data: SET_FONT_NORMAL keeps all three bytes, its closing
// 0x00 included.
QByteArray bytes(std::initializer_list<unsigned char> list)
{
    QByteArray out;
    for (unsigned char b : list)
        out.append(static_cast<char>(b));
    return out;
}
} // namespace

void Commands::_init()
{
    if (s_ready)
        return;
    s_ready = true;
    INITIALIZE_PRINTER = bytes({0x1B, 0x40});
    SET_FONT_NORMAL = bytes({0x1B, 0x21, 0x00});
    SET_FONT_SMALL = bytes({0x1B, 0x21, 0x01});
    SET_FONT_DOUBLE = bytes({0x1B, 0x21, 0x10});
    SET_BOLD_ON = bytes({0x1B, 0x45, 0x01});
    SET_BOLD_OFF = bytes({0x1B, 0x45, 0x00});
    PAPER_FEED_20 = bytes({0x1B, 0x4A, 0x14});
    PAPER_FEED_100 = bytes({0x1B, 0x4A, 0x64});
    PAPER_CUT = bytes({0x1D, 0x56, 0x42, 0x00});
    OPEN_DRAWER = bytes({0x1B, 0x70, 0x00, 0x19, 0xFF});
    FEED_LINE = bytes({0x0A});
    SET_LINE_SPACING_DEFAULT = bytes({0x1B, 0x33, 0x1E});
    SET_LINE_SPACING_24 = bytes({0x1B, 0x33, 0x18});
    JUSTIFY_LEFT = bytes({0x1B, 0x61, 0x30});
    JUSTIFY_CENTER = bytes({0x1B, 0x61, 0x31});
    JUSTIFY_RIGHT = bytes({0x1B, 0x61, 0x32});
    SET_BITMAP_MODE = QByteArray();
}
