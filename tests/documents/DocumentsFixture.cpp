/*
 * Gives invoice tests a fresh data directory, sample rows to save and a way to read the stored
 * result back. SetUp() makes the directory before the settings and the checking connection, and
 * TearDown() releases the connection before the directory. Queries pass from count() through
 * rows() to sql(), so a failed statement is reported in one place. The static builders produce
 * maps whose id is "new", and sampleInvoice() combines them into one unconfirmed invoice.
 */
#include "DocumentsFixture.h"

#include "platform/Clock.h"

#include "support/LayerQuery.h"

// Tests compare the recorded types with an exact list, so a handler event has to be named here to
// take part in those comparisons.
const QStringList kHandlerEvents = {
    "invoiceReady",     "invoiceLoadError",     "invoiceSaved",        "invoiceSaveError",
    "invoiceUpdated",   "invoiceUpdateError",   "eventSaved",          "eventSaveError",
    "invoiceConfirmed", "invoiceConfirmFailed", "invoiceConfirmError", "invoiceVoided",
    "invoiceVoidError",
};

void DocumentsFixture::SetUp()
{
    // Set before Settings::_init(), so anything reading the variable during that call already
    // finds it. It applies to the whole process and stays set after the test.
    qputenv("ZELVIK_SECRET_STORE", "file");
    m_dir = std::make_unique<TempDataDir>();
    Settings::_init();
    m_check = SQLite::create();
    // A fatal failure here makes the test framework skip the test body, so no test runs on an
    // unprepared database.
    ASSERT_TRUE(testsql::repair(*m_check));
}

void DocumentsFixture::TearDown()
{
    // Queued work runs while the connection and the directory still exist. The second pass below
    // handles what releasing the connection queues, before the directory goes.
    testloop::runUntilIdle();
    m_check.reset();
    testloop::runUntilIdle();
    m_dir.reset();
}

std::optional<QVariantList> DocumentsFixture::sql(const QString& statement,
                                                  const QVariantMap& values)
{
    return testsql::query(*m_check, statement, values, 5000);
}

QVariantList DocumentsFixture::rows(const QString& statement, const QVariantMap& values)
{
    // An empty optional means the statement failed, while an empty list means it matched nothing.
    // The failure is recorded with the SQL text and the test carries on with an empty list.
    const auto out = sql(statement, values);
    EXPECT_TRUE(out.has_value()) << statement.toStdString();
    return out.value_or(QVariantList());
}

qint64 DocumentsFixture::count(const QString& table, const QString& where,
                               const QVariantMap& values)
{
    // The table and condition become part of the SQL text, so only the values are bound. Both are
    // substituted in one pass, so a "%1" inside the condition is not replaced again.
    const QVariantList r =
        rows(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, where), values);
    // COUNT(*) gives one row even for an empty table, so no row means the query failed. Returning
    // -1 keeps that apart from a true count of 0.
    return r.isEmpty() ? -1 : r.first().toMap().value("n").toLongLong();
}

std::optional<CustomEvent> DocumentsFixture::runOn(const std::shared_ptr<InvoiceHandler>& handler,
                                                   const std::function<void()>& call,
                                                   const QStringList& finals)
{
    // Created before the call, so events sent while the call is still running are recorded too. It
    // ends with this function; a test that needs the full order of events keeps its own recorder.
    EventRecorder rec(handler->dispatcher(), kHandlerEvents);
    call();
    return rec.waitFor(finals, 10000);
}

QVariantMap DocumentsFixture::line(int orderNum, const QString& title, double qty, double price,
                                   double vat, double total, int nontax)
{
    // The article id and code follow the order number: 2 gives 102 and "A2". The VAT rate is a
    // fraction, 0.22 for 22 %, and the total is stored as passed, not calculated from quantity and
    // price.
    return {{"id", "new"},
            {"art_id", 100 + orderNum},
            {"code", QString("A%1").arg(orderNum)},
            {"title", title},
            {"unit_mark", "kos"},
            {"quantity", qty},
            {"price", price},
            {"vat", vat},
            {"vat_nontaxable_id", nontax},
            {"discount", 0},
            {"total_price", total},
            {"currency", 978},
            {"order_num", orderNum}};
}

QVariantMap DocumentsFixture::payment(int orderNum, int type, double amount,
                                      const QString& reference)
{
    // Type 1 is titled "Gotovina" and any other type "Kartica". Nothing is given back, so the
    // received and total amounts are equal.
    return {{"id", "new"},
            {"payment_type", type},
            {"payment_type_title", type == 1 ? "Gotovina" : "Kartica"},
            {"payment_type_doc_connect_value", reference},
            {"amount_receive", amount},
            {"amount_return", 0},
            {"amount_total", amount},
            {"info_datetime", "2026-03-14 09:30:00"},
            {"info_employee_id", 7},
            {"order_num", orderNum}};
}

QVariantMap DocumentsFixture::reference(int orderNum, int docNumber, const QString& datetime)
{
    // The prefixes are fixed, so a reference keeps "BLG1" even when the invoice that holds it uses
    // another pos_prefix.
    return {{"id", "new"},
            {"doc_format", 2},
            {"doc_number", docNumber},
            {"doc_prefix", "2026"},
            {"pos_prefix", "BLG1"},
            {"business_premise_prefix", "PP1"},
            {"doc_datetime", datetime},
            {"order_num", orderNum}};
}

InvoiceData DocumentsFixture::sampleInvoice(int lines, bool withReferences)
{
    InvoiceData inv;
    inv.head = {{"id", "new"},
                {"doc_format", 2},
                {"doc_number", 15},
                {"doc_prefix", "2026"},
                {"company_title", "Zelvik d.o.o."},
                {"company_vat_num", "SI 12345678"},
                {"pos_id", 3},
                {"pos_prefix", "BLG1"},
                {"business_premise_prefix", "PP1"},
                {"invoice_datetime", "2026-03-14 09:30:00"},
                {"currency", 978},
                {"note", "Hvala"},
                {"employee_id", 7},
                {"employee_code", "E7"},
                {"employee_title", "Ana Novak"},
                {"employee_vat_num", "87654321"},
                {"employee_foreign", 0},
                {"furs", 1},
                {"furs_zoi", "a7e5f55e1dbb48b799268e1a6d8618a3"},
                {"furs_qr_value", "1"},
                {"furs_eor", ""},
                {"furs_confirmed", 0}};
    double total = 0;
    for (int i = 1; i <= lines; ++i) {
        const double lineTotal = 1.22 * i;
        // Line i has quantity 1 and price i, so three lines total 1.22 + 2.44 + 3.66 = 7.32.
        inv.content << line(i, QString("Kava %1").arg(i), 1, i, 0.22, lineTotal);
        total += lineTotal;
    }
    // The first payment takes 1.00 and the second the rest, 6.32 for three lines. With no lines
    // the second is -1.00, so the payments add up to zero.
    inv.payments << payment(1, 1, 1.00) << payment(2, 2, total - 1.00, "REF-1");
    if (withReferences) {
        inv.references = QVariantList{reference(1, 9, "2026-03-01 08:00:00"),
                                      reference(2, 10, "2026-03-02 08:00:00")};
    }
    return inv;
}
