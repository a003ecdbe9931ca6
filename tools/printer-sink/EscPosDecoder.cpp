/*
 * Turns a raw ESC/POS print job into readable text, with commands shown as words in braces and the
 * events counted in m_counts. decode walks m_job with m_pos and hands ESC, GS and 1F 1C sequences
 * to their own methods, each of which must move m_pos past what it used. Printable bytes gather in
 * m_text until flushText decodes them with the current m_charset. Commands write through put,
 * which flushes first, so text and commands keep their order. Every read through at() relies on an
 * earlier need().
 */
#include "EscPosDecoder.h"

#include <QStringList>

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char GS = 0x1D;
constexpr unsigned char FS = 0x1C;
constexpr unsigned char US = 0x1F;
constexpr unsigned char LF = 0x0A;

QString num(int n)
{
    return QString::number(n);
}

QString hexDigits(unsigned char b)
{
    return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
}

QString hexByte(unsigned char b)
{
    // The prefix is added after the upper-casing, so 0x1b is shown as "0x1B".
    return QLatin1String("0x") + hexDigits(b);
}

// ESC a, GS V and ESC p take either the number or its ASCII digit.
int digitArg(unsigned char b)
{
    // Both 1 and '1' (49) give 1, while 65 stays 65, which the cut modes of GS V rely on.
    return b >= '0' && b <= '9' ? b - '0' : b;
}

} // namespace

EscPosDecoder::EscPosDecoder(CodePage charset) : m_charset(charset) {}

QString EscPosDecoder::decode(const QByteArray& job)
{
    // m_charset is not reset along with the other fields, so a table chosen by ESC t stays in
    // force for the next job.
    m_job = job;
    m_pos = 0;
    m_out.clear();
    m_text.clear();
    m_qrData.clear();
    m_counts = Counts();
    // Each branch has to advance m_pos by at least one byte, or the loop would not end.
    while (m_pos < m_job.size()) {
        const unsigned char b = at(0);
        if (b == LF) {
            flushText();
            m_out += QLatin1Char('\n');
            ++m_counts.lines;
            ++m_pos;
        } else if (b == ESC) {
            escCommand();
        } else if (b == GS) {
            gsCommand();
        } else if (b == US && need(4) && at(1) == FS && at(2) == 0x05 && at(3) == 0x01) {
            altQr();
        } else if (b == FS && need(2) && (at(1) == '&' || at(1) == '.')) {
            put(at(1) == '&' ? QStringLiteral("kanji on") : QStringLiteral("kanji off"));
            m_pos += 2;
        } else if (b == '\t' || b >= 0x20) {
            // Kept as raw bytes, because one UTF-8 character can span several of them and can be
            // decoded only as a whole.
            m_text += static_cast<char>(b);
            ++m_pos;
        } else if (b == '\r') {
            put(QStringLiteral("CR"));
            ++m_pos;
        } else {
            // A control byte with no meaning here is shown and skipped alone; decoding resumes at
            // the very next byte.
            put(hexByte(b));
            ++m_counts.unknown;
            ++m_pos;
        }
    }
    // Text after the last line feed has had nothing to flush it yet.
    flushText();
    return m_out;
}

unsigned char EscPosDecoder::at(qsizetype offset) const
{
    // Makes no range check of its own. The cast matters where char is signed: 0xC4 would otherwise
    // be negative and fail the b >= 0x20 test.
    return static_cast<unsigned char>(m_job.at(m_pos + offset));
}

bool EscPosDecoder::need(qsizetype n)
{
    // n counts from the command's first byte, not from its arguments. With 10 bytes and m_pos at
    // 8, need(2) holds and need(3) does not.
    return m_pos + n <= m_job.size();
}

void EscPosDecoder::flushText()
{
    if (m_text.isEmpty()) {
        return;
    }
    QString text = m_charset.decode(m_text);
    // Doubles braces from the printed text so that they cannot be taken for a command: a printed
    // "{init}" comes out as "{{init}}".
    text.replace(QLatin1Char('{'), QLatin1String("{{"))
        .replace(QLatin1Char('}'), QLatin1String("}}"));
    m_out += text;
    m_text.clear();
}

void EscPosDecoder::put(const QString& word)
{
    flushText();
    m_out += QLatin1Char('{') + word + QLatin1Char('}');
}

void EscPosDecoder::truncated(const QString& command)
{
    put(QStringLiteral("truncated ") + command);
    // With part of the command absent there is no telling where the next one starts, so the rest
    // of the job is skipped and the loop in decode ends.
    m_pos = m_job.size();
}

void EscPosDecoder::escCommand()
{
    if (!need(2)) {
        truncated(QStringLiteral("ESC"));
        return;
    }
    const unsigned char c = at(1);
    // Commands with a fixed number of argument bytes after ESC c.
    auto args = [&](int count) {
        // The 2 stands for ESC and the command letter. On false the truncation is already reported
        // and m_pos is at the end, so callers simply return.
        if (!need(2 + count)) {
            truncated(QStringLiteral("ESC %1").arg(QChar(c)));
            return false;
        }
        return true;
    };
    switch (c) {
    case '@':
        put(QStringLiteral("init"));
        m_pos += 2;
        return;
    case '2':
        put(QStringLiteral("line spacing default"));
        m_pos += 2;
        return;
    case '!': {
        if (!args(1)) {
            return;
        }
        // A set of independent bits: 0x38 is 0x08, 0x10 and 0x20, shown as "font bold
        // double-height double-width". Bits not tested below are ignored.
        const unsigned char n = at(2);
        QStringList parts;
        if (n & 0x01) {
            parts << QStringLiteral("small");
        }
        if (n & 0x08) {
            parts << QStringLiteral("bold");
        }
        if (n & 0x10) {
            parts << QStringLiteral("double-height");
        }
        if (n & 0x20) {
            parts << QStringLiteral("double-width");
        }
        if (n & 0x80) {
            parts << QStringLiteral("underline");
        }
        put(QStringLiteral("font ") +
            (parts.isEmpty() ? QStringLiteral("normal") : parts.join(QLatin1Char(' '))));
        m_pos += 3;
        return;
    }
    case 'E':
        if (args(1)) {
            // Only the lowest bit counts, so the ASCII digits work too: '0' is 0x30 and gives off,
            // '1' is 0x31 and gives on.
            put((at(2) & 1) ? QStringLiteral("bold on") : QStringLiteral("bold off"));
            m_pos += 3;
        }
        return;
    case '-':
        if (args(1)) {
            put(QStringLiteral("underline ") + num(digitArg(at(2))));
            m_pos += 3;
        }
        return;
    case 'a':
        if (args(1)) {
            static const char* names[] = {"left", "center", "right"};
            const int n = digitArg(at(2));
            put(n >= 0 && n <= 2 ? QStringLiteral("align ") + QLatin1String(names[n])
                                 : QStringLiteral("align ") + hexByte(at(2)));
            m_pos += 3;
        }
        return;
    case 'J':
        if (args(1)) {
            put(QStringLiteral("feed %1 dots").arg(at(2)));
            m_pos += 3;
        }
        return;
    case 'd':
        if (args(1)) {
            put(QStringLiteral("feed %1 lines").arg(at(2)));
            m_pos += 3;
        }
        return;
    case '3':
        if (args(1)) {
            put(QStringLiteral("line spacing %1").arg(at(2)));
            m_pos += 3;
        }
        return;
    case 't':
        if (args(1)) {
            const CodePage page = CodePage::byEscT(at(2));
            if (page.isValid()) {
                // The bytes gathered so far were sent under the old table and must be decoded
                // before m_charset changes; leaving it to put would decode them with the new one.
                flushText();
                m_charset = page;
                put(QStringLiteral("charset ") + page.name());
            } else {
                // The current character set stays in use, as there is nothing to switch to.
                put(QStringLiteral("code table %1 unknown").arg(at(2)));
                ++m_counts.unknown;
            }
            m_pos += 3;
        }
        return;
    case 'p':
        if (args(3)) {
            // 0 or '0' means pin 2 and any other value pin 5. The two times are sent in units of 2
            // ms, so a byte of 25 is shown as 50 ms.
            const int pin = digitArg(at(2)) == 0 ? 2 : 5;
            put(QStringLiteral("drawer pin %1 on %2 ms off %3 ms")
                    .arg(pin)
                    .arg(at(3) * 2)
                    .arg(at(4) * 2));
            ++m_counts.drawerKicks;
            m_pos += 5;
        }
        return;
    default:
        // How many arguments follow is not known, so only two bytes are skipped and any arguments
        // are decoded as if they were text or commands.
        put(QStringLiteral("unknown ESC ") + hexByte(c));
        ++m_counts.unknown;
        m_pos += 2;
        return;
    }
}

void EscPosDecoder::gsCommand()
{
    if (!need(2)) {
        truncated(QStringLiteral("GS"));
        return;
    }
    const unsigned char c = at(1);
    auto args = [&](int count) {
        if (!need(2 + count)) {
            truncated(QStringLiteral("GS %1").arg(QChar(c)));
            return false;
        }
        return true;
    };
    switch (c) {
    case 'V': {
        if (!args(1)) {
            return;
        }
        // Modes 0 and 1 cut at once; 65 and 66 take one more byte, the feed before the cut.
        const int m = digitArg(at(2));
        if (m == 0 || m == 1) {
            put(m == 0 ? QStringLiteral("cut full") : QStringLiteral("cut partial"));
            m_pos += 3;
        } else if ((m == 65 || m == 66) && args(2)) {
            put(QStringLiteral("cut %1 feed %2")
                    .arg(m == 65 ? QStringLiteral("full") : QStringLiteral("partial"))
                    .arg(at(3)));
            m_pos += 4;
        } else if (m == 65 || m == 66) {
            // Reached when args(2) failed above and has already reported the truncation; returning
            // here keeps the incomplete command out of the cut count.
            return;
        } else {
            put(QStringLiteral("cut ") + hexByte(at(2)));
            m_pos += 3;
        }
        ++m_counts.cuts;
        return;
    }
    case '!':
        if (args(1)) {
            // The high half of the byte is the width and the low half the height, each stored as
            // one less than the factor: 0x31 gives width 4 and height 2.
            put(QStringLiteral("size width %1 height %2")
                    .arg(((at(2) >> 4) & 0x07) + 1)
                    .arg((at(2) & 0x07) + 1));
            m_pos += 3;
        }
        return;
    case 'H':
        if (args(1)) {
            static const char* names[] = {"none", "above", "below", "both"};
            const int n = digitArg(at(2));
            put(QStringLiteral("barcode text ") +
                (n >= 0 && n <= 3 ? QString::fromLatin1(names[n]) : hexByte(at(2))));
            m_pos += 3;
        }
        return;
    case 'h':
        if (args(1)) {
            put(QStringLiteral("barcode height %1").arg(at(2)));
            m_pos += 3;
        }
        return;
    case 'w':
        if (args(1)) {
            put(QStringLiteral("barcode width %1").arg(at(2)));
            m_pos += 3;
        }
        return;
    case 'k':
        gsBarcode();
        return;
    case '(':
        // Other GS ( commands leave the switch and are reported as unknown below, with the bytes
        // after the bracket decoded as ordinary input.
        if (need(3) && at(2) == 'k') {
            gsTwoDimensional();
            return;
        }
        break;
    default:
        break;
    }
    put(QStringLiteral("unknown GS ") + hexByte(c));
    ++m_counts.unknown;
    m_pos += 2;
}

void EscPosDecoder::gsBarcode()
{
    // GS k m: m 0..6 ends the data with NUL, m 65..73 gives its length first.
    static const char* oldNames[] = {"upc-a", "upc-e", "ean13", "ean8", "code39", "itf", "codabar"};
    static const char* newNames[] = {"upc-a", "upc-e",   "ean13",  "ean8",   "code39",
                                     "itf",   "codabar", "code93", "code128"};
    if (!need(3)) {
        truncated(QStringLiteral("GS k"));
        return;
    }
    const unsigned char m = at(2);
    QByteArray data;
    QString type;
    if (m <= 6) {
        // For an EAN-13 at m_pos 0, the 13 digits fill bytes 3 to 15 and the NUL is byte 16, so
        // mid takes 16 - 0 - 3 = 13 bytes and decoding goes on at 17.
        const qsizetype end = m_job.indexOf('\0', m_pos + 3);
        if (end < 0) {
            truncated(QStringLiteral("GS k"));
            return;
        }
        data = m_job.mid(m_pos + 3, end - m_pos - 3);
        type = QString::fromLatin1(oldNames[m]);
        m_pos = end + 1;
    } else if (m >= 65 && m <= 73) {
        // need(4) has to hold before at(3) can be read as the length; the second test then covers
        // the data itself.
        if (!need(4) || !need(4 + at(3))) {
            truncated(QStringLiteral("GS k"));
            return;
        }
        data = m_job.mid(m_pos + 4, at(3));
        // 65 maps to the first name, so m = 67 is index 2, "ean13". The range test above keeps the
        // index within the nine names.
        type = QString::fromLatin1(newNames[m - 65]);
        m_pos += 4 + at(3);
    } else {
        put(QStringLiteral("barcode type %1 unknown").arg(m));
        ++m_counts.unknown;
        m_pos += 3;
        return;
    }
    // Counted only once the data is complete, so truncated and unknown barcodes are left out.
    ++m_counts.barcodes;
    if (m == 73) {
        put(QStringLiteral("barcode code128 ") + code128Text(data));
    } else {
        put(QStringLiteral("barcode ") + type + QLatin1Char(' ') + quoted(data));
    }
}

QString EscPosDecoder::code128Text(const QByteArray& data)
{
    // Code set C packs two digits into each byte; A and B carry characters as they are. A
    // "{A", "{B" or "{C" inside the data switches the set, each run shown with its set.
    if (!(data.startsWith("{A") || data.startsWith("{B") || data.startsWith("{C"))) {
        return quoted(data);
    }
    QStringList runs;
    qsizetype i = 0;
    while (i < data.size()) {
        // i points at a selector on every pass: the test above ensures it for the first run, and
        // the inner loop stops only at another one. Reading i + 1 therefore stays within the data.
        const char set = data.at(i + 1);
        qsizetype end = i + 2;
        while (end + 1 < data.size() &&
               !(data.at(end) == '{' &&
                 (data.at(end + 1) == 'A' || data.at(end + 1) == 'B' || data.at(end + 1) == 'C'))) {
            ++end;
        }
        // No further selector was found, so the last byte, which the inner loop cannot test as the
        // start of a pair, belongs to this run.
        if (end + 1 >= data.size()) {
            end = data.size();
        }
        // Leaves out the two selector bytes. "{BAB{C" followed by byte 12 gives the runs "AB" and
        // that one byte, shown as: set B "AB" set C "12".
        const QByteArray run = data.mid(i + 2, end - i - 2);
        if (set == 'C') {
            QString digits;
            for (const char b : run) {
                const auto v = static_cast<unsigned char>(b);
                // Padded to two digits, so a byte of 5 reads "05". Values from 100 up are not
                // digit pairs and are shown in hex; '{' is 123, so no digit pair can look like a
                // selector.
                digits += v < 100 ? QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'))
                                  : QLatin1String("\\x") + hexDigits(v);
            }
            runs.append(QStringLiteral("set C \"%1\"").arg(digits));
        } else {
            runs.append(QStringLiteral("set %1 ").arg(QChar(set)) + quoted(run));
        }
        i = end;
    }
    return runs.join(QLatin1Char(' '));
}

void EscPosDecoder::gsTwoDimensional()
{
    // GS ( k pL pH cn fn [m] data: pL/pH count the bytes from cn on.
    if (!need(5)) {
        truncated(QStringLiteral("GS ( k"));
        return;
    }
    // Low byte first: 0x2C and 0x01 make 44 + 256 = 300. A count below 2 would leave no room for
    // both cn and fn, which are read next.
    const int count = at(3) + 256 * at(4);
    if (count < 2 || !need(5 + count)) {
        truncated(QStringLiteral("GS ( k"));
        return;
    }
    const unsigned char cn = at(5);
    const unsigned char fn = at(6);
    const QByteArray params = m_job.mid(m_pos + 7, count - 2);
    // at() is relative to m_pos, so everything needed from the command is taken before this line.
    // As the length is known, even an unknown function is skipped whole and none of it ends up in
    // the text.
    m_pos += 5 + count;
    if (cn != '1') {
        put(QStringLiteral("2d code %1 function %2").arg(hexByte(cn), hexByte(fn)));
        ++m_counts.unknown;
        return;
    }
    const auto p = [&](int i) {
        // A parameter that was not sent reads as 0, so a short command is still shown.
        return i < params.size() ? static_cast<unsigned char>(params.at(i)) : 0;
    };
    switch (fn) {
    case 'A':
        put(QStringLiteral("qr model %1").arg(digitArg(p(0))));
        return;
    case 'C':
        put(QStringLiteral("qr size %1").arg(p(0)));
        return;
    case 'E': {
        static const char levels[] = {'L', 'M', 'Q', 'H'};
        // Sent as 0 to 3 or '0' to '3', in the order of the table: '1' gives M.
        const int l = digitArg(p(0));
        put(QStringLiteral("qr error correction ") +
            (l >= 0 && l <= 3 ? QString(QChar(levels[l])) : hexByte(p(0))));
        return;
    }
    case 'P':
        // The first parameter byte is the fixed "0"; the rest is the symbol's data.
        m_qrData = params.mid(1);
        put(QStringLiteral("qr data ") + quoted(m_qrData));
        return;
    case 'Q':
        put(QStringLiteral("qr print"));
        // Storing the data and printing it are separate commands; a symbol counts when printed, so
        // printing the stored data twice counts two.
        ++m_counts.qrCodes;
        return;
    default:
        put(QStringLiteral("qr function %1").arg(hexByte(fn)));
        ++m_counts.unknown;
        return;
    }
}

void EscPosDecoder::altQr()
{
    // 1F 1C 05 01, the length, a zero byte, then the data.
    if (!need(6) || !need(6 + at(4))) {
        truncated(QStringLiteral("1F 1C QR"));
        return;
    }
    // A single byte, so at most 255 bytes of data. The byte after it is skipped without being
    // checked. Data and printing come in one command here, so the symbol counts at once.
    const int len = at(4);
    put(QStringLiteral("qr 1F1C ") + quoted(m_job.mid(m_pos + 6, len)));
    ++m_counts.qrCodes;
    m_pos += 6 + len;
}

QString EscPosDecoder::quoted(const QByteArray& data)
{
    QString out = QStringLiteral("\"");
    for (char c : data) {
        const auto b = static_cast<unsigned char>(c);
        // Works on the raw bytes, without m_charset. Quotes and backslashes are escaped as well,
        // so the closing quote is unmistakable: the bytes 41 22 0A become "A\x22\x0A".
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            out += QChar(b);
        } else {
            out += QLatin1String("\\x") + hexDigits(b);
        }
    }
    return out + QLatin1Char('"');
}
