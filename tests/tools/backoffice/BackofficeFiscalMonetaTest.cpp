// Fiscal confirmation ("invoice_furs_confirm") and mobile payments ("moneta").
#include "BackofficeSim.h"
#include "support/EventLoop.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace bosim;

namespace {

QString qrValue()
{
    QString digits = QStringLiteral("000123456789012345678901234567890123456") +
                     QStringLiteral("58467939") + QStringLiteral("260314101112");
    int sum = 0;
    for (const QChar c : digits) {
        sum += c.digitValue();
    }
    return digits + QString::number(sum % 10);
}

QJsonObject fursData(int number)
{
    return QJsonObject{
        {QStringLiteral("issue_datetime"), QStringLiteral("2026-03-14 10:11:12")},
        {QStringLiteral("numbering_structure"), QStringLiteral("B")},
        {QStringLiteral("business_premise_id"), QStringLiteral("PP1")},
        {QStringLiteral("electronic_device_id"), QStringLiteral("BLAG1")},
        {QStringLiteral("invoice_number"), number},
        {QStringLiteral("customer_vat_number"), QString()},
        {QStringLiteral("operator_tax_number"), QStringLiteral("10293841")},
        {QStringLiteral("foreign_operator"), 0},
        {QStringLiteral("subsequent_submit"), 0},
        {QStringLiteral("zoi"), QStringLiteral("0a1b2c3d4e5f60718293a4b5c6d7e8f9")},
        {QStringLiteral("qrcode"), qrValue()},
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
    void SetUp() override
    {
        ASSERT_TRUE(sim.started()) << qPrintable(sim.startError());
        ASSERT_EQ(sim.signIn().status(), 1);
    }
    Reply confirm(const QJsonObject& d)
    {
        return sim.action(QStringLiteral("invoice_furs_confirm"),
                          {{QStringLiteral("data"),
                            QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact))}});
    }
    BackofficeSim sim;
};

const QRegularExpression
    kUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

} // namespace

TEST_F(BackofficeFiscal, ConfirmedInvoiceGetsAnEorAndTheRequestIsKept)
{
    const Reply r = confirm(fursData(15));
    ASSERT_EQ(r.status(), 1);
    const QJsonObject d = r.dataObject();
    EXPECT_EQ(d.value(QStringLiteral("error")).toInt(-1), 0);
    const QString eor = d.value(QStringLiteral("eor")).toString();
    EXPECT_TRUE(kUuid.match(eor).hasMatch()) << qPrintable(eor);

    // A subsequent submission of the same invoice is answered with the same identifier.
    QJsonObject again = fursData(15);
    again.insert(QStringLiteral("subsequent_submit"), 1);
    EXPECT_EQ(confirm(again).dataObject().value(QStringLiteral("eor")).toString(), eor);
    EXPECT_NE(confirm(fursData(16)).dataObject().value(QStringLiteral("eor")).toString(), eor);

    const QJsonArray kept = sim.adminGet(QStringLiteral("/admin/fiscal"))
                                .json.value(QStringLiteral("fiscal"))
                                .toArray();
    ASSERT_EQ(kept.size(), 3);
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
    EXPECT_EQ(confirm(fursData(21)).dataObject().value(QStringLiteral("error")).toInt(), 1);
    EXPECT_EQ(confirm(fursData(21)).dataObject().value(QStringLiteral("error")).toInt(), 0);
}

TEST(BackofficeFiscalPremise, RecordMustNameThePremiseAndDeviceOfTheSettings)
{
    BackofficeSim sim({QStringLiteral("--set"), QStringLiteral("business_premise_prefix=TRG2")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.startError());
    ASSERT_EQ(sim.signIn().status(), 1);
    auto confirm = [&](const QString& premise) {
        QJsonObject d = fursData(3);
        d.insert(QStringLiteral("business_premise_id"), premise);
        return sim
            .action(QStringLiteral("invoice_furs_confirm"),
                    {{QStringLiteral("data"),
                      QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact))}})
            .dataObject();
    };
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
    const QJsonObject failed = check(start(5));
    EXPECT_EQ(failed.value(QStringLiteral("status")).toString(), QStringLiteral("failed"));
    EXPECT_FALSE(failed.value(QStringLiteral("msg")).toString().isEmpty());
    EXPECT_FALSE(failed.contains(QStringLiteral("transaction_data")));

    // Validity of one second: a check after it answers "expired", and stays so.
    sim.adminPost(QStringLiteral("/admin/moneta?polls=5&outcome=payed&validity=1"));
    const QString late = start(5);
    EXPECT_EQ(check(late).value(QStringLiteral("status")).toString(), QStringLiteral("waiting"));
    testloop::runUntil([] { return false; }, 1200);
    EXPECT_EQ(check(late).value(QStringLiteral("status")).toString(), QStringLiteral("expired"));
    EXPECT_EQ(check(late).value(QStringLiteral("status")).toString(), QStringLiteral("expired"));

    // Cancelled while waiting: never paid afterwards.
    sim.adminPost(QStringLiteral("/admin/moneta?polls=1&validity=180"));
    const QString cancelled = start(7);
    step(QStringLiteral("cancel"), {{QStringLiteral("transaction_id"), cancelled}});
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
    EXPECT_EQ(check(QStringLiteral("MT-none")).value(QStringLiteral("status")).toString(),
              QStringLiteral("error"));
}
