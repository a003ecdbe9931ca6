/*
 * Checks the bytes sent to a printer: text encoded by the name of a character set, and the framing
 * of lengths and 2D code commands. Fixed examples pin single results, while a comparison with
 * iconv runs through the code-page tables. Byte strings are written as spaced hex and turned into
 * bytes by one helper.
 */
#include "peripherals/Printing/CharSets.h"
#include "peripherals/Printing/PrintBytes.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

struct EncodeCase
{
    const char* text;
    const char* encoding;
    const char* bytes;
};

} // namespace

TEST(CharSets, EncodesEachSetByName)
{
    // Names match in either case, but not with an added hyphen: "iso-8859-2" falls back to the
    // generic map, where ČAŠA becomes CASA. The literals are cut before "b" because a hex escape
    // takes in all hex digits that follow it.
    const EncodeCase cases[] = {
        {"ČAŠA", "cp852", "AC 41 E6 41"},
        {"ČAŠA", "iso8859-2", "C8 41 A9 41"},
        {"ČAŠA", "generic", "43 41 53 41"},
        {"ČAŠA", "windows-1250", "C8 41 8A 41"},
        {"ČAŠA", "utf-8", "C4 8C 41 C5 A0 41"},
        {"ČAŠA", "ISO8859-2", "C8 41 A9 41"},
        {"ČAŠA", "CP852", "AC 41 E6 41"},
        {"ČAŠA", "iso-8859-2", "43 41 53 41"},
        {"ČAŠA", "", "43 41 53 41"},
        {"ČAŠA", "latin9", "43 41 53 41"},
        // Outside the map: UTF-8, also where the code page would have a place.
        {"é", "cp852", "C3 A9"},
        {"é", "iso8859-2", "C3 A9"},
        {"é", "generic", "C3 A9"},
        {"é", "windows-1250", "E9"},
        // Windows-1250 writes "?" for what it lacks.
        {"€¥", "windows-1250", "80 3F"},
        {"ß", "cp852", "C3 9F"},
        // By code point: a surrogate pair is one character, an unpaired one U+FFFD.
        {"a\xF0\x9F\x98\x80"
         "b",
         "cp852", "61 F0 9F 98 80 62"},
        {"a\xF0\x9F\x98\x80"
         "b",
         "utf-8", "61 F0 9F 98 80 62"},
        {"a\xF0\x9F\x98\x80"
         "b",
         "windows-1250", "61 3F 62"},
        {"äëöüÄËÖÜ", "cp852", "84 89 94 81 8E D3 99 9A"},
        {"äëöüÄËÖÜ", "generic", "61 65 6F 75 41 45 4F 55"},
        {"ąćęłńóśźż", "iso8859-2", "B1 E6 EA B3 F1 F3 B6 BC BF"},
        {"ĄĆĘŁŃÓŚŹŻ", "cp852", "A4 8F A8 9D E3 E0 97 8D BD"},
        {"đĐ", "cp852", "D0 D1"},
    };
    for (const EncodeCase& c : cases) {
        // Both sides are turned back into spaced hex, so a failure prints readable bytes.
        EXPECT_EQ(CharSets::encodeToBytes(QString::fromUtf8(c.text), QString::fromUtf8(c.encoding))
                      .toHex(' '),
                  hex(c.bytes).toHex(' '))
            << c.text << " in " << c.encoding;
    }
}

TEST(CharSets, UnpairedSurrogatesBecomeReplacementCharacter)
{
    // Built from single QChars, because valid UTF-8 cannot carry half a surrogate pair. The x
    // keeps the two halves from joining into one character.
    QString lone;
    lone.append(QChar(0xD83D));
    lone.append(QLatin1Char('x'));
    lone.append(QChar(0xDE00));
    for (const char* enc : {"utf-8", "cp852", "iso8859-2", "generic"}) {
        EXPECT_EQ(CharSets::encodeToBytes(lone, QString::fromLatin1(enc)).toHex(' '),
                  hex("EF BF BD 78 EF BF BD").toHex(' '))
            << enc;
    }
    // Windows-1250 has no place for U+FFFD, so each half ends as "?".
    EXPECT_EQ(CharSets::encodeToBytes(lone, QStringLiteral("windows-1250")), QByteArray("?x?"));
}

TEST(CharSets, MapsCoverTheSameThirtyFourLetters)
{
    EXPECT_EQ(CharSets::mapGeneric().size(), 34);
    EXPECT_EQ(CharSets::mapCP852().size(), 34);
    EXPECT_EQ(CharSets::iso8859_2().size(), 34);
    // Equal sizes and each generic key found in the other two maps make the three key sets
    // identical. The generic values must be plain ASCII; the cast matters because a signed char of
    // 0x80 or more would be negative and pass the comparison.
    for (auto it = CharSets::mapGeneric().constBegin(); it != CharSets::mapGeneric().constEnd();
         ++it) {
        EXPECT_TRUE(CharSets::mapCP852().contains(it.key()));
        EXPECT_TRUE(CharSets::iso8859_2().contains(it.key()));
        EXPECT_LT(static_cast<unsigned char>(it.value()), 0x80);
    }
}

// The own code-page tables agree with the system converter, in both directions.
TEST(CharSets, Windows1250AndMapsAgreeWithIconv)
{
    // iconv_open takes the target first and the source second.
    iconv_t toCp = iconv_open("CP1250", "UTF-8");
    ASSERT_NE(toCp, reinterpret_cast<iconv_t>(-1));
    int mapped = 0;
    for (char32_t cp = 0x80; cp < 0x3000; ++cp) {
        QByteArray utf8;
        CharSets::appendUtf8(utf8, cp);
        char out[8] = {};
        char* inp = utf8.data();
        char* outp = out;
        size_t inLeft = utf8.size();
        size_t outLeft = sizeof out;
        // Puts the converter back to its initial state, so that a failed character does not affect
        // the next one.
        iconv(toCp, nullptr, nullptr, nullptr, nullptr);
        const bool ok = iconv(toCp, &inp, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1);
        // 0 stands for a character without a place in the code page; windows1250Byte has to answer
        // the same.
        const char expected = ok && outp - out == 1 ? out[0] : 0;
        EXPECT_EQ(CharSets::windows1250Byte(cp), expected) << std::hex << uint(cp);
        mapped += expected != 0 ? 1 : 0;
    }
    iconv_close(toCp);
    EXPECT_EQ(mapped, 123) << "Windows-1250 leaves five of its 128 upper places empty";

    // A fatal assertion needs a function that returns void, which this lambda does. It goes from
    // byte to character with iconv and back with encodeToBytes.
    const auto checkMap = [](const char* iconvName, const QString& ourName) {
        iconv_t cd = iconv_open("UTF-8", iconvName);
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << iconvName;
        int compared = 0;
        for (int b = 0x80; b <= 0xFF; ++b) {
            char in[1] = {static_cast<char>(b)};
            char out[8] = {};
            char* inp = in;
            char* outp = out;
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1))
                continue;
            const QString ch = QString::fromUtf8(out, static_cast<int>(outp - out));
            // The keys of the CP852 map serve for both code pages, since the maps share the same
            // letters.
            if (ch.size() == 1 && CharSets::mapCP852().contains(ch.at(0).unicode())) {
                EXPECT_EQ(CharSets::encodeToBytes(ch, ourName), QByteArray(1, char(b)))
                    << iconvName << " " << std::hex << b;
                ++compared;
            }
        }
        iconv_close(cd);
        // Shows that each letter was reached and none was passed over by the skips above.
        EXPECT_EQ(compared, 34) << iconvName;
    };
    checkMap("CP852", QStringLiteral("cp852"));
    checkMap("ISO-8859-2", QStringLiteral("iso8859-2"));
}

TEST(PrintBytes, LengthBytesAndHexDump)
{
    // Low byte first: 259 = 1 * 256 + 3 gives 03 01, and 70000 = 0x011170 gives 70 11 01.
    EXPECT_EQ(PrintBytes::intLowHigh(259, 2), hex("03 01"));
    EXPECT_EQ(PrintBytes::intLowHigh(3, 2), hex("03 00"));
    EXPECT_EQ(PrintBytes::intLowHigh(70000, 3), hex("70 11 01"));
    EXPECT_EQ(PrintBytes::bytes2Hex(hex("1B 40 0A")), QStringLiteral("1b 40 0a "));
    EXPECT_EQ(PrintBytes::bytes2Hex(hex("1B 40 0A"), true), QStringLiteral("1b :40 :0a "));
    EXPECT_EQ(PrintBytes::bytes2Hex({}), QString());
}

TEST(PrintBytes, TwoDimensionalCodeCommands)
{
    // The length counts what follows it, here four bytes: 31, 41, 32, 00. The arguments are not
    // written in their own order: the second comes first, then the first, the fourth and last the
    // data.
    EXPECT_EQ(PrintBytes::wrapperSend2dCodeData("A", "1", QString(QChar(0)), "2"),
              hex("1D 28 6B 04 00 31 41 32 00"));
    EXPECT_EQ(PrintBytes::wrapperSend2dCodeData("C", "1", QString(QChar(5))),
              hex("1D 28 6B 03 00 31 43 05"));
    EXPECT_EQ(PrintBytes::wrapperSend2dCodeData("P", "1", "123", "0"),
              hex("1D 28 6B 06 00 31 50 30 31 32 33"));
    EXPECT_EQ(PrintBytes::wrapperSend2dCodeData("Q", "1", "0"), hex("1D 28 6B 03 00 31 51 30"));
    const QString big(300, QLatin1Char('7'));
    const QByteArray cmd = PrintBytes::wrapperSend2dCodeData("P", "1", big, "0");
    // 300 data bytes and the three before them make 303 = 0x012F, so the length needs its high
    // byte: 2F 01.
    EXPECT_EQ(cmd.mid(3, 2), hex("2F 01"));
    EXPECT_EQ(cmd.size(), 3 + 2 + 3 + 300);
}
