/*
 * Feeds tables of input and expected text through FormatHelper: prices, plain numbers, rounding,
 * dates, times, document numbers and several small text helpers. The formatting depends on local
 * settings, so a test first writes separators, formats or lengths through the fixture and then
 * calls the helper, which picks up the new value on the next call. The fixture gives each test a
 * fresh data directory and initialises Settings in it. Most tests loop over a local table with
 * non-fatal checks, so one failing row does not hide the rows after it.
 */
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/SecretStore.h"
#include "support/FakeClockScope.h"
#include "support/QtPrinters.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// GoogleTest builds a new object of this class for each test, so no directory is carried from one
// test to the next. The helpers are static because they work on the global Settings and need
// nothing from the object.
class FormatHelperTest : public ::testing::Test
{
protected:
    // The order matters: the secret store's backend variable and the temporary directory are both
    // in place before Settings::_init() runs, so initialisation already sees them. The variable
    // stays set for the rest of the process.
    void SetUp() override
    {
        qputenv(SecretStore::kBackendEnvVar, "file");
        m_dir = std::make_unique<TempDataDir>();
        Settings::_init();
    }
    void TearDown() override { m_dir.reset(); }

    // Passing an invalid QVariant() is how the tests below put a setting into its "no value"
    // state.
    static void set(const QString& key, const QVariant& value)
    {
        Settings::_writeLocalSettings(key, value);
    }
    // Both separators are written together, so a test cannot keep one from an earlier call by
    // mistake. The arguments are read as UTF-8.
    static void separators(const char* thousands, const char* decimal)
    {
        set(SettingsKeys::number_thousand_separator, QString::fromUtf8(thousands));
        set(SettingsKeys::number_decimal_separator, QString::fromUtf8(decimal));
    }

    std::unique_ptr<TempDataDir> m_dir;
};

// Names the failing row in a message. Doubles get 17 significant digits, enough to tell any two
// apart: 1.005 prints as 1.0049999999999999, which shows at once why it rounds down. An invalid
// variant prints as an empty text.
QString label(const QVariant& value)
{
    return value.typeId() == QMetaType::Double ? QString::number(value.toDouble(), 'g', 17)
                                               : value.toString();
}

// NaN is unequal even to itself, so it can be an input in the tables, but a NaN result has to be
// checked with std::isnan or through its text.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// The decision to round is made on the stored binary value, and the sign and grouping follow the
// rounded result. 1.45 is stored slightly below 1.45 and gives "1,4"; 999.9995 carries over to
// 1000 and so gains a separator; -0.001 becomes zero and loses its minus.
TEST_F(FormatHelperTest, FormatPriceGroupsAndRoundsTiesAwayFromZero)
{
    separators(".", ",");
    const struct
    {
        // A QVariant lets integers, doubles and texts share one table, as the helper accepts each
        // of them.
        QVariant value;
        int decimals;
        const char* text;
    } cases[] = {
        {120000.891, 2, "120.000,89"},
        {-9100.5, 2, "-9.100,50"},
        {999, 0, "999"},
        {1000, 0, "1.000"},
        {0, 2, "0,00"},
        {1234567, 2, "1.234.567,00"},
        {100, 3, "100,000"},
        // Rounded on the exact binary value: 1.005 lies below the half, 2.345 above it.
        {1.005, 2, "1,00"},
        {2.345, 2, "2,35"},
        {1.45, 1, "1,4"},
        // Exact halves go away from zero.
        {0.125, 2, "0,13"},
        {-0.125, 2, "-0,13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {9.995, 2, "9,99"},
        {99.5, 0, "100"},
        {999.9995, 3, "1.000,000"},
        // No negative zero.
        {-0.0, 2, "0,00"},
        {-0.001, 2, "0,00"},
        {-0.4, 0, "0"},
        // Large values in plain digits.
        {1e15, 2, "1.000.000.000.000.000,00"},
        {123456789012.345, 2, "123.456.789.012,35"},
        {1e21, 0, "1.000.000.000.000.000.000.000"},
        // Texts are read as their leading number.
        {QStringLiteral("1234.5"), 2, "1.234,50"},
        {QStringLiteral("-7.125xyz"), 2, "-7,13"},
        {QStringLiteral("abc"), 2, "NaN"},
        {kNaN, 2, "NaN"},
        {std::numeric_limits<double>::infinity(), 2, "Infinity"},
    };
    for (const auto& c : cases) {
        // The row's text is decoded as UTF-8 so that the comparison is between two QStrings.
        EXPECT_EQ(FormatHelper::_formatPrice(c.value, c.decimals), QString::fromUtf8(c.text))
            << label(c.value).toStdString() << " d=" << c.decimals;
    }
    // Without a second argument two decimals are used, so 12.3 is padded to "12,30".
    EXPECT_EQ(FormatHelper::_formatPrice(12.3), "12,30");
}

// The separators are looked up on each call, so changing them between two calls changes the next
// result. Grouping counts digits without the sign: -1234.5 gives "-1'234,50".
TEST_F(FormatHelperTest, FormatPriceFollowsTheSeparators)
{
    separators(" ", ".");
    EXPECT_EQ(FormatHelper::_formatPrice(1234567.891), "1 234 567.89");
    separators("'", ",");
    EXPECT_EQ(FormatHelper::_formatPrice(-1234.5), "-1'234,50");
    // Before the first synchronisation: "." and no grouping.
    set(SettingsKeys::number_thousand_separator, QVariant());
    set(SettingsKeys::number_decimal_separator, QVariant());
    EXPECT_EQ(FormatHelper::_formatPrice(1234567.891), "1234567.89");
}

// Unlike a price, a number is never grouped here, although a thousands separator is set: 1e15 with
// two decimals has only the decimal comma. Rounding with given decimals matches the price rule,
// 0.125 giving "0,13".
TEST_F(FormatHelperTest, FormatNumber)
{
    separators(".", ",");
    const struct
    {
        QVariant value;
        // With nullopt the number gets as many digits as it needs and no exponent: 22.0 gives
        // "22", 1e-7 gives "0,0000001". With a count, zeros are added or digits rounded off, so
        // 2.5 with 3 gives "2,500".
        std::optional<int> decimals;
        const char* text;
    } cases[] = {
        {2.5, 3, "2,500"},
        {22, std::nullopt, "22"},
        {0.5, std::nullopt, "0,5"},
        {22.0, std::nullopt, "22"},
        {100000.0, std::nullopt, "100000"},
        {1e-7, std::nullopt, "0,0000001"},
        {0.1 + 0.2, std::nullopt, "0,30000000000000004"},
        {-0.0, std::nullopt, "0"},
        {-0.0, 2, "0,00"},
        {0.125, 2, "0,13"},
        {1.005, 2, "1,00"},
        {1e15, 2, "1000000000000000,00"},
        {123456789012.345, 2, "123456789012,35"},
        {QStringLiteral("12.50"), std::nullopt, "12,50"}, // a text stays as it is
        {QStringLiteral("12.50"), 1, "12,5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatHelper::_formatNumber(c.value, c.decimals), QString::fromUtf8(c.text))
            << label(c.value).toStdString();
    }
}

// Here the value is multiplied by the power of ten first and that product is rounded, with halves
// going up. 1.45 * 10 comes out as exactly 14.5 and gives 1.5, where the price text shows 1,4;
// -0.125 * 100 is -12.5 and gives -0.12, not -0.13. Callers cannot swap the two functions freely.
TEST_F(FormatHelperTest, RoundNumRoundsTheProductWithoutCorrection)
{
    const struct
    {
        QVariant value;
        int decimals;
        // The comparison is exact, with no tolerance, so the result must be the very double the
        // literal stands for. The row 0.49999999999999994 rules out rounding by adding 0.5 and
        // taking the floor: that sum is already 1 in double arithmetic.
        double result;
    } cases[] = {
        {1.005, 2, 1},
        {2.345, 2, 2.35},
        {1.255, 2, 1.25},
        {8.345, 2, 8.35},
        {0.125, 2, 0.13},
        {-0.125, 2, -0.12},
        {2.5, 0, 3},
        {-2.5, 0, -2},
        {-2.6, 0, -3},
        {1.45, 1, 1.5},
        {0.49999999999999994, 0, 0},
        {1e15, 2, 1e15},
        {123456789012.345, 2, 123456789012.35},
        {7, 2, 7},
        {QStringLiteral("12,5"), 2, 12},
        {QStringLiteral(" 3.14159"), 3, 3.142},
        {QStringLiteral("-1.5e1"), 0, -15},
        {QStringLiteral("2e-400"), 2, 0},
        {QStringLiteral("-1e400"), 2, -std::numeric_limits<double>::infinity()},
        {QStringLiteral("1") + QString(400, QLatin1Char('0')), 2,
         std::numeric_limits<double>::infinity()},
        {QStringLiteral("0.") + QString(400, QLatin1Char('0')) + QStringLiteral("1"), 2, 0},
        {QStringLiteral("5e"), 0, 5},
        {QStringLiteral(".5"), 0, 1},
    };
    for (const auto& c : cases) {
        // Text rows read the longest leading number with a point as decimal sign, whatever the
        // settings say: "12,5" stops at the comma and gives 12, "5e" gives 5. Exponents beyond the
        // range of a double end as infinity or zero.
        EXPECT_EQ(FormatHelper::_roundNum(c.value, c.decimals), c.result)
            << label(c.value).toStdString() << " d=" << c.decimals;
    }
    EXPECT_EQ(FormatHelper::_roundNum(2.345), 2.35);
    // A text with no leading number, the null string included, gives NaN and not 0. A caller that
    // needs a usable amount must test for it.
    EXPECT_TRUE(std::isnan(FormatHelper::_roundNum(QString())));
    EXPECT_TRUE(std::isnan(FormatHelper::_roundNum(QStringLiteral("abc"))));
    EXPECT_TRUE(std::isnan(FormatHelper::_roundNum(kNaN)));
}

// The six listed day and month orders are honoured; "Y-m-d", an empty text and a missing value
// fall back to d.m.Y. Both entry points, one taking a QDateTime and one the stored text, must
// agree for each format.
TEST_F(FormatHelperTest, DatesInEveryFormat)
{
    // Day 5 and month 3 differ, so a format that swaps them cannot pass unnoticed, and both need a
    // leading zero.
    const QDateTime thursday(QDate(2026, 3, 5), QTime(8, 9, 10));
    const QString stored = QStringLiteral("2026-03-05 08:09:10");
    const struct
    {
        QVariant format;
        const char* text;
    } cases[] = {
        {QStringLiteral("d.m.Y"), "05.03.2026"},
        {QStringLiteral("m.d.Y"), "03.05.2026"},
        {QStringLiteral("d/m/Y"), "05/03/2026"},
        {QStringLiteral("m/d/Y"), "03/05/2026"},
        {QStringLiteral("d-m-Y"), "05-03-2026"},
        {QStringLiteral("m-d-Y"), "03-05-2026"},
        {QStringLiteral("Y-m-d"), "05.03.2026"},
        {QString(), "05.03.2026"},
        {QVariant(), "05.03.2026"},
    };
    for (const auto& c : cases) {
        set(SettingsKeys::date_format, c.format);
        const QString expected = QString::fromUtf8(c.text);
        EXPECT_EQ(FormatHelper::_formatDate(thursday), expected) << c.text;
        EXPECT_EQ(FormatHelper::_formatDateAsString(stored), expected) << c.text;
        // The first ten characters are the date alone, "2026-03-05", which must work without a
        // time part.
        EXPECT_EQ(FormatHelper::_formatDateAsString(stored.left(10)), expected) << c.text;
    }
    set(SettingsKeys::date_format, QStringLiteral("d.m.Y"));
    // Day and month are padded to two digits, but the year is written without padding, so 987
    // stays three digits long.
    EXPECT_EQ(FormatHelper::_formatDate(QDateTime(QDate(987, 12, 31), QTime(0, 0))), "31.12.987");
    // The stored parts are taken as they stand.
    EXPECT_EQ(FormatHelper::_formatDateAsString(QStringLiteral("0000-00-00 00:00:00")),
              "00.00.0000");
}

// The key counts from 0 for Sunday to 6 for Saturday, while QDate::dayOfWeek() gives 7 for Sunday.
// The first row catches a key taken straight from Qt, which would look up day_7.
TEST_F(FormatHelperTest, DateWithDayNameUsesTheWeekdayKey)
{
    set(SettingsKeys::date_format, QStringLiteral("d.m.Y"));
    const struct
    {
        QDate date;
        int key;
    } cases[] = {
        {QDate(2026, 3, 1), 0}, // Sunday
        {QDate(2026, 3, 2), 1},
        {QDate(2026, 3, 5), 4},
        {QDate(2026, 3, 7), 6}, // Saturday
    };
    // With a language whose table has the day names, and with none (no name, no ", ").
    for (const QString& language : {QStringLiteral("en"), QString()}) {
        LangPack::_loadLangPack(language);
        for (const auto& c : cases) {
            const QString date = c.date.toString(QStringLiteral("dd.MM.yyyy"));
            // The expected name comes from the loaded language table itself, so rewording a
            // translation does not break the test. When the key has no text, the bare date is
            // expected.
            const std::optional<QString> name = LangPack::text(QStringLiteral("day_%1").arg(c.key));
            const QString expected = name ? *name + QStringLiteral(", ") + date : date;
            EXPECT_EQ(FormatHelper::_formatDate(QDateTime(c.date, QTime(12, 0)), true), expected)
                << language.toStdString() << " day_" << c.key;
        }
    }
    LangPack::_loadLangPack(QString());
}

// Format "2" is the 12-hour clock: hours 0 and 12 both show as 12, 13 shows as 1, and the hour has
// no leading zero while the minutes keep theirs. Seconds that are not asked for are cut, not
// rounded, so 11:59:59 stays "11:59 am".
TEST_F(FormatHelperTest, TimesInBothFormats)
{
    const struct
    {
        QVariant format;
        QTime time;
        bool withSeconds;
        const char* text;
    } cases[] = {
        {QStringLiteral("2"), QTime(9, 5), false, "9:05 am"},
        {QStringLiteral("2"), QTime(12, 30), false, "12:30 pm"},
        {QStringLiteral("2"), QTime(0, 15), false, "12:15 am"},
        {QStringLiteral("2"), QTime(13, 0), false, "1:00 pm"},
        {QStringLiteral("2"), QTime(23, 59, 58), true, "11:59:58 pm"},
        {QStringLiteral("2"), QTime(11, 59, 59), false, "11:59 am"},
        {QStringLiteral("1"), QTime(9, 5, 7), true, "09:05:07"},
        {QStringLiteral("1"), QTime(9, 5, 7), false, "09:05"},
        {QStringLiteral("1"), QTime(0, 15), false, "00:15"},
        {QStringLiteral("1"), QTime(23, 0, 1), true, "23:00:01"},
        // Any other value shows the 24-hour form.
        {QStringLiteral("3"), QTime(13, 4, 5), true, "13:04:05"},
        {QVariant(), QTime(13, 4), false, "13:04"},
    };
    for (const auto& c : cases) {
        set(SettingsKeys::time_format, c.format);
        const QDateTime value(QDate(2026, 3, 5), c.time);
        // The same moment in the stored text form, so that the text variant is held to the same
        // expectation as the QDateTime one.
        const QString stored = value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_EQ(FormatHelper::_formatTime(value, c.withSeconds), QString::fromUtf8(c.text))
            << c.text;
        EXPECT_EQ(FormatHelper::_formatTimeAsString(stored, c.withSeconds),
                  QString::fromUtf8(c.text))
            << c.text;
    }
}

// The default is the date alone; passing true adds the time.
TEST_F(FormatHelperTest, NowIsTheStoredForm)
{
    FakeClockScope clock(QDateTime(QDate(2026, 3, 5), QTime(8, 9, 10)));
    EXPECT_EQ(FormatHelper::_getNow(), "2026-03-05");
    EXPECT_EQ(FormatHelper::_getNow(true), "2026-03-05 08:09:10");
    // The step is in milliseconds. Sixteen hours after 08:09:10 is 00:09:10 on the next day, so
    // the date has to roll over along with the time.
    clock.advance(16 * 3600 * 1000);
    EXPECT_EQ(FormatHelper::_getNow(true), "2026-03-06 00:09:10");
}

// The parts are joined by "-" as prefix, number, suffix, and an empty part leaves no stray dash.
// Padding only ever lengthens: with length 5, 7 becomes 00007, but 123456 stays whole. A length
// that is missing or not a number means no padding.
TEST_F(FormatHelperTest, DocumentNumbers)
{
    const QStringList premiseAndDevice{QStringLiteral("PP1"), QStringLiteral("BL1")};
    const struct
    {
        QVariant length;
        QVariant number;
        // Suffix comes before prefix in the argument order, the reverse of their places in the
        // text. Either may be a single value or a list, whose items are joined in order: "a" and
        // 2026 give "0007-a-2026".
        QVariant suffix;
        QVariant prefix;
        bool pad;
        const char* text;
    } cases[] = {
        {QStringLiteral("5"), 7, 2026, QStringLiteral("BL1"), true, "BL1-00007-2026"},
        {QStringLiteral("5"), 7, QVariant(), premiseAndDevice, false, "PP1-BL1-7"},
        {QStringLiteral("5"), 7, QString(), premiseAndDevice, true, "PP1-BL1-00007"},
        {QStringLiteral("3"), 9100, 2026, QStringLiteral("BL1"), true, "BL1-9100-2026"},
        {QStringLiteral("5"), 7, QString(), QStringLiteral("BL1"), true, "BL1-00007"},
        {QStringLiteral("5"), 7, QStringList(), QStringList(), true, "00007"},
        {QStringLiteral("5"), QStringLiteral("12"), QVariant(), QVariant(), true, "00012"},
        {QStringLiteral("4"), 7, QVariantList{QStringLiteral("a"), 2026}, QVariant(), true,
         "0007-a-2026"},
        {QVariant(), 7, QStringLiteral("2026"), QStringLiteral("BL1"), true, "BL1-7-2026"},
        {QStringLiteral("abc"), 7, QVariant(), QVariant(), true, "7"},
        {QStringLiteral("5"), 123456, QVariant(), QVariant(), true, "123456"},
    };
    for (const auto& c : cases) {
        set(SettingsKeys::doc_num_length, c.length);
        EXPECT_EQ(FormatHelper::_formatDocNumber(c.number, c.suffix, c.prefix, c.pad),
                  QString::fromUtf8(c.text))
            << c.text;
    }
}

// The search goes on after each match and does not look again at inserted text. In "aaaaa", "aa"
// matches at 0 and 2 and the last letter is left, giving "xxa". "$&" is inserted as it stands, and
// an empty search text returns the subject unchanged.
TEST_F(FormatHelperTest, StrReplaceIsLiteralLeftToRightWithoutOverlap)
{
    const struct
    {
        const char* search;
        const char* replacement;
        const char* subject;
        const char* result;
    } cases[] = {
        {"a", "b", "banana", "bbnbnb"},
        {"aa", "x", "aaaaa", "xxa"},
        {".", "$&", "1.2.3", "1$&2$&3"},
        {"{%email%}", "a@b.si", "Mail: {%email%}!", "Mail: a@b.si!"},
        {"x", "y", "", ""},
        {"", "y", "abc", "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatHelper::_strReplace(QString::fromUtf8(c.search),
                                            QString::fromUtf8(c.replacement),
                                            QString::fromUtf8(c.subject)),
                  QString::fromUtf8(c.result))
            << c.subject;
    }
}

// The separator goes between pieces only, so eight letters in fours do not end with one, and a
// short last piece is kept.
TEST_F(FormatHelperTest, ChunkSplit)
{
    EXPECT_EQ(FormatHelper::_chunkSplit(QStringLiteral("ABCDEFGHIJ"), 4, QStringLiteral(" ")),
              "ABCD EFGH IJ");
    EXPECT_EQ(FormatHelper::_chunkSplit(QStringLiteral("ABCDEFGH"), 4, QStringLiteral(" ")),
              "ABCD EFGH");
    EXPECT_EQ(FormatHelper::_chunkSplit(QStringLiteral("ABC"), 4, QStringLiteral(" ")), "ABC");
    EXPECT_EQ(FormatHelper::_chunkSplit(QString(), 4, QStringLiteral(" ")), "");
    EXPECT_EQ(FormatHelper::_chunkSplit(QStringLiteral("ABCDE"), 2, QStringLiteral("--")),
              "AB--CD--E");
    // A piece length of 0 could never advance through the text; it returns the text unchanged.
    EXPECT_EQ(FormatHelper::_chunkSplit(QStringLiteral("ABC"), 0, QStringLiteral(" ")), "ABC");
}

// The result is the tone that stands out on the given background. With the usual YIQ weights pure
// green scores 0.587 * 255, about 150, and gets "dark", while pure red scores about 76 and gets
// "light". The two greys pin the turning point at 128. Input without six hex digits gives "light".
TEST_F(FormatHelperTest, ContrastYIQ)
{
    const struct
    {
        const char* colour;
        const char* result;
    } cases[] = {
        {"#FFFFFF", "dark"},  {"#808080", "dark"},  {"#7F7F7F", "light"}, {"#000000", "light"},
        {"#FF0000", "light"}, {"FFFF00", "dark"},   {"ffffff", "dark"},   {"##FFFFFF", "dark"},
        {"#00FF00", "dark"},  {"#0000FF", "light"}, {"", "light"},        {"#FFF", "light"},
        {"#GG0000", "light"}, {"#-10000", "light"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatHelper::_getContrastYIQ(QString::fromUtf8(c.colour)),
                  QString::fromUtf8(c.result))
            << c.colour;
    }
}

// The first seven digits are weighted 8 down to 2 and the eighth must equal 11 minus the sum
// modulo 11. For 1234567 the sum is 112, the remainder r is 2 and the check digit 9. With r = 0 no
// check digit is accepted, as 1200000 followed by 0 or 1 shows. The SI prefix, spaces and dashes
// are ignored.
TEST_F(FormatHelperTest, SloveneTaxNumbers)
{
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {
        {"12345679", true},   {"SI 12345679", true}, {"SI-1234-5679 ", true},
        {"10000020", true}, // the check 11 - 1 = 10 is written 0
        {"10000038", true},   {"12345678", false},   {"1234567", false},
        {"123456790", false}, {"00000000", false},   {"12000000", false}, // r = 0
        {"12000001", false},  {"", false},           {"SI", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatHelper::_verifyVatNumber(QString::fromUtf8(c.text)), c.valid) << c.text;
    }
}

// Thousands separators are dropped and the decimal separator becomes a point before the text is
// read: "1.000,50" turns into 1000.50. Real numbers pass through unchanged. Unlike _roundNum,
// anything without a number, NaN included, gives 0.
TEST_F(FormatHelperTest, ConvertNumberToFloat)
{
    separators(".", ",");
    const struct
    {
        QVariant value;
        double result;
    } cases[] = {
        {QStringLiteral("1.000,50"), 1000.5},
        {QStringLiteral("12,5"), 12.5},
        {QStringLiteral("-1.234,5"), -1234.5},
        {QStringLiteral("1.234.567"), 1234567},
        {QStringLiteral("abc"), 0},
        {QString(), 0},
        {QStringLiteral("0,00"), 0},
        {3.25, 3.25},
        {7, 7},
        {kNaN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatHelper::_convertNumberToFloat(c.value), c.result)
            << label(c.value).toStdString();
    }
    // With the separators swapped the same amount is written the other way round, and a point is
    // now a decimal sign, so "1.5e3" is read with its exponent.
    separators(",", ".");
    EXPECT_EQ(FormatHelper::_convertNumberToFloat(QStringLiteral("1,000.50")), 1000.5);
    EXPECT_EQ(FormatHelper::_convertNumberToFloat(QStringLiteral("1.5e3")), 1500);
}

// Each line is trimmed on both sides and then the whole text, so leading and trailing blank lines
// go while one in the middle stays. A carriage return counts as space at a line's end, which turns
// "\r\n" into "\n".
TEST_F(FormatHelperTest, TrimStr)
{
    const struct
    {
        const char* text;
        const char* result;
    } cases[] = {
        {"  a  ", "a"},
        {" a \n  b\t\n", "a\nb"},
        {"\t\r\n x \r\n y ", "x\ny"},
        {"a\n\n b", "a\n\nb"},
        {"   ", ""},
        {"a b", "a b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatHelper::_trimStr(QString::fromUtf8(c.text)), QString::fromUtf8(c.result))
            << c.text;
    }
}
