/*
 * Pins down the fiscal codes of an invoice and the request object built from it, with tables of
 * inputs and literal results. The FursCode cases follow one chain: the tax number is cleaned, it
 * is joined with the invoice's data into a protection code, and that code becomes the leading
 * digits of the QR value. InvoiceHandler is then asked for the same codes with the tax number
 * taken from the settings. The FursData cases go from VAT groups and amount texts up to the whole
 * request.
 */
#include "DocumentsFixture.h"

#include "documents/FursCode.h"
#include "documents/FursData.h"
#include "peripherals/Printing/Printing.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// The prefix goes whether or not a blank follows it, and blanks inside the number go too, so " SI
// 1234 5678 " ends as 12345678. An empty setting stays empty, an input that zoi and qrValue also
// accept.
TEST(FursCode, TaxNumberDropsBlanksAndCountryPrefix)
{
    const QList<std::pair<QString, QString>> cases = {
        {"SI 12345678", "12345678"},
        {"SI12345678", "12345678"},
        {"1234 5678", "12345678"},
        {" SI 1234 5678 ", "12345678"},
        {"", ""},
        {"12345678", "12345678"},
    };
    for (const auto& [setting, expected] : cases) {
        EXPECT_EQ(FursCode::taxNumber(setting), expected) << setting.toStdString();
    }
}

// The hash is taken over text, so the spelling of the total counts as much as its value. A change
// to the way a double is written, such as fixing it to two decimals, would change the codes.
TEST(FursCode, ProtectionCodeIsMd5OfTheJoinedText)
{
    struct Case
    {
        double total;
        const char* md5; // of "12345678" "2016-05-04 09:08:07" "15" "PP1" "BLG1" + total text
    };
    const QList<Case> cases = {
        {12.5, "e443398f2822c61c1cc2fa37d23981f6"},
        {12, "088c5af00ad57a58e7e65717b8946a44"},
        {-12.3, "49f2bb411bd927f6fd86eda382d8a74c"},     // not -12.30
        {0.1 + 0.2, "855216a35cf97751e49667c7ab2c005a"}, // 0.30000000000000004
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FursCode::zoi("12345678", "2016-05-04 09:08:07", 15, "PP1", "BLG1", c.total),
                  c.md5)
            << c.total;
    }
    // Empty tax number and a zero total still make a code.
    EXPECT_EQ(FursCode::zoi("", "2016-05-04 09:08:07", 1, "PP1", "BLG1", 0),
              "9d55a17d63fed4fd90c297dd83202eb5");
}

// The value is the protection code as a 39-digit decimal number, the tax number, the time as
// yyMMddHHmmss and one check digit, the sum of all digits before it modulo 10.
TEST(FursCode, QrValueTable)
{
    struct Case
    {
        const char* zoi;
        const char* time;
        const char* tax;
        const char* qr;
    };
    // The check digit of the third row, traced: the code gives 1, the tax number 36 and
    // 160504090807 gives 40, together 77, so the last digit is 7.
    const QList<Case> cases = {
        // An ordinary code: 39 + 8 + 12 + 1 = 60 digits.
        {"e443398f2822c61c1cc2fa37d23981f6", "2016-05-04 09:08:07", "12345678",
         "303413034367878739576059630158836498934123456781605040908074"},
        // The largest 128-bit value has exactly 39 digits.
        {"ffffffffffffffffffffffffffffffff", "2016-05-04 09:08:07", "12345678",
         "340282366920938463463374607431768211455123456781605040908071"},
        // A small value is padded with zeros to 39 digits.
        {"00000000000000000000000000000001", "2016-05-04 09:08:07", "12345678",
         "000000000000000000000000000000000000001123456781605040908077"},
        // Dashes are not part of the number; no tax number gives 52 digits.
        {"0000000000000000-00000000000000a", "2026-12-31 23:59:59", "",
         "0000000000000000000000000000000000000102612312359599"},
    };
    for (const Case& c : cases) {
        const QString qr = FursCode::qrValue(c.zoi, c.time, c.tax);
        EXPECT_EQ(qr, c.qr) << c.zoi;
    }
    const QString qr =
        FursCode::qrValue("e443398f2822c61c1cc2fa37d23981f6", "2016-05-04 09:08:07", "12345678");
    // Fatal on purpose, because the reads at fixed positions below need all 60 characters.
    ASSERT_EQ(qr.size(), 60);
    // The time starts at 39 + 8 = 47 and loses its century and separators.
    EXPECT_EQ(qr.mid(47, 12), "160504090807");
    int sum = 0;
    // Stops before index 59, since the check digit is not part of its own sum.
    for (int i = 0; i < 59; ++i) {
        sum += qr.at(i).digitValue();
    }
    EXPECT_EQ(qr.at(59).digitValue(), sum % 10);
}

TEST(FursCode, QrValueOfSomethingThatIsNoCodeIsEmpty)
{
    EXPECT_EQ(FursCode::qrValue("not-hex", "2016-05-04 09:08:07", "12345678"), "");
    // A 1 before 32 f makes 33 hex digits, one more than 128 bits can hold, so the value is
    // refused and not cut short.
    EXPECT_EQ(FursCode::qrValue("1" + QString(32, 'f'), "2016-05-04 09:08:07", "12345678"), "");
    EXPECT_EQ(FursCode::qrValue("", "2016-05-04 09:08:07", "12345678"), "");
}

// Printing knows nothing of the fiscal rules, so its test page carries the sample as a fixed
// value: it must stay the QR value of a real protection code.
TEST(FursCode, PrinterTestSampleIsTheValueOfAProtectionCode)
{
    // These inputs and those of the zoi call below define the sample. If the way either code is
    // formed changes, the fixed text in Printing has to be replaced as well.
    const QString time = QStringLiteral("2026-01-01 12:00:00");
    const QString tax = QStringLiteral("12345678");
    EXPECT_EQ(
        Printing::testSampleValue(),
        FursCode::qrValue(
            FursCode::zoi(tax, time, 1, QStringLiteral("P1"), QStringLiteral("B1"), 1), time, tax));
}

// Only capital ASCII letters and digits pass, and at least one is needed. Č and Ž are capitals
// too, yet they fail.
TEST(FursCode, VerifyCode)
{
    EXPECT_TRUE(FursCode::verifyCode("AB12Z9"));
    EXPECT_FALSE(FursCode::verifyCode(""));
    EXPECT_FALSE(FursCode::verifyCode("ab12"));
    EXPECT_FALSE(FursCode::verifyCode("AB-12"));
    EXPECT_FALSE(FursCode::verifyCode(QString::fromUtf8("ČŽ1")));
}

class FursSettingsTest : public DocumentsFixture
{
};

// The handler's operations read the company's tax number from the settings.
TEST_F(FursSettingsTest, HandlerCodesUseTheCompanyTaxNumber)
{
    // Stored with prefix and blank, while the expected code is the one for plain 12345678, so the
    // handler has to clean the setting before hashing it.
    Settings::_writeLocalSettings("company_vat_num", "SI 12345678");
    const QString zoi =
        InvoiceHandler::_fursGenerateZoi("2016-05-04 09:08:07", 15, "PP1", "BLG1", 12.5);
    EXPECT_EQ(zoi, "e443398f2822c61c1cc2fa37d23981f6");
    EXPECT_EQ(InvoiceHandler::_fursGenerateQRcode(zoi, "2016-05-04 09:08:07"),
              "303413034367878739576059630158836498934123456781605040908074");
    EXPECT_TRUE(InvoiceHandler::fursVerifyCode("X1"));
}

// An index past the end gives an empty object, so a missing group shows up as a failed comparison.
QJsonObject group(const QJsonArray& vats, int i)
{
    return vats.at(i).toObject();
}

// Line totals are gross and rates are fractions, while the groups carry net amounts and
// percentages: 0.095 becomes 9.5, and 10.95 / 1.095 gives 10.00 net and 0.95 tax. The line with
// nontax id 3 comes before the one with id 1, yet the group of id 1 is first.
TEST(FursData, VatGroupsByRateAndKindOfSupply)
{
    const QVariantList lines = {
        DocumentsFixture::line(1, "a", 1, 10, 0.22, 12.2),
        DocumentsFixture::line(2, "b", 1, 10, 0.095, 10.95),
        DocumentsFixture::line(3, "c", 1, 10, 0.22, 12.2),
        DocumentsFixture::line(4, "d", 1, 5, 0, 5, 3),
        DocumentsFixture::line(5, "e", 1, 4, 0, 4, 1),
    };
    const QJsonArray vats = FursData::vatGroups(lines);
    ASSERT_EQ(vats.size(), 4);
    // Ascending rate; the two kinds of rate 0 are groups of their own.
    EXPECT_EQ(group(vats, 0)["tax_rate"].toDouble(), 0);
    EXPECT_EQ(group(vats, 0)["nontax_id"].toInt(), 1);
    EXPECT_EQ(group(vats, 0)["taxable_amount"].toString(), "4.00");
    EXPECT_EQ(group(vats, 0)["tax_amount"].toString(), "0.00");
    EXPECT_EQ(group(vats, 1)["tax_rate"].toDouble(), 0);
    EXPECT_EQ(group(vats, 1)["nontax_id"].toInt(), 3);
    EXPECT_EQ(group(vats, 2)["tax_rate"].toDouble(), 9.5);
    EXPECT_EQ(group(vats, 2)["taxable_amount"].toString(), "10.00");
    EXPECT_EQ(group(vats, 2)["tax_amount"].toString(), "0.95");
    // 12.2 + 12.2 at 22 %: 20.00 and 4.40.
    EXPECT_EQ(group(vats, 3)["tax_rate"].toDouble(), 22);
    EXPECT_EQ(group(vats, 3)["taxable_amount"].toString(), "20.00");
    EXPECT_EQ(group(vats, 3)["tax_amount"].toString(), "4.40");
}

TEST(FursData, OneGroupOfGross12Point2At22Percent)
{
    const QJsonArray vats =
        FursData::vatGroups({DocumentsFixture::line(1, "a", 1, 10, 0.22, 12.2)});
    ASSERT_EQ(vats.size(), 1);
    EXPECT_EQ(group(vats, 0)["taxable_amount"].toString(), "10.00");
    EXPECT_EQ(group(vats, 0)["tax_amount"].toString(), "2.20");
}

// The text has a dot, two decimals and no thousands separator. A negative value that rounds to
// zero loses its sign, and NaN becomes 0.00. The nearest double decides the rounding: 2.345 is
// stored slightly above the tie and goes up to 2.35, while 1.005 is stored slightly below and
// stays at 1.00.
TEST(FursData, AmountTexts)
{
    const QList<std::pair<double, QString>> cases = {
        {12.3, "12.30"},
        {-12.3, "-12.30"},
        {0, "0.00"},
        {-0.001, "0.00"},
        {2.345, "2.35"},
        {1234567.5, "1234567.50"},
        {-0.125, "-0.13"},
        {std::numeric_limits<double>::quiet_NaN(), "0.00"},
        // Exact ties go away from zero on either side; values just off a tie keep their side.
        {-1.125, "-1.13"},
        {1.125, "1.13"},
        {-0.005, "-0.01"},
        {-2.675, "-2.67"},
        {1.005, "1.00"},
        {-1234567.125, "-1234567.13"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FursData::amountText(value), text) << value;
    }
}

// The sign is kept through the split: -12.3 / 1.22 is -10.08 net, which leaves -2.22 tax, and both
// add up to -12.30 again.
TEST(FursData, RequestOfANegatedInvoice)
{
    InvoiceData inv = DocumentsFixture::sampleInvoice(0, false);
    inv.content << DocumentsFixture::line(1, "a", -1, 10, 0.22, -12.3);
    const QJsonObject req = FursData::build(inv, true);
    EXPECT_EQ(req["invoice_amount"].toString(), "-12.30");
    EXPECT_EQ(req["payment_amount"].toString(), "-12.30");
    // Follows from the second argument of build being true.
    EXPECT_EQ(req["subsequent_submit"].toInt(), 1);
    const QJsonObject vat = req["vats"].toArray().at(0).toObject();
    EXPECT_EQ(vat["taxable_amount"].toString(), "-10.08");
    EXPECT_EQ(vat["tax_amount"].toString(), "-2.22");
    EXPECT_FALSE(req.contains("references"));
    EXPECT_FALSE(req.contains("update_module"));
    EXPECT_FALSE(req.contains("update_invoice_id"));
}

TEST(FursData, UpdateMembersOnlyForASynchronisedInvoice)
{
    InvoiceData inv = DocumentsFixture::sampleInvoice(1, true);
    // The remote id is held as text but has to leave as a JSON number, hence the isDouble check
    // before toInt.
    inv.head["synced"] = 1;
    inv.head["synced_remote_id"] = "57";
    QJsonObject req = FursData::build(inv, false);
    EXPECT_EQ(req["update_module"].toString(), "pos");
    EXPECT_TRUE(req["update_invoice_id"].isDouble());
    EXPECT_EQ(req["update_invoice_id"].toInt(), 57);
    ASSERT_EQ(req["references"].toArray().size(), 2);

    inv.head["synced"] = 0;
    // An empty list still yields an empty array, whereas the negated invoice above, whose sample
    // is made with false, has no such member at all.
    inv.references = QVariantList();
    req = FursData::build(inv, false);
    EXPECT_FALSE(req.contains("update_module"));
    EXPECT_TRUE(req["references"].isArray());
    EXPECT_TRUE(req["references"].toArray().isEmpty());
}

} // namespace
