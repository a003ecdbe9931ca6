/*
 * Checks the arithmetic of the sales screen without showing it: the amounts of an invoice line,
 * the keys of the percent entry and the form of a lot number. The first two run from tables, one
 * test for each row, so a new case needs just a new row. The lot numbers and the odd input values
 * are listed inside their tests.
 */
#include "core/FormatHelper.h"
#include "core/Settings.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/KeypadPercentEntry.h"
#include "sales/screenMainInvoice/LotNumberDialog.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One line and the amounts expected from it. The tax is a fraction (0.22 for 22 %), while the
// discount is in percent (10 for 10 %).
struct LineCase
{
    const char* name;
    double price, vat, quantity, discount;
    // The decimals handed to compute(). With 2 and 4, the first line below has a net unit price of
    // 1.6311 but line amounts of 0.6 and 5.37, so pa shows in the unit price and p in the amounts.
    int p, pa;
    // Each amount builds on rounded ones: 1.99 x 3 is 5.97, 10 % of it rounds to 0.6, 5.37
    // remains, 5.37 / 1.22 rounds to 4.4, and the tax is the rest, 0.97. Halves go upwards, also
    // below zero: 0.125 becomes 0.13 but -0.125 becomes -0.12, so a return is not the mirror image
    // of its sale.
    double priceNovat, totalDiscount, totalPrice, subtotal, totalVat;
};

// The worked lines: every amount is compared exactly, as the double the rounding gives.
const LineCase kLines[] = {
    {"1.99 x 3 at 22 %, 10 % off", 1.99, 0.22, 3, 10, 2, 4, 1.6311, 0.6, 5.37, 4.4, 0.97},
    {"1.99 x 3 at 9.5 %, 10 % off", 1.99, 0.095, 3, 10, 2, 4, 1.8174, 0.6, 5.37, 4.9, 0.47},
    {"return 0.25 at +1, 50 %", 0.25, 0.22, 1, 50, 2, 2, 0.2, 0.13, 0.12, 0.1, 0.02},
    {"return 0.25 at -1, 50 %", 0.25, 0.22, -1, 50, 2, 2, 0.2, -0.12, -0.13, -0.11, -0.02},
    {"1.005 falls below the half", 1.005, 0, 1, 0, 2, 2, 1, 0, 1, 1, 0},
    {"100 % off", 12.5, 0.22, 2, 100, 2, 2, 10.25, 25, 0, 0, 0},
    {"-10 % is a surcharge", 12.5, 0.22, 1, -10, 2, 2, 10.25, -1.25, 13.75, 11.27, 2.48},
    {"half a kilo", 3.10, 0.095, 0.5, 0, 2, 2, 2.83, 0, 1.55, 1.42, 0.13},
    {"no decimals", 199, 0.22, 3, 10, 0, 0, 163, 60, 537, 440, 97},
};

class LineArithmetic : public ::testing::TestWithParam<LineCase>
{
};

} // namespace

TEST_P(LineArithmetic, AmountsInOrder)
{
    const LineCase& c = GetParam();
    QVariantMap line{{"price", c.price},
                     {"vat_calc", c.vat},
                     {"quantity", c.quantity},
                     {"discount", c.discount}};
    // Reads the four inputs from the map and writes its results into the same map.
    ArtData::compute(line, c.p, c.pa);
    EXPECT_DOUBLE_EQ(line.value("price_novat").toDouble(), c.priceNovat) << c.name;
    EXPECT_DOUBLE_EQ(line.value("total_discount").toDouble(), c.totalDiscount) << c.name;
    EXPECT_DOUBLE_EQ(line.value("total_price").toDouble(), c.totalPrice) << c.name;
    EXPECT_DOUBLE_EQ(line.value("subtotal").toDouble(), c.subtotal) << c.name;
    EXPECT_DOUBLE_EQ(line.value("total_vat").toDouble(), c.totalVat) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, LineArithmetic, ::testing::ValuesIn(kLines));

TEST(LineArithmeticValues, TextsAndOddValuesReadAsNumbersOrZero)
{
    // Values from a transfer or the database may be texts; what is no number counts as 0.
    QVariantMap line{{"price", "12.20"}, {"vat_calc", "0"}, {"quantity", "2"}, {"discount", "abc"}};
    ArtData::compute(line, 2, 2);
    // 12.20 x 2 with the unreadable discount "abc" taken as 0 gives 24.4.
    EXPECT_DOUBLE_EQ(line.value("total_price").toDouble(), 24.4);
    EXPECT_DOUBLE_EQ(ArtData::clampDiscount("150"), 100);
    EXPECT_DOUBLE_EQ(ArtData::clampDiscount(-120), -100);
    // Qt's text conversion accepts "nan" and "inf" as numbers, so these need a check of their own
    // beyond a successful conversion.
    EXPECT_DOUBLE_EQ(ArtData::clampDiscount("nan"), 0);
    EXPECT_DOUBLE_EQ(ArtData::clampDiscount(QVariant()), 0);
    EXPECT_TRUE(ArtData::isArticleId("17"));
    EXPECT_TRUE(ArtData::isArticleId(17.0));
    EXPECT_FALSE(ArtData::isArticleId(0));
    EXPECT_FALSE(ArtData::isArticleId("0"));
    EXPECT_FALSE(ArtData::isArticleId("x"));
    EXPECT_FALSE(ArtData::isArticleId(QVariant()));
    EXPECT_FALSE(ArtData::isNumber("inf"));
    EXPECT_FALSE(ArtData::isNumber(""));
}

namespace {

struct PercentCase
{
    const char* name;
    double start;
    QStringList keys;
    // Needs one value for each key, as the test reads both lists with the same index.
    QList<double> after; // the value after each key
};

const PercentCase kPercent[] = {
    {"replace then grow past 100", 10, {"5", "0", "0", "-", "Del"}, {5, 50, 100, -100, -10}},
    {"1, 5, 0 then the sign", 0, {"1", "5", "0", "-"}, {1, 15, 100, -100}},
    {"partner's 5, then 1 and 2", 5, {"1", "2"}, {1, 12}},
    {"negative stays negative when replaced", -20, {"7", "5"}, {-7, -75}},
    {"sign first works on the value shown", 10, {"-", "5"}, {-10, -100}},
    {"Del first works on the value shown", 45, {"Del", "Del", "Del"}, {4, 0, 0}},
    {"Clear then digits", 30, {"Clear", "8"}, {0, 8}},
    {"00 replaces", 12, {"00", "3"}, {0, 3}},
    {"fraction kept until deleted", 2.5, {"Del", "Del", "Del"}, {2, 0, 0}},
};

class PercentEntry : public ::testing::TestWithParam<PercentCase>
{
};

} // namespace

TEST_P(PercentEntry, Sequence)
{
    const PercentCase& c = GetParam();
    double v = c.start;
    // Marks the value as untouched, so a first digit replaces it: 5 and then "1" gives 1, not 51.
    // The sign and Del work on the value shown and also end this state: 10, "-", "5" goes to -10
    // and then past the limit to -100.
    bool reset = true;
    for (int i = 0; i < c.keys.size(); ++i) {
        KeypadPercentEntry::_apply(v, reset, c.keys[i]);
        EXPECT_DOUBLE_EQ(v, c.after[i])
            << c.name << " after key " << i << " (" << c.keys[i].toStdString() << ")";
        // Holds after the first key already, whichever key it is.
        EXPECT_FALSE(reset);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PercentEntry, ::testing::ValuesIn(kPercent));

TEST(LotNumber, DayAndMonthInFront)
{
    // Two digits for the day, two for the month and two more: 310199 passes, 320199 fails on day
    // 32 and 151399 on month 13. Day 00, month 00, a letter or another length fail too.
    const std::pair<const char*, bool> cases[] = {
        {"150399", true},  {"310199", true},  {"010100", true},   {"320199", false},
        {"151399", false}, {"15039", false},  {"1503999", false}, {"1a0399", false},
        {"15b399", false}, {"000399", false}, {"150099", false},  {"", false},
    };
    for (const auto& [text, ok] : cases) {
        EXPECT_EQ(LotNumberDialog::valid(QString::fromLatin1(text)), ok) << text;
    }
}
