// Fiscal confirmation ("invoice_furs_confirm") and mobile payments ("moneta").
#include "BackofficeSim.h"
#include "support/EventLoop.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace bosim;

namespace {

// The tax number goes into both the protection code and the digits of the QR value, and the
// helpers below use it unless a caller passes another one.
const QString kTaxNumber = QStringLiteral("58467939");
// The issue time is fixed so that codes can be repeated from run to run. zoiFor() reads this
// constant directly, so a record with another issue_datetime would need its code worked out some
// other way.
const QString kIssued = QStringLiteral("2026-03-14 10:11:12");

// The protection code and QR value worked out here, apart from both the register and the
// simulator: MD5 of the joined fields; the code as a 39-digit decimal, the tax number, twelve
// date digits, the digit sum modulo 10.
QString zoiOf(const QString& joined)
{
    // toHex() gives 32 lower-case hex digits, which is the form qrFor() then reads one digit at a
    // time.
    return QString::fromLatin1(
        QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Joins the fields without separators, in a fixed order; another order or a stray space gives
// another hash. For number 15 and total "6.4" the hashed text is "584679392026-03-14
// 10:11:1215PP1BLAG16.4". The total is taken as text because "6.4" and "6.40" are the same amount
// but give different codes.
QString zoiFor(int number, const QString& totalText, const QString& tax = kTaxNumber,
               const QString& premise = QStringLiteral("PP1"))
{
    return zoiOf(tax + kIssued + QString::number(number) + premise + "BLAG1" + totalText);
}

QString qrFor(const QString& zoi, const QString& issued = kIssued, const QString& tax = kTaxNumber)
{
    // The code is a 128-bit number, too wide for the built-in integer types used here, so it is
    // converted by hand. Each hex digit multiplies the number so far by 16 and adds itself. For
    // "1f" the list goes from {0} to {1}, then 1 * 16 + 15 = 31 leaves 1 and carries 3, giving {1,
    // 3}, which reads 31 from the back.
    QList<int> decimal{0}; // least significant first
    for (const QChar c : zoi) {
        int carry = QString(c).toInt(nullptr, 16);
        for (int& d : decimal) {
            const int v = d * 16 + carry;
            d = v % 10;
            carry = v / 10;
        }
        // The carry left over can have two digits: with 9 in the top place and a carry of 15, 9 *
        // 16 + 15 = 159 leaves 9 and carries 15. One append would store 15 as a single decimal
        // place, so the carry is split until nothing remains.
        for (; carry > 0; carry /= 10) {
            decimal << carry % 10;
        }
    }
    QString digits;
    for (auto it = decimal.crbegin(); it != decimal.crend(); ++it) {
        digits += QString::number(*it);
    }
    // The largest 128-bit number has 39 decimal digits, so padding with zeros on the left gives a
    // fixed width and cuts nothing off. A code with a small value would otherwise shift the fields
    // that follow it.
    digits = digits.rightJustified(39, '0') + tax;
    // These offsets pick the two-digit parts of "yyyy-MM-dd hh:mm:ss" and skip the century and the
    // separators. "2026-03-14 10:11:12" becomes 260314101112.
    for (const int at : {2, 5, 8, 11, 14, 17}) {
        digits += issued.mid(at, 2);
    }
    // The check digit covers the code, the tax number and the date together, so it must be worked
    // out after they have been joined.
    int sum = 0;
    for (const QChar c : digits) {
        sum += c.digitValue();
    }
    return digits + QString::number(sum % 10);
}

// Builds a record that is consistent in itself: the premise goes into both its own member and the
// code, and the QR value is derived from that code. The code is made from "6.4" while the amounts
// read "6.40", as the two places write the total differently. A test that changes the number, the
// premise or the amount must replace zoi and qrcode too if the record is to stay valid.
QJsonObject fursData(int number, const QString& premise = QStringLiteral("PP1"))
{
    const QString zoi = zoiFor(number, QStringLiteral("6.4"), kTaxNumber, premise);
    return QJsonObject{
        {QStringLiteral("issue_datetime"), kIssued},
        {QStringLiteral("numbering_structure"), QStringLiteral("B")},
        {QStringLiteral("business_premise_id"), premise},
        {QStringLiteral("electronic_device_id"), QStringLiteral("BLAG1")},
        {QStringLiteral("invoice_number"), number},
        {QStringLiteral("customer_vat_number"), QString()},
        {QStringLiteral("operator_tax_number"), QStringLiteral("10293841")},
        {QStringLiteral("foreign_operator"), 0},
        {QStringLiteral("subsequent_submit"), 0},
        {QStringLiteral("zoi"), zoi},
        {QStringLiteral("qrcode"), qrFor(zoi)},
        {QStringLiteral("vats"),
         QJsonArray{QJsonObject{{QStringLiteral("tax_rate"), 9.5},
                                {QStringLiteral("nontax_id"), 0},
                                {QStringLiteral("taxable_amount"), QStringLiteral("5.84")},
                                {QStringLiteral("tax_amount"), QStringLiteral("0.56")}}}},
        {QStringLiteral("invoice_amount"), QStringLiteral("6.40")},
        {QStringLiteral("payment_amount"), QStringLiteral("6.40")},
    };
}

class BackofficeFiscal : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so a simulator that did not start is
    // reported once with its own error text and not as a row of failed replies. Signing in needs a
    // started simulator, hence the order.
    void SetUp() override
    {
        ASSERT_TRUE(sim.started()) << qPrintable(sim.startError());
        ASSERT_EQ(sim.signIn().status(), 1);
    }
    // The record travels as JSON text inside the single form field "data", not as separate fields.
    // Refusals come back in the reply's data object, so callers look at "error" there.
    Reply confirm(const QJsonObject& d)
    {
        return sim.action(QStringLiteral("invoice_furs_confirm"),
                          {{QStringLiteral("data"),
                            QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact))}});
    }
    // GoogleTest builds a new fixture for each test, so each one has its own simulator and the
    // counts of kept requests start from nothing.
    BackofficeSim sim;
};

// Anchored at both ends and limited to lower-case hex, so extra text around the identifier or
// upper-case letters fail the match. Confirmations (eor) and refusals (error_uuid) are both held
// to it.
const QRegularExpression
    kUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

} // namespace

TEST_F(BackofficeFiscal, ConfirmedInvoiceGetsAnEorAndTheRequestIsKept)
{
    const Reply r = confirm(fursData(15));
    ASSERT_EQ(r.status(), 1);
    const QJsonObject d = r.dataObject();
    // The default of -1 makes a reply without "error" fail; a plain toInt() would turn the missing
    // member into 0 and pass it as a success.
    EXPECT_EQ(d.value(QStringLiteral("error")).toInt(-1), 0);
    const QString eor = d.value(QStringLiteral("eor")).toString();
    EXPECT_TRUE(kUuid.match(eor).hasMatch()) << qPrintable(eor);

    // A subsequent submission of the same invoice is answered with the same identifier.
    QJsonObject again = fursData(15);
    // The flag is not part of the hashed fields, so zoi and qrcode still fit the record and only
    // the flag differs from the first submission.
    again.insert(QStringLiteral("subsequent_submit"), 1);
    EXPECT_EQ(confirm(again).dataObject().value(QStringLiteral("eor")).toString(), eor);
    EXPECT_NE(confirm(fursData(16)).dataObject().value(QStringLiteral("eor")).toString(), eor);

    const QJsonArray kept = sim.adminGet(QStringLiteral("/admin/fiscal"))
                                .json.value(QStringLiteral("fiscal"))
                                .toArray();
    // Three requests were sent: 15, 15 again and 16. The repeated one is kept as a row of its own,
    // marked at index 1, and not merged into the first.
    ASSERT_EQ(kept.size(), 3);
    // Compared as JSON objects, so the order of members in the stored text does not matter, but a
    // changed type such as 15 against "15" does.
    EXPECT_EQ(kept.at(0).toObject().value(QStringLiteral("data_json")).toObject(), fursData(15));
    EXPECT_EQ(kept.at(1).toObject().value(QStringLiteral("repeated")).toInt(), 1);
    EXPECT_EQ(kept.at(1).toObject().value(QStringLiteral("subsequent_submit")).toInt(), 1);
}

TEST_F(BackofficeFiscal, MalformedRecordsAreRefusedWithCodeMessageAndIdentifier)
{
    struct Case
    {
        const char* member;
        QJsonValue value;
    };
    // One member is spoiled per row and the rest stays as built for number 20. The sixty ones have
    // the right length, but 59 of them add up to 59, so the last digit would have to be 9. The
    // invoice number is a string where a JSON number is expected.
    const Case cases[] = {
        {"zoi", QStringLiteral("XYZ")},
        {"qrcode", QString(60, QLatin1Char('1'))}, // wrong check digit
        {"invoice_amount", QStringLiteral("6.4")},
        {"business_premise_id", QStringLiteral("PP9")},
        {"operator_tax_number", QStringLiteral("1029")},
        {"numbering_structure", QStringLiteral("C")},
        {"invoice_number", QStringLiteral("15")},
    };
    for (const Case& c : cases) {
        QJsonObject d = fursData(20);
        d.insert(QString::fromLatin1(c.member), c.value);
        const QJsonObject reply = confirm(d).dataObject();
        EXPECT_NE(reply.value(QStringLiteral("error")).toInt(), 0) << c.member;
        EXPECT_FALSE(reply.value(QStringLiteral("error_code")).toString().isEmpty()) << c.member;
        // The message must name the member that was changed, even where the change also makes the
        // code stop fitting, as premise "PP9" does with a code hashed over "PP1".
        EXPECT_TRUE(reply.value(QStringLiteral("error_msg"))
                        .toString()
                        .contains(QString::fromLatin1(c.member)))
            << c.member;
        EXPECT_TRUE(kUuid.match(reply.value(QStringLiteral("error_uuid")).toString()).hasMatch());
        EXPECT_FALSE(reply.contains(QStringLiteral("eor"))) << c.member;
    }
    // The refusal switch turns a correct record down.
    sim.adminPost(
        QStringLiteral("/admin/fault?action=invoice_furs_confirm&fault=data_error&times=1"));
    // The fault was armed for one request, so the first call uses it up and the identical record
    // is confirmed by the second.
    EXPECT_EQ(confirm(fursData(21)).dataObject().value(QStringLiteral("error")).toInt(), 1);
    EXPECT_EQ(confirm(fursData(21)).dataObject().value(QStringLiteral("error")).toInt(), 0);
}

TEST_F(BackofficeFiscal, TheCodeAndTheQrValueMustBeThoseOfTheRecord)
{
    // The helpers of this test against values worked out elsewhere.
    ASSERT_EQ(zoiFor(15, "6.4"), "2f047c654dd436fc67432e398b6ed6a9");
    // The digits add up to 162 for the code, 51 for the tax number and 22 for the date. The sum is
    // 235, so the value ends in 5.
    ASSERT_EQ(qrFor(zoiFor(15, "6.4")),
              "062497008034247349778636015272119424681584679392603141011125");

    // A row gives the amount as the record prints it and a code made from the total as it was
    // joined. A null refusedMember means that the record must be accepted.
    struct Case
    {
        const char* what;
        QString amount;
        QString zoi;
        QString qr; // empty: the QR value of `zoi`
        const char* refusedMember;
    };
    const QString good = zoiFor(30, "6.4");
    // The accepted rows show which spellings of the total may be hashed: "12" for 12.00, "-12.3"
    // for -12.30, and the sum 0.1 + 0.2 as a double prints it for 0.30. "6.40" with its trailing
    // zero is refused. The QR rows have a correct check digit of their own, so only a comparison
    // with the record can find them out.
    const Case cases[] = {
        {"as computed", "6.40", good, {}, nullptr},
        // The total joined as the register's sum in reals holds it.
        {"sum with a residue", "0.30", zoiFor(30, "0.30000000000000004"), {}, nullptr},
        {"whole total", "12.00", zoiFor(30, "12"), {}, nullptr},
        {"negative total", "-12.30", zoiFor(30, "-12.3"), {}, nullptr},
        // A code of other fields, with the QR value that goes with it.
        {"total with two decimals", "6.40", zoiFor(30, "6.40"), {}, "zoi"},
        {"another number", "6.40", zoiFor(31, "6.4"), {}, "zoi"},
        {"operator's tax number", "6.40", zoiFor(30, "6.4", "10293841"), {}, "zoi"},
        {"another total", "6.40", zoiFor(30, "6.5"), {}, "zoi"},
        // A right code with a QR value that is not its own.
        {"QR of another code", "6.40", good, qrFor(zoiFor(31, "6.4")), "qrcode"},
        {"QR of another time", "6.40", good, qrFor(good, "2026-03-14 10:11:13"), "qrcode"},
        {"QR of another day", "6.40", good, qrFor(good, "2026-03-15 10:11:12"), "qrcode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject d = fursData(30);
        // Both amounts change together, while "vats" keeps the figures that add up to 6.40. The
        // accepted rows therefore also rely on the total not being compared with the tax lines.
        d.insert(QStringLiteral("invoice_amount"), c.amount);
        d.insert(QStringLiteral("payment_amount"), c.amount);
        d.insert(QStringLiteral("zoi"), c.zoi);
        d.insert(QStringLiteral("qrcode"), c.qr.isEmpty() ? qrFor(c.zoi) : c.qr);
        const QJsonObject reply = confirm(d).dataObject();
        // Accepted rows end here, because the checks below read refusedMember as text and it is
        // null for them.
        if (!c.refusedMember) {
            EXPECT_EQ(reply.value(QStringLiteral("error")).toInt(-1), 0);
            EXPECT_TRUE(kUuid.match(reply.value(QStringLiteral("eor")).toString()).hasMatch());
            continue;
        }
        EXPECT_EQ(reply.value(QStringLiteral("error")).toInt(), 1);
        EXPECT_EQ(reply.value(QStringLiteral("error_code")).toString(), "S002");
        // Stricter than a search within the message: the member must be the last thing named, so
        // blaming qrcode for a wrong zoi would fail.
        EXPECT_TRUE(reply.value(QStringLiteral("error_msg"))
                        .toString()
                        .endsWith(QLatin1String(": ") + QLatin1String(c.refusedMember)))
            << qPrintable(reply.value(QStringLiteral("error_msg")).toString());
        EXPECT_FALSE(reply.contains(QStringLiteral("eor")));
    }
}

// A plain TEST, because the simulator needs a start option that the fixture's default-built one
// does not have.
TEST(BackofficeFiscalPremise, RecordMustNameThePremiseAndDeviceOfTheSettings)
{
    BackofficeSim sim({QStringLiteral("--set"), QStringLiteral("business_premise_prefix=TRG2")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.startError());
    ASSERT_EQ(sim.signIn().status(), 1);
    auto confirm = [&](const QString& premise) {
        const QJsonObject d = fursData(3, premise);
        return sim
            .action(QStringLiteral("invoice_furs_confirm"),
                    {{QStringLiteral("data"),
                      QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact))}})
            .dataObject();
    };
    // The PP1 record carries a code hashed over PP1 and is consistent in itself, so it can only be
    // refused by comparing the premise with the settings. TRG2 then passes with the same number
    // and device.
    EXPECT_EQ(confirm(QStringLiteral("PP1")).value(QStringLiteral("error")).toInt(), 1);
    EXPECT_EQ(confirm(QStringLiteral("TRG2")).value(QStringLiteral("error")).toInt(-1), 0);
}

namespace {

class BackofficeMoneta : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.started()) << qPrintable(sim.startError());
        ASSERT_EQ(sim.signIn().status(), 1);
    }
    // Sends one sub-action of "moneta", with its name in the field "action" and its arguments as
    // JSON text in "data". The outer status is expected to be 1 even when the step is refused,
    // since refusals are told by "error" or "status" inside the data. EXPECT is used because
    // ASSERT macros cannot stand in a function that returns a value.
    QJsonObject step(const QString& sub, const QJsonObject& data)
    {
        const Reply r =
            sim.action(QStringLiteral("moneta"),
                       {{QStringLiteral("action"), sub},
                        {QStringLiteral("data"),
                         QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))}});
        EXPECT_EQ(r.status(), 1);
        return r.dataObject();
    }
    // Gives an empty string if the start was refused, as the transaction id is then missing from
    // the reply.
    QString start(double amount)
    {
        const QJsonObject d =
            step(QStringLiteral("init"), {{QStringLiteral("price_total"), amount}});
        return d.value(QStringLiteral("transaction_id")).toString();
    }
    QJsonObject check(const QString& tx)
    {
        return step(QStringLiteral("check_status"), {{QStringLiteral("transaction_id"), tx}});
    }
    // With two polls set, the first two status checks answer "waiting" and the third gives the
    // outcome.
    BackofficeSim sim{{QStringLiteral("--moneta-polls"), QStringLiteral("2")}};
};

} // namespace

TEST_F(BackofficeMoneta, PaymentWaitsForTheSetPollsThenIsPaid)
{
    const QJsonObject init = step(QStringLiteral("init"), {{QStringLiteral("price_total"), 12.5}});
    EXPECT_EQ(init.value(QStringLiteral("error")).toInt(-1), 0);
    const QString tx = init.value(QStringLiteral("transaction_id")).toString();
    const QString token = init.value(QStringLiteral("ussd_token")).toString();
    EXPECT_FALSE(tx.isEmpty());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\*\\d+\\*\\d+#$")).match(token).hasMatch());

    // Each check counts as a poll, so an additional call here would move the payment on and break
    // the expectations below.
    EXPECT_EQ(check(tx).value(QStringLiteral("status")).toString(), QStringLiteral("waiting"));
    EXPECT_EQ(check(tx).value(QStringLiteral("status")).toString(), QStringLiteral("waiting"));
    const QJsonObject paid = check(tx);
    ASSERT_EQ(paid.value(QStringLiteral("status")).toString(), QStringLiteral("payed"));
    const QJsonObject t = paid.value(QStringLiteral("transaction_data")).toObject();
    for (const char* key :
         {"reference_id", "log_uniqueid", "status", "transaction_id", "ext_reference_id", "amount",
          "vcn", "mp_code", "card_type", "serial_number", "last_access", "issuer_name",
          "acquirer_name", "tid"}) {
        EXPECT_TRUE(t.contains(QString::fromLatin1(key))) << key;
    }
    EXPECT_DOUBLE_EQ(t.value(QStringLiteral("amount")).toDouble(), 12.5);
    EXPECT_EQ(t.value(QStringLiteral("transaction_id")).toString(), tx);
    // Long enough for the receipt's masked parts (characters 11-14 and 16-19).
    EXPECT_GE(t.value(QStringLiteral("mp_code")).toString().size(), 14);
    EXPECT_GE(t.value(QStringLiteral("vcn")).toString().size(), 19);

    // Void once; a second void and an unknown reference are refused.
    const QString ref = t.value(QStringLiteral("reference_id")).toString();
    // A void goes by the reference_id from the paid transaction's data, not by the transaction id
    // used for the checks.
    const QJsonObject v = step(QStringLiteral("void"), {{QStringLiteral("reference_id"), ref}});
    EXPECT_EQ(v.value(QStringLiteral("error")).toInt(-1), 0);
    EXPECT_FALSE(v.value(QStringLiteral("transaction_id")).toString().isEmpty());
    EXPECT_FALSE(v.value(QStringLiteral("status")).toString().isEmpty());
    for (const QString& r : {ref, QStringLiteral("00000000000000000000")}) {
        const QJsonObject refused =
            step(QStringLiteral("void"), {{QStringLiteral("reference_id"), r}});
        EXPECT_NE(refused.value(QStringLiteral("error")).toInt(), 0);
        EXPECT_FALSE(refused.value(QStringLiteral("error_msg")).toString().isEmpty());
    }
    const QJsonObject admin = sim.adminGet(QStringLiteral("/admin/moneta")).json;
    EXPECT_EQ(admin.value(QStringLiteral("payments"))
                  .toArray()
                  .at(0)
                  .toObject()
                  .value(QStringLiteral("state"))
                  .toString(),
              QStringLiteral("voided"));
    // One start, three checks and three voids make seven, so the two refused voids are logged as
    // well.
    EXPECT_EQ(admin.value(QStringLiteral("log")).toArray().size(), 7);
}

TEST_F(BackofficeMoneta, OutcomesExpiryCancelAndRefusals)
{
    // Amount not above zero: refusal 3, no payment.
    EXPECT_EQ(step(QStringLiteral("init"), {{QStringLiteral("price_total"), 0}})
                  .value(QStringLiteral("error"))
                  .toInt(),
              3);

    ASSERT_TRUE(sim.adminPost(QStringLiteral("/admin/moneta?polls=0&outcome=failed"))
                    .json.value(QStringLiteral("ok"))
                    .toBool());
    // With no polls to wait for, the first check already gives the outcome.
    const QJsonObject failed = check(start(5));
    EXPECT_EQ(failed.value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
    EXPECT_FALSE(failed.value(QStringLiteral("msg")).toString().isEmpty());
    EXPECT_FALSE(failed.contains(QStringLiteral("transaction_data")));

    // Validity of one second: a check after it answers "expired", and stays so.
    sim.adminPost(QStringLiteral("/admin/moneta?polls=5&outcome=payed&validity=1"));
    // The five polls keep the payment waiting through the checks made here, so only the passing of
    // time can end it.
    const QString late = start(5);
    EXPECT_EQ(check(late).value(QStringLiteral("status")).toString(), QStringLiteral("waiting"));
    // The condition never holds, so the wait runs to its full limit of 1200, past the validity of
    // one second.
    testloop::runUntil([] { return false; }, 1200);
    EXPECT_EQ(check(late).value(QStringLiteral("status")).toString(), QStringLiteral("expired"));
    EXPECT_EQ(check(late).value(QStringLiteral("status")).toString(), QStringLiteral("expired"));

    // Cancelled while waiting: never paid afterwards.
    sim.adminPost(QStringLiteral("/admin/moneta?polls=1&validity=180"));
    const QString cancelled = start(7);
    step(QStringLiteral("cancel"), {{QStringLiteral("transaction_id"), cancelled}});
    // With one poll set, a payment that was not cancelled would be waiting at the first check and
    // paid at the second, so the second check is the one that proves the cancel.
    EXPECT_NE(check(cancelled).value(QStringLiteral("status")).toString(), QStringLiteral("payed"));
    EXPECT_NE(check(cancelled).value(QStringLiteral("status")).toString(), QStringLiteral("payed"));

    // Refusals 1 to 4 of the start, by the switch.
    for (int e : {1, 2, 4}) {
        sim.adminPost(
            QStringLiteral("/admin/fault?action=moneta.init&fault=data_error&param=%1&times=1")
                .arg(e));
        const QJsonObject r = step(QStringLiteral("init"), {{QStringLiteral("price_total"), 3}});
        EXPECT_EQ(r.value(QStringLiteral("error")).toInt(), e);
        EXPECT_FALSE(r.value(QStringLiteral("error_msg")).toString().isEmpty());
    }
    // An unknown transaction is answered through "status" within a normal reply; check() still
    // expects the outer status to be 1.
    EXPECT_EQ(check(QStringLiteral("MT-none")).value(QStringLiteral("status")).toString(),
              QStringLiteral("error"));
}
