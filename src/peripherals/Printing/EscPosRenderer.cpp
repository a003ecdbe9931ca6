/*
 * Turns one template block into receipt printer bytes. render picks the path by the block's kind:
 * text is split into lines, laid out by TextLayout and framed by font and bold commands, while a
 * barcode becomes one of three code commands or falls back to text. Printer settings last beyond a
 * block, so each path puts back what it changed: normal font, bold off, left justification. Plain
 * text goes through the run's encoding, but code data is reduced to one byte per character.
 */
#include "peripherals/Printing/EscPosRenderer.h"

#include "peripherals/Printing/CharSets.h"
#include "peripherals/Printing/Commands.h"
#include "peripherals/Printing/PrintBytes.h"
#include "peripherals/Printing/TemplateHelper.h"
#include "peripherals/Printing/TextLayout.h"

namespace {

QByteArray enc(const QString& text)
{
    return CharSets::encodeToBytes(text, TemplateHelper::runEncoding());
}

// The most data bytes a Code 128 command (one length byte) and a QR data command (two, which
// also count its three command bytes) can announce.
constexpr qsizetype kMaxCode128Data = 0xFF;
constexpr qsizetype kMaxQrData = 0xFFFF - 3;

// Accepts only ASCII digits, because the pair arithmetic in generateBarcodeBytes subtracts '0';
// digits of other scripts would give wrong values. An empty text counts as all digits.
bool allDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return true;
}

} // namespace

QByteArray EscPosRenderer::render(const TemplateBlock& block)
{
    Commands::_init();
    switch (block.attrs().kind) {
    case TemplateBlock::Kind::Text:
        return text(block);
    case TemplateBlock::Kind::NewLine:
        return enc(QStringLiteral("\n"));
    case TemplateBlock::Kind::Barcode:
        return barcode(block);
    case TemplateBlock::Kind::Other:
        break;
    }
    return {};
}

QByteArray EscPosRenderer::text(const TemplateBlock& block)
{
    const QStringList lines = TemplateHelper::valueLines(block.value);
    if (lines.size() == 1)
        return textLine(block, lines.first(), nullptr);
    // A value with line breaks prints as one block per line with a line end between.
    QByteArray out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        bool ended = false;
        out += textLine(block, lines.at(i), &ended);
        // A line that already ended itself gets no second line end, and the last line stays open
        // so that the next block can continue it.
        if (i + 1 < lines.size() && !ended)
            out += enc(QStringLiteral("\n"));
    }
    return out;
}

QByteArray EscPosRenderer::textLine(const TemplateBlock& block, const QString& line,
                                    bool* endedLine)
{
    QByteArray out;
    // Only a size hint that saves regrowth; a longer result still fits.
    out.reserve(2 * (line.size() + block.attrs().cols) + 16);
    const TemplateBlock::Size size = block.attrs().sizeKind;
    if (size == TemplateBlock::Size::Big)
        out += Commands::SET_FONT_DOUBLE;
    else if (size == TemplateBlock::Size::Small)
        out += Commands::SET_FONT_SMALL;
    const TextLayout layout = TextLayout::of(block, line);
    const bool bold = block.attrs().bold;
    const QString& encoding = TemplateHelper::runEncoding();
    const auto value = [&] {
        // Bold surrounds the value alone, so the layout text before and after it prints in normal
        // weight.
        if (bold)
            out += Commands::SET_BOLD_ON;
        CharSets::appendEncoded(out, layout.value, encoding);
        if (bold)
            out += Commands::SET_BOLD_OFF;
    };
    if (layout.yields) {
        if (!layout.columns) {
            value();
        } else if (layout.knownAlign) {
            CharSets::appendEncoded(out, layout.before, encoding);
            value();
            CharSets::appendEncoded(out, layout.after, encoding);
            if (layout.endsLine) {
                out += '\n';
                // Null when the value is a single line, since the caller then has no line end to
                // decide on.
                if (endedLine)
                    *endedLine = true;
            }
        }
    }
    // Runs even when the layout yielded nothing, so a font set above never carries over to the
    // next block.
    if (size != TemplateBlock::Size::Normal)
        out += Commands::SET_FONT_NORMAL;
    return out;
}

// A narrower receipt gets more parts, which makes each code shorter: 42 columns give 3 parts, 36
// give 4, 32 give 5 and 24 give 6.
int EscPosRenderer::code128Parts(int columns)
{
    if (columns >= 40)
        return 3;
    if (columns >= 34)
        return 4;
    if (columns >= 28)
        return 5;
    return 6;
}

QByteArray EscPosRenderer::generateBarcodeBytes(const QString& digits)
{
    QByteArray data("{C");
    if (allDigits(digits)) {
        qsizetype i = 0;
        // "41123" becomes the bytes 41 and 12, and the 3 left over follows "{B" as a character.
        // With the leading "{C" that makes 7 data bytes.
        for (; i + 1 < digits.size(); i += 2) {
            const int pair =
                (digits.at(i).unicode() - '0') * 10 + (digits.at(i + 1).unicode() - '0');
            data.append(static_cast<char>(pair));
        }
        // A single digit is no pair of code set C: it goes in code set B as itself.
        if (i < digits.size()) {
            data.append("{B");
            data.append(static_cast<char>(digits.at(i).unicode()));
        }
    } else {
        // Replaces the "{C" put in above, so the whole text is sent in code set B.
        data = "{B" + PrintBytes::latin1Bytes(digits);
    }
    if (data.size() > kMaxCode128Data)
        return {};
    QByteArray out("\x1D\x6B\x49", 3);
    // The length counts the code set selectors as well, so it is taken from data and not from
    // digits.
    out.append(static_cast<char>(data.size()));
    out += data;
    return out;
}

QByteArray EscPosRenderer::barcode(const TemplateBlock& block)
{
    const QString& value = block.value;
    if (value.isEmpty())
        return {};
    QByteArray out;
    switch (block.attrs().alignKind) {
    case TemplateBlock::Align::Left:
        out += Commands::JUSTIFY_LEFT;
        break;
    case TemplateBlock::Align::Center:
        out += Commands::JUSTIFY_CENTER;
        break;
    case TemplateBlock::Align::Right:
        out += Commands::JUSTIFY_RIGHT;
        break;
    case TemplateBlock::Align::Other:
        break;
    }

    int type = block.attrs().type;
    const int size = block.attrs().codeSize;
    // The second QR command counts its data in one byte.
    if (type == 3 && value.size() > 255)
        type = 1;
    const QString one = QStringLiteral("1");
    // Data longer than its command can announce would run on as printer commands; the value
    // then prints as text instead.
    const auto asText = [&] { return enc(value) + enc(QStringLiteral("\n")); };
    if (type == 1) {
        if (value.size() > kMaxQrData) {
            out += asText();
        } else {
            // The settings (A, C, E) and the data (P) must go out before Q, which prints the
            // symbol from what was stored.
            out += PrintBytes::wrapperSend2dCodeData(QStringLiteral("A"), one, QString(QChar(0)),
                                                     QStringLiteral("2"));
            out += PrintBytes::wrapperSend2dCodeData(QStringLiteral("C"), one,
                                                     QString(QChar(char16_t(size & 0xFF))));
            out += PrintBytes::wrapperSend2dCodeData(QStringLiteral("E"), one, one);
            out += PrintBytes::wrapperSend2dCodeData(QStringLiteral("P"), one, value,
                                                     QStringLiteral("0"));
            out += PrintBytes::wrapperSend2dCodeData(QStringLiteral("Q"), one, QStringLiteral("0"));
        }
    } else if (type == 2) {
        out += enc(QStringLiteral("\n"));
        const int parts = code128Parts(TemplateHelper::columnNumMax());
        int height = 30;
        switch (size) {
        case 3:
            height = 25;
            break;
        case 5:
            height = 35;
            break;
        case 6:
            height = 40;
            break;
        default:
            break;
        }
        QByteArray codes;
        const qsizetype length = value.size();
        for (int i = 0; i < parts; ++i) {
            // Multiplying before dividing makes the parts meet without gap or overlap: 20
            // characters in 3 parts are cut at 0, 6, 13 and 20.
            const qsizetype from = i * length / parts;
            const qsizetype to = (i + 1) * length / parts;
            // Each code begins with this prefix and its part number from 1. A 60-digit value then
            // gives 22, 18, 14 or 12 digits per code for 3, 4, 5 or 6 parts, all even, so none
            // needs code set B.
            const QString prefix = parts == 4 ? QStringLiteral("44") : QStringLiteral("4");
            const QByteArray code =
                generateBarcodeBytes(prefix + QString::number(i + 1) + value.mid(from, to - from));
            if (code.isEmpty()) {
                // One part that is too long discards them all, so the text fallback never follows
                // a partial set of codes.
                codes.clear();
                break;
            }
            codes += code;
        }
        if (codes.isEmpty()) {
            out += asText();
        } else {
            // The explicit length is needed because the command contains a zero byte, at which a
            // plain string would end. It turns off the readable text under the bars, and the next
            // command sets their height.
            out += QByteArray("\x1D\x48\x00", 3);
            out += QByteArray("\x1D\x68", 2);
            out.append(static_cast<char>(height));
            out += codes;
        }
    } else if (type == 3) {
        out += QByteArray("\x0A\x1F\x1C\x05\x01", 5);
        // The cast loses nothing, since values above 255 were moved to type 1.
        out.append(static_cast<char>(value.size()));
        out.append(char(0));
        out += PrintBytes::latin1Bytes(value);
    } else {
        out += enc(QStringLiteral("Unknown"));
    }
    // Restores the default for following blocks, whichever branch ran.
    out += Commands::JUSTIFY_LEFT;
    return out;
}
