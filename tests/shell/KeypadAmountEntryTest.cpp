/*
 * Drives KeypadAmountEntry::_apply with rows of key presses and compares the amount after each
 * press, then checks centsDigits by itself. A row seeds an amount and a replace flag, and both are
 * carried from key to key, so a wrong result early in a row also shifts the ones after it.
 */
#include "shell/Keyboards/KeypadAmountEntry.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

namespace {

struct Sequence
{
    const char* name;
    double start;
    bool replace; // the field was just tapped
    QStringList keys;
    QList<double> after; // the amount after each key
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Sequence. Without it a failure prints the bytes of the struct instead of the row's name.
void PrintTo(const Sequence& s, std::ostream* os)
{
    *os << s.name;
}

class KeypadSequences : public ::testing::TestWithParam<Sequence>
{
};

TEST_P(KeypadSequences, GiveTheAmountAfterEveryKey)
{
    const Sequence& s = GetParam();
    // An ASSERT, since the loop indexes both lists by the position of the key and would read past
    // the end of a shorter list of amounts.
    ASSERT_EQ(s.keys.size(), s.after.size());
    double amount = s.start;
    bool replace = s.replace;
    for (qsizetype i = 0; i < s.keys.size(); ++i) {
        KeypadAmountEntry::_apply(amount, replace, s.keys[i]);
        EXPECT_DOUBLE_EQ(amount, s.after[i])
            << "after key " << i << " \"" << s.keys[i].toStdString() << "\"";
        // -0.0 compares equal to 0, so the check above can't tell them apart; only the sign bit
        // shows a leftover minus.
        EXPECT_FALSE(std::signbit(amount) && amount == 0) << "negative zero after key " << i;
        EXPECT_FALSE(replace) << "the replace flag outlives the first key";
    }
}

// In the first row 1, 2, 3 give 0.01, 0.12, 1.23: a digit moves the amount one place to the left
// and lands in the cents. "00" moves it two places, 1.23 to 123.00, and Del drops the last digit,
// 123.00 to 12.30.
INSTANTIATE_TEST_SUITE_P(
    AmountEntry, KeypadSequences,
    ::testing::Values(
        Sequence{"digits enter from the right",
                 0,
                 false,
                 {"1", "2", "3", "00", "Del", "Clear"},
                 {0.01, 0.12, 1.23, 123.00, 12.30, 0}},
        Sequence{"first digit replaces", 15, true, {"5"}, {0.05}},
        Sequence{"first 00 replaces", 15, true, {"00", "7"}, {0, 0.07}},
        Sequence{"first digit on a negative keeps the sign", -15, true, {"5", "2"}, {-0.05, -0.52}},
        Sequence{"first Del works on the value shown", 15, true, {"Del", "2"}, {1.50, 15.02}},
        Sequence{"first sign works on the value shown", 15, true, {"-", "5"}, {-15, -150.05}},
        Sequence{"first Clear, then digits append", 15, true, {"Clear", "1"}, {0, 0.01}},
        Sequence{"sign on zero does not last", 0, false, {"-", "5"}, {0, 0.05}},
        Sequence{"sign turns back over", 2.5, false, {"-", "-"}, {-2.5, 2.5}},
        Sequence{
            "Clear on a negative gives a positive next", -12.34, false, {"Clear", "7"}, {0, 0.07}},
        Sequence{"Del on negative keeps the sign",
                 -1.23,
                 false,
                 {"Del", "Del", "Del"},
                 {-0.12, -0.01, 0}},
        Sequence{"Del on zero leaves zero", 0, false, {"Del"}, {0}},
        Sequence{"more decimals are rounded as they read", 1.005, false, {"-"}, {-1.01}},
        Sequence{"more decimals taken with two on Del", 1.239, false, {"Del"}, {0.12}},
        Sequence{"no digits beyond ten before the point",
                 0,
                 false,
                 {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2", "3", "00", "Del"},
                 {0.01, 0.12, 1.23, 12.34, 123.45, 1234.56, 12345.67, 123456.78, 1234567.89,
                  12345678.90, 123456789.01, 1234567890.12, 1234567890.12, 1234567890.12,
                  123456789.01}},
        Sequence{"00 that would pass ten digits is refused whole",
                 123456789.01,
                 false,
                 {"00", "5"},
                 {123456789.01, 1234567890.15}}),
    [](const ::testing::TestParamInfo<Sequence>& p) {
        // GoogleTest takes only letters, digits and underscores in these names, and they must
        // differ within the suite. Two rows that differ just in punctuation would clash here.
        std::string n;
        for (const char* c = p.param.name; *c; ++c) {
            // isalnum is undefined for negative values, which a plain char can hold, hence the
            // cast.
            n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return n;
    });

TEST(KeypadAmountEntry, CentsDigitsAreTheAmountWithTwoDecimalsUnsigned)
{
    // Zero gives no digits at all, not "000", and a negative zero counts as zero.
    EXPECT_EQ(KeypadAmountEntry::centsDigits(0), QString());
    EXPECT_EQ(KeypadAmountEntry::centsDigits(-0.0), QString());
    EXPECT_EQ(KeypadAmountEntry::centsDigits(15), QStringLiteral("1500"));
    // The sign is dropped but the zero before the point stays: 0.50 reads as 050.
    EXPECT_EQ(KeypadAmountEntry::centsDigits(-0.5), QStringLiteral("050"));
    // Rounding to cents comes before the digits are taken, so it can carry across the point: 9.995
    // becomes 10.00 and then 1000.
    EXPECT_EQ(KeypadAmountEntry::centsDigits(9.995), QStringLiteral("1000"));
    // Sixteen digits before the point and two after it, written out without an exponent. The
    // ten-digit limit on typed keys does not apply here.
    EXPECT_EQ(KeypadAmountEntry::centsDigits(1e15), QStringLiteral("100000000000000000"));
}

} // namespace
