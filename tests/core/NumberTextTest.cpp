/*
 * Checks that a double becomes the shortest plain decimal that reads back as the same double, and
 * that a variant is written in the form of its own type.
 */
#include "core/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

TEST(NumberText, ShortestRoundTripInPlainNotation)
{
    // No exponent appears at either end of the range, and negative zero loses its sign.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {100000.0, "100000"},
        {1e21, "1000000000000000000000"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.5, "1.5"},
        {-2.5, "-2.5"},
        {12.345, "12.345"},
        {1e-7, "0.0000001"},
        {-0.000123, "-0.000123"},
        {123456789.125, "123456789.125"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText::fromDouble(c.value), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(NumberText, VariantsKeepTheirForm)
{
    EXPECT_EQ(NumberText::fromVariant(QVariant(15)), "15");
    // This is 2^53 + 1, which a double cannot hold; a detour through one would change the last
    // digit.
    EXPECT_EQ(NumberText::fromVariant(QVariant(qint64(9007199254740993LL))), "9007199254740993");
    EXPECT_EQ(NumberText::fromVariant(QVariant(15.0)), "15");
    EXPECT_EQ(NumberText::fromVariant(QVariant(QStringLiteral("it's"))), "it's");
    EXPECT_EQ(NumberText::fromVariant(QVariant()), "");
}
