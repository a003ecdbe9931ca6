/*
 * Encodes text for a receipt printer one code point at a time. appendEncoded asks kindOf which of
 * three ways applies: plain UTF-8, Windows-1250 with "?" for what it lacks, or a letter map with
 * UTF-8 for the rest. The letter maps come from the columns of one table, and the Windows-1250 map
 * is the reverse of its byte table. Each map is built on first use and then kept, so the
 * references handed out stay valid.
 */
#include "peripherals/Printing/CharSets.h"

#include <array>

namespace {

// One letter with its byte in each of the mapped sets. The generic column holds a bare ASCII
// letter, so U+010D becomes "c" there, 0x9F in cp852 and 0xE8 in iso.
struct Letter
{
    char32_t cp;
    char generic;
    unsigned char cp852;
    unsigned char iso;
};

// The letters every printer set must carry; the bytes are those of code page 852 and of
// ISO 8859-2.
constexpr std::array<Letter, 34> kLetters{{
    {0x010D, 'c', 0x9F, 0xE8}, {0x0107, 'c', 0x86, 0xE6}, {0x017E, 'z', 0xA7, 0xBE},
    {0x0161, 's', 0xE7, 0xB9}, {0x0111, 'd', 0xD0, 0xF0}, {0x010C, 'C', 0xAC, 0xC8},
    {0x0106, 'C', 0x8F, 0xC6}, {0x017D, 'Z', 0xA6, 0xAE}, {0x0160, 'S', 0xE6, 0xA9},
    {0x0110, 'D', 0xD1, 0xD0}, {0x0105, 'a', 0xA5, 0xB1}, {0x0119, 'e', 0xA9, 0xEA},
    {0x0142, 'l', 0x88, 0xB3}, {0x0144, 'n', 0xE4, 0xF1}, {0x00F3, 'o', 0xA2, 0xF3},
    {0x015B, 's', 0x98, 0xB6}, {0x017A, 'z', 0xAB, 0xBC}, {0x017C, 'z', 0xBE, 0xBF},
    {0x0104, 'A', 0xA4, 0xA1}, {0x0118, 'E', 0xA8, 0xCA}, {0x0141, 'L', 0x9D, 0xA3},
    {0x0143, 'N', 0xE3, 0xD1}, {0x00D3, 'O', 0xE0, 0xD3}, {0x015A, 'S', 0x97, 0xA6},
    {0x0179, 'Z', 0x8D, 0xAC}, {0x017B, 'Z', 0xBD, 0xAF}, {0x00E4, 'a', 0x84, 0xE4},
    {0x00EB, 'e', 0x89, 0xEB}, {0x00F6, 'o', 0x94, 0xF6}, {0x00FC, 'u', 0x81, 0xFC},
    {0x00C4, 'A', 0x8E, 0xC4}, {0x00CB, 'E', 0xD3, 0xCB}, {0x00D6, 'O', 0x99, 0xD6},
    {0x00DC, 'U', 0x9A, 0xDC},
}};

// Windows-1250, bytes 0x80 to 0xFF; 0 marks the five places the code page leaves empty.
constexpr std::array<char16_t, 128> kWindows1250High{{
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
}};

// The member pointer picks the column that becomes the map's value, so a letter added to kLetters
// reaches all three maps. This overload serves the char column, the other one the two unsigned
// char columns.
QHash<char32_t, char> buildMap(char Letter::*pick)
{
    QHash<char32_t, char> map;
    for (const Letter& l : kLetters)
        map.insert(l.cp, l.*pick);
    return map;
}

QHash<char32_t, char> buildMap(unsigned char Letter::*pick)
{
    QHash<char32_t, char> map;
    for (const Letter& l : kLetters)
        map.insert(l.cp, static_cast<char>(l.*pick));
    return map;
}

// Turns the byte table round, from code point to byte. The index plus 0x80 is the byte: U+010D
// stands at index 104, which gives 0xE8. Empty places are skipped, since they would otherwise
// enter U+0000 as a key.
const QHash<char32_t, char>& windows1250Map()
{
    static const QHash<char32_t, char> map = [] {
        QHash<char32_t, char> m;
        for (int i = 0; i < 128; ++i) {
            if (kWindows1250High[i] != 0)
                m.insert(kWindows1250High[i], static_cast<char>(0x80 + i));
        }
        return m;
    }();
    return map;
}

// Calls fn(code point) for every character; an unpaired surrogate becomes U+FFFD.
template <class Fn> void forEachCodePoint(const QString& text, Fn&& fn)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        // The bound is tested before the next unit is read, so a text that ends in a high
        // surrogate falls to the branch below. A full pair such as D83D DE00 is passed on once, as
        // U+1F600, and its second half is skipped.
        if (QChar::isHighSurrogate(u) && i + 1 < n &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            fn(QChar::surrogateToUcs4(u, text.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            fn(char32_t(0xFFFD));
        } else {
            fn(char32_t(u));
        }
    }
}

} // namespace

const QHash<char32_t, char>& CharSets::mapGeneric()
{
    static const QHash<char32_t, char> map = buildMap(&Letter::generic);
    return map;
}

const QHash<char32_t, char>& CharSets::mapCP852()
{
    static const QHash<char32_t, char> map = buildMap(&Letter::cp852);
    return map;
}

const QHash<char32_t, char>& CharSets::iso8859_2()
{
    static const QHash<char32_t, char> map = buildMap(&Letter::iso);
    return map;
}

// ASCII is its own byte and needs no lookup. The result 0 is ambiguous, as U+0000 also gives 0, so
// a caller has to look at cp to tell the two apart.
char CharSets::windows1250Byte(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<char>(cp);
    return windows1250Map().value(cp, 0);
}

// The lead byte carries the top bits and each further byte six more. U+010D takes two bytes: 0xC0
// | 4 is 0xC4 and 0x80 | 0x0D is 0x8D. U+FFFD takes three: EF BF BD.
void CharSets::appendUtf8(QByteArray& out, char32_t cp)
{
    if (cp < 0x80) {
        out.append(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.append(static_cast<char>(0xC0 | (cp >> 6)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.append(static_cast<char>(0xE0 | (cp >> 12)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (cp >> 18)));
        out.append(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

enum class Kind { Utf8, Windows1250, Map };

// The set a name stands for; the last name is remembered, as a run encodes every piece of a
// printout with the same one.
Kind kindOf(const QString& encoding, const QHash<char32_t, char>** map)
{
    static QString lastName;
    static Kind lastKind = Kind::Map;
    static const QHash<char32_t, char>* lastMap = &CharSets::mapGeneric();
    // Compared in the caller's spelling, so a repeated name skips the lowering and the comparisons
    // below; the same name in other case is just resolved again.
    if (encoding != lastName || lastName.isNull()) {
        const QString name = encoding.toLower();
        // Back to generic before the name is tested, so that an unknown name does not keep the set
        // of the call before.
        lastMap = &CharSets::mapGeneric();
        lastKind = Kind::Map;
        if (name == QLatin1String("utf-8"))
            lastKind = Kind::Utf8;
        else if (name == QLatin1String("windows-1250"))
            lastKind = Kind::Windows1250;
        else if (name == QLatin1String("cp852"))
            lastMap = &CharSets::mapCP852();
        else if (name == QLatin1String("iso8859-2"))
            lastMap = &CharSets::iso8859_2();
        lastName = encoding.isNull() ? QStringLiteral("") : encoding;
    }
    *map = lastMap;
    return lastKind;
}

} // namespace

QByteArray CharSets::encodeToBytes(const QString& text, const QString& encoding)
{
    QByteArray out;
    // A first guess, not a limit: UTF-8 can need up to three bytes for one 16-bit unit, and the
    // array grows as needed.
    out.reserve(text.size() + 8);
    appendEncoded(out, text, encoding);
    return out;
}

void CharSets::appendEncoded(QByteArray& out, const QString& text, const QString& encoding)
{
    const QHash<char32_t, char>* map = nullptr;
    const Kind kind = kindOf(encoding, &map);
    if (kind == Kind::Utf8) {
        forEachCodePoint(text, [&](char32_t cp) { appendUtf8(out, cp); });
        return;
    }
    if (kind == Kind::Windows1250) {
        // What the code page lacks is written as "?", as converters do.
        forEachCodePoint(text, [&](char32_t cp) {
            const char b = windows1250Byte(cp);
            // A 0 is written only for a real U+0000; for any other character it means that the
            // code page has no byte. An unpaired surrogate, passed on as U+FFFD, thus also prints
            // as "?".
            out.append(b != 0 || cp == 0 ? b : '?');
        });
        return;
    }
    forEachCodePoint(text, [&](char32_t cp) {
        if (cp < 0x80) {
            out.append(static_cast<char>(cp));
            return;
        }
        // In generic, U+010D is found and written as "c", while U+00E9 is not among the letters
        // and goes out as the UTF-8 bytes C3 A9.
        const auto it = map->constFind(cp);
        if (it != map->constEnd())
            out.append(it.value());
        else
            appendUtf8(out, cp);
    });
}
