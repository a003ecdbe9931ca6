/*
 * Exercises the invoice part of a synchronisation from saved invoices to what the simulator
 * received. Each test saves invoices through the handler or inserts them by SQL, runs
 * sync({"invoices"}), and compares the register's rows with the simulator's pushes, records or
 * fiscal requests. The cases cover sending order, events that depend on their invoice's
 * acknowledgement, correction of the stored year, late fiscal confirmation and a failed load. The
 * setting bp_id decides which path is seen: tests that leave it at "0" deal with sending, those
 * with "1" with confirmation.
 */
#include "SyncFixture.h"

#include "backoffice/Sync/Sync.h"
#include "core/Settings.h"
#include "documents/InvoiceHandler.h"

#include <QJsonDocument>

namespace {

class SyncInvoicesTest : public SyncFixture
{
protected:
    // A fiscal invoice of the simulator's premise and device, saved through the handler.
    qint64 saveInvoice(int number, const QString& datetime, bool withReferences = false)
    {
        InvoiceData inv;
        // The prefix is the year of issue, so "2026-03-01 10:00:00" gives "2026". The invoice is
        // fiscal but unconfirmed and has no EOR, which makes it a candidate for the confirmation
        // step.
        inv.head = {{"id", "new"},
                    {"doc_format", 1},
                    {"doc_number", number},
                    {"doc_prefix", datetime.left(4)},
                    {"company_title", "Kavarna"},
                    {"company_vat_num", "SI 58467939"},
                    {"pos_prefix", "BLAG1"},
                    {"business_premise_prefix", "PP1"},
                    {"invoice_datetime", datetime},
                    {"currency", 978},
                    {"employee_id", 1},
                    {"employee_title", "Ana Novak"},
                    {"employee_vat_num", "10293847"},
                    {"furs", 1},
                    {"furs_confirmed", 0},
                    {"furs_eor", ""}};
        // Two pieces at 1 plus 22 % VAT make 2.44, and the payment below covers exactly that.
        inv.content << QVariantMap{{"id", "new"},         {"art_id", 1},   {"title", "Kava"},
                                   {"quantity", 2},       {"price", 1},    {"vat", 0.22},
                                   {"total_price", 2.44}, {"order_num", 1}};
        inv.payments << QVariantMap{{"id", "new"},
                                    {"payment_type", 1},
                                    {"amount_receive", 2.44},
                                    {"amount_total", 2.44},
                                    {"order_num", 1}};
        if (withReferences) {
            inv.references = QVariantList{QVariantMap{
                {"id", "new"}, {"doc_number", 3}, {"doc_prefix", "2026"}, {"order_num", 1}}};
        } else {
            inv.references = QVariantList{};
        }
        // Computed from the same date, number, premise and device as the head, and from the total
        // once the lines and payments are in place. The QR value is then derived from this result.
        const QString zoi =
            InvoiceHandler::_fursGenerateZoi(datetime, number, "PP1", "BLAG1", inv.total());
        inv.head["furs_zoi"] = zoi;
        inv.head["furs_qr_value"] = InvoiceHandler::_fursGenerateQRcode(zoi, datetime);
        auto h = InvoiceHandler::create();
        h->_setData("new", inv);
        // Attached before the save starts, so an outcome reported at once is not missed.
        EventRecorder rec(h->dispatcher(), {"invoiceSaved", "invoiceSaveError"});
        h->_invoiceSave();
        const auto done = rec.waitFor({"invoiceSaved", "invoiceSaveError"}, 10000);
        EXPECT_TRUE(done && done->type() == "invoiceSaved");
        // Gives the id under which the invoice was stored, or 0 when no outcome came within ten
        // seconds.
        return done ? done->params().value("invoiceID").toLongLong() : 0;
    }
};

TEST_F(SyncInvoicesTest, InvoicesGoWithTheirRowsAndEventsFollowTheirAcknowledgement)
{
    // With this value the run is expected to skip confirmation; the check for the missing
    // "Confirming Invoices..." text relies on it.
    Settings::_writeLocalSettings("bp_id", "0");
    // Saved in the reverse of their issue order: the March invoice first, the February one second.
    // Sending by local id would therefore put them the other way round and fail the check below.
    const qint64 a = saveInvoice(1, "2026-03-01 10:00:00", true);
    const qint64 b = saveInvoice(2, "2026-02-01 10:00:00");
    const Run r = sync({"invoices"});
    ASSERT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
    EXPECT_FALSE(r.texts().contains("Confirming Invoices..."));
    const QList<QVariantMap> sent = pushed("invoices");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value("local_id").toLongLong(), b); // by issue time
    // The second push is invoice a, the one saved with a reference; the first push must have none.
    const QVariantMap first = sent[1].value("row").toMap();
    EXPECT_EQ(first.value("content").toList().size(), 1);
    EXPECT_EQ(first.value("payments").toList().size(), 1);
    EXPECT_EQ(first.value("references").toList().size(), 1);
    EXPECT_EQ(sent[0].value("row").toMap().value("references").toList().size(), 0);
    EXPECT_EQ(count("invoices", "synced = 1"), 2);

    // The "create" events went in the same run, each naming its invoice's back-office id.
    const QList<QVariantMap> events = pushed("invoices_events");
    ASSERT_EQ(events.size(), 2);
    for (const QVariantMap& e : events) {
        const qint64 invoice = e.value("row").toMap().value("invoice_id").toLongLong();
        EXPECT_EQ(e.value("row").toMap().value("invoice_remote_id").toLongLong(),
                  value(QString("SELECT synced_remote_id FROM invoices WHERE id = %1").arg(invoice))
                      .toLongLong());
    }
    EXPECT_EQ(count("invoices_events", "synced = 1"), 2);
    Q_UNUSED(a);
}

TEST_F(SyncInvoicesTest, EventsOfUnacknowledgedInvoicesWait)
{
    Settings::_writeLocalSettings("bp_id", "0");
    saveInvoice(1, "2026-03-01 10:00:00");
    // One time only: the first run sends the invoice without getting an acknowledgement, and the
    // second run meets normal behaviour. The first run still ends with "syncComplete".
    fault("set_data", "no_ack", "invoices", 1);
    ASSERT_EQ(sync({"invoices"}).finalType(), "syncComplete");
    EXPECT_EQ(pushed("invoices_events").size(), 0);
    EXPECT_EQ(count("invoices_events", "synced = 0"), 1);
    ASSERT_EQ(sync({"invoices"}).finalType(), "syncComplete");
    EXPECT_EQ(count("invoices_events", "synced = 1"), 1);
    // The simulator received the same invoice in both runs but holds it as one record, so the
    // count is 2.
    EXPECT_EQ(records("invoices").value(0).value("received_count").toInt(), 2);
}

TEST_F(SyncInvoicesTest, AStoredYearThatDiffersFromTheIssueDateIsCorrected)
{
    Settings::_writeLocalSettings("bp_id", "0");
    // Both invoices are issued in 2026 and saved with that prefix; the statements below then turn
    // them into documents already sent under 2025. Remote ids from 1500 up serve as markers, so an
    // id below 1500 at the end proves a new acknowledgement.
    const qint64 withEvents = saveInvoice(1, "2026-01-02 08:00:00");
    const qint64 without = saveInvoice(2, "2026-01-02 09:00:00");
    // Both were sent under last year's prefix though issued this year; one has no events.
    exec("UPDATE invoices SET doc_prefix = '2025', synced = 1, synced_remote_id = 1500 + id, "
         "synced_datetime = '2026-01-02 10:00:00'");
    exec(QString("DELETE FROM invoices_events WHERE invoice_id = %1").arg(without));
    // The marker 1700 plays the same part for events: after the run none of them may still carry
    // it.
    exec("UPDATE invoices_events SET synced = 1, synced_remote_id = 1700");
    // Counted after the deletion, so it covers the first invoice's events alone. The correction
    // must neither add to them nor give the second invoice any.
    const qint64 eventsBefore = count("invoices_events");

    ASSERT_EQ(sync({"invoices"}).finalType(), "syncComplete");
    EXPECT_EQ(count("invoices", "doc_prefix = '2026'"), 2);
    EXPECT_EQ(count("invoices_events"), eventsBefore);
    EXPECT_EQ(count("invoices_events", QString("invoice_id = %1").arg(without)), 0);
    // Sent again as new documents, and the events under the new id in the same run.
    const QList<QVariantMap> sent = pushed("invoices");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value("row").toMap().value("doc_prefix"), "2026");
    // The old remote id must be cleared before sending; with it, the row would still point at the
    // document stored under the wrong year.
    EXPECT_EQ(sent[0].value("row").toMap().value("synced_remote_id").toInt(), 0);
    EXPECT_EQ(count("invoices", "synced = 1 AND synced_remote_id < 1500"), 2);
    const qint64 newRemote =
        value(QString("SELECT synced_remote_id FROM invoices WHERE id = %1").arg(withEvents))
            .toLongLong();
    const QList<QVariantMap> events = pushed("invoices_events");
    ASSERT_EQ(events.size(), eventsBefore);
    // The remaining events all belong to the first invoice, so the last one must name that
    // invoice's new remote id.
    EXPECT_EQ(events.last().value("row").toMap().value("invoice_remote_id").toLongLong(),
              newRemote);
    EXPECT_EQ(count("invoices_events", "synced = 1 AND synced_remote_id <> 1700"), eventsBefore);
}

TEST_F(SyncInvoicesTest, UnconfirmedInvoicesAreSubmittedAgainOneByOne)
{
    // The settings run supplies bp_id "1" from the simulator, and the confirmation step is
    // expected with it.
    syncSettings();
    ASSERT_EQ(Settings::text("bp_id"), "1");
    const qint64 one = saveInvoice(1, "2026-03-01 10:00:00");
    const qint64 two = saveInvoice(0, "2026-03-01 11:00:00"); // refused: no invoice number
    const qint64 three = saveInvoice(3, "2026-03-01 12:00:00");
    const qint64 held = saveInvoice(4, "2026-03-01 13:00:00");
    // A held invoice is left out of the list, which is why the progress below counts to 3 although
    // four invoices are unconfirmed.
    InvoiceHandler::holdConfirmation(held);
    const Run r = sync({"invoices"});
    // Released before the first assertion on the result, as a failing ASSERT would leave the test
    // with the hold still in place.
    InvoiceHandler::releaseConfirmation(held);
    ASSERT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
    // The step announces itself once without a counter and then once for each invoice. The refused
    // second invoice does not stop the third.
    EXPECT_EQ(r.statuses().filter("Confirming Invoices...").join(";"),
              "Confirming Invoices... | ;Confirming Invoices... | 1 / 3;"
              "Confirming Invoices... | 2 / 3;Confirming Invoices... | 3 / 3");
    const QVariantList fiscal = m_sim->rows("SELECT * FROM fiscal_requests ORDER BY id");
    // One request for each listed invoice in issue order, so index 1 is the refused one and must
    // carry an error code.
    ASSERT_EQ(fiscal.size(), 3);
    EXPECT_FALSE(fiscal[1].toMap().value("error_code").toString().isEmpty());
    for (qint64 id : {one, three}) {
        EXPECT_EQ(value(QString("SELECT furs_confirmed FROM invoices WHERE id = %1").arg(id)), 1);
        // A confirmation obtained later than the sale also sets the delay mark.
        EXPECT_EQ(value(QString("SELECT furs_delay FROM invoices WHERE id = %1").arg(id)), 1);
    }
    EXPECT_EQ(value(QString("SELECT furs_confirmed FROM invoices WHERE id = %1").arg(two)), 0);
    // The confirmed ones went with their EOR; the held one waits for the next run.
    const QList<QVariantMap> sent = pushed("invoices");
    // The refused invoice is sent too, still unconfirmed; only the held one stays behind. Index 0
    // is the earliest issued, which was confirmed and so has an EOR.
    ASSERT_EQ(sent.size(), 3);
    EXPECT_FALSE(sent[0].value("row").toMap().value("furs_eor").toString().isEmpty());
    EXPECT_EQ(count("invoices", QString("id = %1 AND synced = 0").arg(held)), 1);
    // Two invoices were confirmed late, and each adds one event, sent in the same run.
    EXPECT_EQ(count("invoices_events", "event_type = 'confirm_delay'"), 2);
    EXPECT_EQ(count("invoices_events", "event_type = 'confirm_delay' AND synced = 1"), 2);
}

TEST_F(SyncInvoicesTest, AnInvoiceHeldAfterTheListWasReadIsNotSubmitted)
{
    syncSettings();
    const qint64 one = saveInvoice(1, "2026-03-01 10:00:00");
    const qint64 two = saveInvoice(2, "2026-03-01 11:00:00");
    // Only its address matters: it identifies the listener when it is removed.
    int key = 0;
    // While the first is submitted, the second begins a confirmation of its own elsewhere.
    Sync::addEventListener("syncStatus", &key, [&](const CustomEvent& e) {
        // This status comes after the list of two was read and before the second invoice's turn,
        // so the hold can only be noticed by a fresh check just before submission.
        if (e.params().value("text2") == "1 / 2") {
            InvoiceHandler::holdConfirmation(two);
        }
    });
    const Run r = sync({"invoices"});
    // The listener refers to local variables, so it has to go before the test returns.
    Sync::removeEventListener("syncStatus", &key);
    InvoiceHandler::releaseConfirmation(two);
    ASSERT_EQ(r.finalType(), "syncComplete") << r.statuses().join("\n").toStdString();
    // Only the first invoice reached the fiscal service. The second is neither confirmed nor sent
    // and stays open for a later run.
    EXPECT_EQ(m_sim->rows("SELECT * FROM fiscal_requests").size(), 1);
    EXPECT_EQ(value(QString("SELECT furs_confirmed FROM invoices WHERE id = %1").arg(one)), 1);
    EXPECT_EQ(count("invoices", QString("id = %1 AND furs_confirmed = 0 AND synced = 0").arg(two)),
              1);
}

TEST_F(SyncInvoicesTest, AnInvoiceThatCannotBeLoadedEndsWithErrorTwo)
{
    // Written directly instead of through a settings run, since the test needs just the
    // confirmation path.
    Settings::_writeLocalSettings("bp_id", "1");
    // An unconfirmed invoice whose lines cannot be read: the load fails.
    exec("INSERT INTO invoices (id, furs, furs_confirmed, invoice_datetime, doc_prefix) "
         "VALUES (-5, 1, 0, '2026-03-01 10:00:00', '2026')");
    const Run r = sync({"invoices"});
    EXPECT_EQ(r.finalType(), "syncError");
    // The failed load ends the whole run with this error, before any invoice is sent.
    EXPECT_EQ(r.error(), 2);
    EXPECT_EQ(r.texts().last(), "Something went wrong. Sync failed!");
    EXPECT_EQ(pushed("invoices").size(), 0);
}

} // namespace
