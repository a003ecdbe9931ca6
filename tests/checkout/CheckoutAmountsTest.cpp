/*
 * Tests the sums of a checkout without any window: what is due, what the keypad makes of typed
 * digits, what a payment records and whether the receipt is settled. The calls follow one order:
 * restart takes the line totals, showSlide puts what is left into the amount, typing or a payment
 * type may change it, and close records the payment and says whether the receipt is settled. After
 * a part payment the same object goes on from showSlide, and restart begins a new receipt.
 */
#include "checkout/CheckoutAmounts.h"

#include "core/Settings.h"

#include "support/TempDataDir.h"

#include <gtest/gtest.h>

namespace {

QVariantList lines(std::initializer_list<double> totals)
{
    QVariantList out;
    for (double t : totals) {
        out.append(QVariantMap{{"total_price", t}});
    }
    return out;
}

PaymentTypeOption cash()
{
    PaymentTypeOption o;
    o.id = 1;
    o.title = "Gotovina";
    return o;
}

class CheckoutAmountsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set ahead of Settings::_init, so that whatever is started from there already finds it.
        qputenv("ZELVIK_SECRET_STORE", "file");
        Settings::_init();
        Settings::_writeLocalSettings("number_decimal_precision", "2");
    }
    TempDataDir m_dir;
    CheckoutAmounts a;
};

// Types digits the way the keypad sends them, right after it opened.
void type(CheckoutAmounts& a, const QStringList& keys)
{
    // Without this call the digits would not count as the start of a new number. Digits fill the
    // amount from the right: 1, 0, 0, 0 gives 10.00 and a single 5 gives 0.05, whatever showSlide
    // had put there.
    a.keypadOpened();
    for (const QString& k : keys) {
        a.keyPress(k);
    }
}

} // namespace

TEST_F(CheckoutAmountsTest, CloseRuleTable)
{
    struct Case
    {
        const char* name;
        std::initializer_list<double> lineTotals;
        double amount;
        double diff;
        bool settled;
        double receive, ret, total;
        bool recorded;
    };
    // diff is the amount less the sum of the lines: 20 - 12.34 = 7.66 is change, 10 - 12.34 =
    // -2.34 is still owed. On a refund the signs turn: -4 - (-10) = 6 is still to be paid out,
    // while -15 - (-10) = -5 is paid out beyond the sum and settles. In each recorded row total is
    // receive less ret, as in -15 - (-5) = -10.
    const Case cases[] = {
        {"cash with change", {10.00, 2.34}, 20, 7.66, true, 20, 7.66, 12.34, true},
        {"exact", {12.34}, 12.34, 0, true, 12.34, 0, 12.34, true},
        {"short", {12.34}, 10, -2.34, false, 10, 0, 10, true},
        {"refund settles", {-10}, -10, 0, true, -10, 0, -10, true},
        {"refund paid out in part", {-10}, -4, 6, false, -4, 0, -4, true},
        {"refund paid out beyond", {-10}, -15, -5, true, -15, -5, -10, true},
        {"nothing to pay", {0}, 0, 0, true, 0, 0, 0, false},
        {"change from a banknote", {1.62, 7.02, 2.88, 1.17}, 20, 7.31, true, 20, 7.31, 12.69, true},
    };
    for (const Case& c : cases) {
        CheckoutAmounts x;
        x.restart(lines(c.lineTotals));
        x.showSlide();
        x._paymentAmount = c.amount;
        // The amount is set directly, past the keypad, so the difference has to be worked out
        // again before it is read.
        x.updateAmount();
        EXPECT_DOUBLE_EQ(x._paymentTotalDiff, c.diff) << c.name;
        EXPECT_EQ(x.close(cash()), c.settled) << c.name;
        // A zero receipt settles without a payment, so there is nothing to index in that row.
        ASSERT_EQ(x._payments.size(), c.recorded ? 1 : 0) << c.name;
        // Exactly: a stored or pushed amount shows its last binary digit.
        if (c.recorded) {
            EXPECT_EQ(x._payments[0].receive, c.receive) << c.name;
            EXPECT_EQ(x._payments[0].return_, c.ret) << c.name;
            EXPECT_EQ(x._payments[0].total, c.total) << c.name;
        }
    }
}

TEST_F(CheckoutAmountsTest, TwoPaymentsSettle)
{
    a.restart(lines({12.34}));
    a.showSlide();
    type(a, {"1", "0", "0", "0"});
    EXPECT_DOUBLE_EQ(a._paymentAmount, 10);
    EXPECT_FALSE(a.close(cash()));
    a.showSlide();
    // The first payment took 10 of 12.34; showSlide offers the remaining 2.34 and clears the mark
    // for a typed amount.
    EXPECT_DOUBLE_EQ(a._paymentAmount, 2.34);
    EXPECT_FALSE(a._paymentAmountManualSet);
    type(a, {"5", "0", "0"});
    EXPECT_DOUBLE_EQ(a._paymentTotalDiff, 2.66);
    EXPECT_TRUE(a.close(cash()));
    ASSERT_EQ(a._payments.size(), 2);
    EXPECT_DOUBLE_EQ(a._payments[1].receive, 5);
    EXPECT_DOUBLE_EQ(a._payments[1].return_, 2.66);
    // The change belongs to the second payment alone: 5 - 2.66 = 2.34, and 10 + 2.34 gives the
    // full 12.34.
    EXPECT_DOUBLE_EQ(a._payments[1].total, 2.34);
}

TEST_F(CheckoutAmountsTest, TypesAndKeypad)
{
    PaymentTypeOption twenty = cash();
    twenty.default_value_enabled = true;
    twenty.default_value = 20;

    a.restart(lines({-15}));
    a.showSlide();
    a.selectType(twenty);
    EXPECT_DOUBLE_EQ(a._paymentAmount, -20) << "a default on a refund is negated";

    a.restart(lines({37.40}));
    a.showSlide();
    type(a, {"5"});
    a.selectType(cash());
    EXPECT_DOUBLE_EQ(a._paymentAmount, 0.05) << "a typed amount stays";
    a.selectType(twenty);
    EXPECT_DOUBLE_EQ(a._paymentAmount, 20) << "a default replaces it";

    // Showing the slide again forgets that an amount was set, so the type without a default no
    // longer keeps the 20.
    a.showSlide();
    a.selectType(cash());
    EXPECT_DOUBLE_EQ(a._paymentAmount, 37.40) << "untyped: what is left";

    a.keypadOpened();
    a.keyPressAmount(50);
    EXPECT_DOUBLE_EQ(a._paymentAmount, 50);
    // The first amount key after opening replaces the 37.40 shown; the next one adds to it, 50 +
    // 10 = 60.
    a.keyPressAmount(10);
    EXPECT_DOUBLE_EQ(a._paymentAmount, 60);

    a.restart(lines({-37.40}));
    a.showSlide();
    a.keypadOpened();
    // The key is given as plain 50 here too; the amount takes the sign of the negative receipt.
    a.keyPressAmount(50);
    EXPECT_DOUBLE_EQ(a._paymentAmount, -50);
}

TEST_F(CheckoutAmountsTest, ReferencesAndApprovedPayments)
{
    a.restart(lines({10}));
    a.showSlide();
    // A reference that is present but empty counts as none: no value, no stored data and no
    // approved payment.
    EXPECT_TRUE(a.close(cash(), QVariantMap{{"reference_id", ""}}));
    ASSERT_EQ(a._payments.size(), 1);
    EXPECT_TRUE(a._payments[0].doc_connect_value.isEmpty());
    EXPECT_FALSE(a._payments[0].doc_connect_full_data.has_value());
    EXPECT_FALSE(a.holdsApprovedPayment());

    a.restart(lines({12.34}));
    a.showSlide();
    a._paymentAmount = 50;
    a.updateAmount();
    const QVariantMap card{{"reference_id", "T-991"}, {"payment_system", "bankart_terminal"}};
    EXPECT_TRUE(a.close(cash(), card, true));
    EXPECT_EQ(a._payments[0].doc_connect_value, "T-991");
    EXPECT_EQ(a._payments[0].doc_connect_full_data->value("payment_system"), "bankart_terminal");
    // A card payment above the sum gets its return worked out like cash: 50 - 12.34 = 37.66.
    EXPECT_DOUBLE_EQ(a._payments[0].return_, 37.66);
    EXPECT_TRUE(a.holdsApprovedPayment());
}
