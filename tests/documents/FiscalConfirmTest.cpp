/*
 * Runs the fiscal confirmation of saved invoices against a local back-office simulator and checks
 * both ends of it. A typical test saves an invoice through one handler, starts a recorder, calls
 * _fursInvoiceConfirm() and waits for one of the final events. It then compares the event order,
 * the row read over the checking connection, the head held by the handler and the request the
 * simulator logged. Faults set in the simulator, a closed port, a busy client and database
 * triggers produce the failures, after which the invoice must still be unconfirmed. ZelvikAPI is
 * shared static state, so a request has to finish before the next one starts or the simulator is
 * destroyed.
 */
#include "DocumentsFixture.h"

#include "backoffice/BackofficeSim.h"
#include "backoffice/ZelvikAPI.h"

#include "support/ClosedPort.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The failure events are listed with the success, so a wait ends on whichever outcome comes and
// the test can name it. invoiceUpdated and eventSaved are left out because a successful
// confirmation sends both before it is finished.
const QStringList kConfirmFinals = {"invoiceConfirmed", "invoiceConfirmFailed",
                                    "invoiceConfirmError", "invoiceUpdateError", "eventSaveError"};

class FiscalConfirmTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because the steps below write settings into the directory it
        // creates. The simulator must be running before the register is pointed at it, and the
        // client is initialised last, once address, account and VAT number are in place.
        DocumentsFixture::SetUp();
        m_sim = std::make_unique<BackofficeSim>();
        ASSERT_TRUE(m_sim->start()) << m_sim->errorText().toStdString();
        m_sim->pointRegisterAtIt();
        BackofficeSim::storeDemoAccount();
        Settings::_writeLocalSettings("company_vat_num", "SI 12345678");
        ZelvikAPI::_init("si");
    }

    void TearDown() override
    {
        // The client is static and can still be waiting for an answer when a test ends. The
        // simulator stays up until that request is over, so it does not run on into the next test.
        testloop::runUntil([] { return !ZelvikAPI::_isInProgress(); }, 10000);
        m_sim.reset();
        DocumentsFixture::TearDown();
    }

    // A fiscal invoice as the checkout builds it for the simulator's premise and device.
    static InvoiceData fiscalInvoice(bool withReferences)
    {
        // Asking for zero lines gives only the head, the payments and the optional references; the
        // lines are added here. Those payments are 1.00 and -1.00, so the 8.17 expected as
        // payment_amount does not come from adding them up.
        InvoiceData inv = sampleInvoice(0, withReferences);
        // Two VAT rates are mixed so that grouping can be checked: 2.44 + 2.44 = 4.88 at 22 % and
        // 3.29 at 9.5 %, 8.17 together.
        inv.content << line(1, "Kava", 2, 1, 0.22, 2.44) << line(2, "Torta", 1, 3, 0.095, 3.29)
                    << line(3, "Sok", 1, 2, 0.22, 2.44);
        inv.head["pos_prefix"] = "BLAG1";
        inv.head["business_premise_prefix"] = "PP1";
        inv.head["invoice_datetime"] = "2026-03-14 09:30:00";
        // Calculated after the lines are added because inv.total() is one of its inputs. The time,
        // number 15 and both prefixes must match the head, otherwise the simulator refuses the
        // code.
        const QString zoi = InvoiceHandler::_fursGenerateZoi("2026-03-14 09:30:00", 15, "PP1",
                                                             "BLAG1", inv.total());
        inv.head["furs_zoi"] = zoi;
        inv.head["furs_qr_value"] = InvoiceHandler::_fursGenerateQRcode(zoi, "2026-03-14 09:30:00");
        return inv;
    }

    std::shared_ptr<InvoiceHandler> saved(const InvoiceData& inv)
    {
        auto h = InvoiceHandler::create();
        // The invoice goes in under the id "new"; after the save, _getID() on the same handler
        // gives the id of the stored row.
        h->_setData("new", inv);
        const auto done =
            runOn(h, [&] { h->_invoiceSave(); }, {"invoiceSaved", "invoiceSaveError"});
        // A non-fatal check, because fatal assertions cannot be used in a function that returns a
        // value. The handler is returned even if the save failed.
        EXPECT_TRUE(done && done->type() == "invoiceSaved");
        return h;
    }

    QVariantMap head(qint64 id)
    {
        // Reads what is really stored, over the checking connection. The handler's own copy,
        // _getData()->head, is compared separately where the two could differ.
        const QVariantList r = rows("SELECT * FROM invoices WHERE id = :id", {{"id", id}});
        return r.isEmpty() ? QVariantMap() : r.first().toMap();
    }

    QStringList eventTypes(qint64 id)
    {
        QStringList out;
        // Sorting by order_num makes the list the order of logging, so tests can compare it
        // exactly.
        for (const QVariant& r : rows("SELECT event_type FROM invoices_events "
                                      "WHERE invoice_id = :id ORDER BY order_num",
                                      {{"id", id}})) {
            out << r.toMap().value("event_type").toString();
        }
        return out;
    }

    QList<QVariantMap> fiscalRequests()
    {
        QList<QVariantMap> out;
        // Oldest first, so last() is the latest submission. Refused requests are logged as well,
        // with their error fields, so the size counts submissions and not confirmations.
        for (const QVariant& v : m_sim->rows("SELECT * FROM fiscal_requests ORDER BY id")) {
            out << v.toMap();
        }
        return out;
    }

    static QJsonObject dataOf(const QVariantMap& fiscalRow)
    {
        // The request data is kept as JSON text; text that does not parse gives an empty object,
        // and the field checks then fail.
        return QJsonDocument::fromJson(fiscalRow.value("data_json").toString().toUtf8()).object();
    }

    // Checks that a failed confirmation left no trace: flag 0, no EOR, and no event beyond the
    // "create" written by the save.
    void expectUnconfirmed(qint64 id)
    {
        const QVariantMap h = head(id);
        EXPECT_EQ(h.value("furs_confirmed").toInt(), 0);
        EXPECT_EQ(h.value("furs_eor").toString(), "");
        EXPECT_EQ(eventTypes(id), QStringList({"create"}));
    }

    std::unique_ptr<BackofficeSim> m_sim;
};

TEST_F(FiscalConfirmTest, ConfirmedAtIssueStoresTheEorAndLogsConfirm)
{
    auto h = saved(fiscalInvoice(false));
    const qint64 id = h->_getID();
    // Started after the save, so the save's own events stay out of the exact list below.
    EventRecorder rec(h->dispatcher(), kHandlerEvents);
    h->_fursInvoiceConfirm();
    ASSERT_TRUE(rec.waitFor(kConfirmFinals, 15000));
    // The order matters: the updated head and the logged event are announced first, and
    // invoiceConfirmed comes last, when both can already be read from the database.
    ASSERT_EQ(rec.types(), QStringList({"invoiceUpdated", "eventSaved", "invoiceConfirmed"}));

    const QList<QVariantMap> reqs = fiscalRequests();
    ASSERT_EQ(reqs.size(), 1);
    const QString eor = reqs.first().value("eor").toString();
    ASSERT_FALSE(eor.isEmpty());
    const QVariantMap stored = head(id);
    EXPECT_EQ(stored.value("furs_eor"), eor);
    EXPECT_EQ(stored.value("furs_confirmed").toInt(), 1);
    EXPECT_EQ(stored.value("furs_delay").toInt(), 0);
    // The invoice was never synchronised, and confirming it does not mark it as such.
    EXPECT_EQ(stored.value("synced").toInt(), 0);
    EXPECT_EQ(eventTypes(id), QStringList({"create", "confirm"}));
    // The held head shows the same, for the print that follows.
    EXPECT_EQ(h->_getData()->head.value("furs_eor"), eor);
    EXPECT_EQ(h->_getData()->head.value("furs_confirmed").toInt(), 1);

    // The request as the simulator received it, field by field.
    const QJsonObject d = dataOf(reqs.first());
    EXPECT_EQ(d["issue_datetime"], QJsonValue("2026-03-14 09:30:00"));
    EXPECT_EQ(d["numbering_structure"], QJsonValue("B"));
    EXPECT_EQ(d["business_premise_id"], QJsonValue("PP1"));
    EXPECT_EQ(d["electronic_device_id"], QJsonValue("BLAG1"));
    EXPECT_EQ(d["invoice_number"], QJsonValue(15));
    EXPECT_EQ(d["customer_vat_number"], QJsonValue(""));
    EXPECT_EQ(d["operator_tax_number"], QJsonValue("87654321"));
    EXPECT_EQ(d["foreign_operator"], QJsonValue(0));
    EXPECT_EQ(d["subsequent_submit"], QJsonValue(0));
    EXPECT_EQ(d["zoi"], QJsonValue(stored.value("furs_zoi").toString()));
    EXPECT_EQ(d["qrcode"], QJsonValue(stored.value("furs_qr_value").toString()));
    EXPECT_EQ(d["qrcode"].toString().size(), 60);
    // Amounts travel as text with two decimals, while the rates and the invoice number are JSON
    // numbers.
    EXPECT_EQ(d["invoice_amount"], QJsonValue("8.17"));
    EXPECT_EQ(d["payment_amount"], QJsonValue("8.17"));
    const QJsonArray vats = d["vats"].toArray();
    ASSERT_EQ(vats.size(), 2);
    // Groups come in order of rising rate. The gross 3.29 at 9.5 % splits into 3.00 and 0.29; the
    // two 22 % lines are merged, and 4.88 splits into 4.00 and 0.88.
    EXPECT_EQ(vats[0].toObject(), QJsonObject({{"tax_rate", 9.5},
                                               {"nontax_id", 0},
                                               {"taxable_amount", "3.00"},
                                               {"tax_amount", "0.29"}}));
    EXPECT_EQ(vats[1].toObject(), QJsonObject({{"tax_rate", 22},
                                               {"nontax_id", 0},
                                               {"taxable_amount", "4.00"},
                                               {"tax_amount", "0.88"}}));
    // Fields that do not apply are left out and not sent empty: there is no remote copy to update
    // and there are no references.
    EXPECT_FALSE(d.contains("update_module"));
    EXPECT_FALSE(d.contains("update_invoice_id"));
    EXPECT_FALSE(d.contains("references"));
    // The 14 fields are the ones checked above, with vats counted as one, so an additional field
    // would fail here.
    EXPECT_EQ(d.size(), 14);
    // What the handler reports as sent must equal what arrived.
    EXPECT_EQ(QJsonValue(h->lastFursData()), QJsonValue(d));
}

TEST_F(FiscalConfirmTest, LateConfirmationOfASynchronisedInvoiceWithReferences)
{
    const qint64 id = saved(fiscalInvoice(true))->_getID();
    // Written behind the handler's back, as if the invoice had already been synchronised under
    // remote id 57.
    ASSERT_TRUE(
        sql("UPDATE invoices SET synced = 1, synced_remote_id = 57 WHERE id = :id", {{"id", id}}));
    // A new handler loads the row, so its head includes the two columns just changed; the one that
    // saved the invoice would still hold the earlier values.
    auto h = InvoiceHandler::create();
    ASSERT_TRUE(runOn(h, [&] { h->_setData(id); }, {"invoiceReady", "invoiceLoadError"}));
    EventRecorder rec(h->dispatcher(), kHandlerEvents);
    // The argument marks a late submission. It shows up in three places: subsequent_submit 1 in
    // the request, furs_delay 1 in the row, and "confirm_delay" in place of "confirm" in the log.
    h->_fursInvoiceConfirm(true);
    ASSERT_TRUE(rec.waitFor(kConfirmFinals, 15000));
    ASSERT_EQ(rec.types().last(), "invoiceConfirmed");

    const QVariantMap stored = head(id);
    EXPECT_EQ(stored.value("furs_delay").toInt(), 1);
    EXPECT_EQ(stored.value("furs_confirmed").toInt(), 1);
    // The flag stays 1. The request names the remote copy through update_module and
    // update_invoice_id.
    EXPECT_EQ(stored.value("synced").toInt(), 1);
    EXPECT_EQ(eventTypes(id), QStringList({"create", "confirm_delay"}));

    const QList<QVariantMap> reqs = fiscalRequests();
    ASSERT_EQ(reqs.size(), 1);
    const QJsonObject d = dataOf(reqs.first());
    EXPECT_EQ(d["subsequent_submit"], QJsonValue(1));
    EXPECT_EQ(d["update_module"], QJsonValue("pos"));
    EXPECT_EQ(d["update_invoice_id"], QJsonValue(57));
    const QJsonArray refs = d["references"].toArray();
    ASSERT_EQ(refs.size(), 2);
    // "BLG1" comes from reference(), while the invoice itself was issued on "BLAG1", so a mix-up
    // of the two devices would show.
    EXPECT_EQ(refs[0].toObject(), QJsonObject({{"business_premise_id", "PP1"},
                                               {"electronic_device_id", "BLG1"},
                                               {"invoice_number", 9},
                                               {"issue_datetime", "2026-03-01 08:00:00"}}));
    EXPECT_EQ(refs[1].toObject()["invoice_number"], QJsonValue(10));
    EXPECT_EQ(reqs.first().value("subsequent_submit").toInt(), 1);
}

TEST_F(FiscalConfirmTest, ARefusalIsPassedOnAndNothingIsStored)
{
    auto h = saved(fiscalInvoice(false));
    // Set after the save and limited to this action, so only the confirmation meets it.
    m_sim->admin("/admin/fault?action=invoice_furs_confirm&fault=data_error");
    EventRecorder rec(h->dispatcher(), kHandlerEvents);
    h->_fursInvoiceConfirm();
    const auto e = rec.waitFor(kConfirmFinals, 15000);
    ASSERT_TRUE(e);
    // The exact list also proves that neither a head update nor a logged event came before the
    // refusal.
    EXPECT_EQ(rec.types(), QStringList({"invoiceConfirmFailed"}));
    const QList<QVariantMap> reqs = fiscalRequests();
    ASSERT_EQ(reqs.size(), 1);
    // Code, message and uuid must be the ones the simulator logged, so the refusal reaches the
    // caller unchanged, unlike the fixed text used for connection errors.
    EXPECT_EQ(e->params().value("error_code"), reqs.first().value("error_code"));
    EXPECT_EQ(e->params().value("error_msg"), reqs.first().value("error_msg"));
    EXPECT_EQ(e->params().value("error_uuid"), reqs.first().value("error_uuid"));
    EXPECT_FALSE(e->params().value("error_uuid").toString().isEmpty());
    expectUnconfirmed(h->_getID());
}

TEST_F(FiscalConfirmTest, ACodeThatIsNotTheInvoicesOwnIsRefused)
{
    // Computed over another total, as a register that summed its lines wrongly would.
    InvoiceData inv = fiscalInvoice(false);
    // The code is made for 8.18 while the lines add up to 8.17. The QR value is rebuilt from the
    // same code, so the two agree with each other and only the amount is off.
    const QString zoi = InvoiceHandler::_fursGenerateZoi("2026-03-14 09:30:00", 15, "PP1", "BLAG1",
                                                         inv.total() + 0.01);
    inv.head["furs_zoi"] = zoi;
    inv.head["furs_qr_value"] = InvoiceHandler::_fursGenerateQRcode(zoi, "2026-03-14 09:30:00");
    auto h = saved(inv);
    EventRecorder rec(h->dispatcher(), kHandlerEvents);
    h->_fursInvoiceConfirm();
    const auto e = rec.waitFor(kConfirmFinals, 15000);
    ASSERT_TRUE(e);
    EXPECT_EQ(rec.types(), QStringList({"invoiceConfirmFailed"}));
    // No fault is set here: the simulator finds the mismatch itself and names the field at the end
    // of its message.
    EXPECT_TRUE(e->params().value("error_msg").toString().endsWith(": zoi"))
        << e->params().value("error_msg").toString().toStdString();
    expectUnconfirmed(h->_getID());
}

TEST_F(FiscalConfirmTest, FailuresOfTheServiceGiveTheFixedConnectionError)
{
    struct Case
    {
        const char* fault;
        const char* what;
    };
    // An authError, a reply that is no JSON, a dropped connection, a reply without payload.
    const QList<Case> cases = {{"refuse", "authError"},
                               {"not_json", "error"},
                               {"drop", "error"},
                               {"no_data", "no payload"}};
    for (const Case& c : cases) {
        // Each case gets its own invoice, so the "create" event expected at the end belongs to
        // this case alone.
        auto h = saved(fiscalInvoice(false));
        // Left on for the case: the network stack itself resends a request whose connection
        // was closed unanswered, and those resends must meet the same fault.
        m_sim->admin(
            QStringLiteral("/admin/fault?action=invoice_furs_confirm&fault=%1").arg(c.fault));
        EventRecorder rec(h->dispatcher(), kHandlerEvents);
        h->_fursInvoiceConfirm();
        const auto e = rec.waitFor(kConfirmFinals, 15000);
        ASSERT_TRUE(e) << c.what;
        EXPECT_EQ(rec.types(), QStringList({"invoiceConfirmError"})) << c.what;
        // The whole map is compared: whatever the service answered, the caller gets the same text
        // with an empty code and uuid.
        EXPECT_EQ(
            e->params(),
            QVariantMap({{"error_code", ""},
                         {"error_msg",
                          QString::fromUtf8("Pri povezovanju na strežnik je prišlo do napake")},
                         {"error_uuid", ""}}))
            << c.what;
        expectUnconfirmed(h->_getID());
        // The client must be idle before the next case. A busy client also ends in
        // invoiceConfirmError, so the next case could pass without meeting its fault. Clearing
        // comes last, so that no resend finds the service working again.
        testloop::runUntil([] { return !ZelvikAPI::_isInProgress(); }, 10000);
        testloop::runUntilIdle();
        m_sim->admin("/admin/faults/clear");
    }
}

TEST_F(FiscalConfirmTest, NoConnectionSendsNoRequest)
{
    const quint16 closedPort = closedLoopbackPort();
    ASSERT_NE(closedPort, 0);
    // Replaces the address set in SetUp(). The simulator keeps running, so its empty action list
    // at the end shows that nothing was sent to it.
    Settings::_writeLocalSettings(
        QLatin1String(BackofficeAddress::kUrlKey),
        QStringLiteral("https://127.0.0.1:%1/zelvik-pos/").arg(closedPort));
    auto h = saved(fiscalInvoice(false));
    EventRecorder rec(h->dispatcher(), kHandlerEvents);
    h->_fursInvoiceConfirm();
    const auto e = rec.waitFor(kConfirmFinals, 15000);
    ASSERT_TRUE(e);
    EXPECT_EQ(rec.types(), QStringList({"invoiceConfirmError"}));
    EXPECT_EQ(e->params().value("error_msg"), InvoiceHandler::connectionErrorText());
    expectUnconfirmed(h->_getID());
    EXPECT_TRUE(m_sim->actions().isEmpty());
}

TEST_F(FiscalConfirmTest, ABusyClientRefusesTheRequest)
{
    auto h = saved(fiscalInvoice(false));
    // The delay keeps the first request outstanding while the confirmation is attempted.
    m_sim->admin("/admin/fault?action=get_employees&fault=delay&param=1500");
    EventRecorder api(ZelvikAPI::dispatcher(), {"complete", "error", "authError"});
    ASSERT_TRUE(ZelvikAPI::_call_action("get_employees"));
    EventRecorder rec(h->dispatcher(), kHandlerEvents);
    h->_fursInvoiceConfirm();
    const auto e = rec.waitFor(kConfirmFinals, 15000);
    ASSERT_TRUE(e);
    EXPECT_EQ(rec.types(), QStringList({"invoiceConfirmError"}));
    EXPECT_EQ(e->params().value("error_msg"), InvoiceHandler::connectionErrorText());
    // The confirmation ended while the other request was still unanswered, so it was refused at
    // once and did not wait its turn.
    EXPECT_TRUE(api.events().isEmpty()) << "the outstanding request was not taken as the answer";
    // Both recorders stay active until the delayed answer arrives. The handler must not take that
    // answer as its own, so its event list is checked again afterwards.
    ASSERT_TRUE(api.waitFor({"complete", "error", "authError"}, 15000));
    testloop::runUntilIdle();
    EXPECT_EQ(rec.types(), QStringList({"invoiceConfirmError"}));
    EXPECT_FALSE(m_sim->actions().contains("invoice_furs_confirm"));
    expectUnconfirmed(h->_getID());
}

TEST_F(FiscalConfirmTest, AHeadUpdateThatFailsEndsTheConfirmationAndLeavesItUnconfirmed)
{
    auto h = saved(fiscalInvoice(false));
    // Created after the save, which therefore succeeds. A trigger belongs to the database file, so
    // it also stops updates made over the handler's connection.
    ASSERT_TRUE(sql("CREATE TRIGGER refuse_head_update BEFORE UPDATE ON invoices "
                    "BEGIN SELECT RAISE(ABORT, 'x'); END"));
    EventRecorder rec(h->dispatcher(), kHandlerEvents);
    h->_fursInvoiceConfirm();
    ASSERT_TRUE(rec.waitFor(kConfirmFinals, 15000));
    EXPECT_EQ(rec.types(), QStringList({"invoiceUpdateError"}));
    // The request did go out; it is storing the answer that fails.
    EXPECT_EQ(fiscalRequests().size(), 1);
    expectUnconfirmed(h->_getID());
    // The held head keeps what is stored, so a print does not show an EOR the register lacks.
    EXPECT_EQ(h->_getData()->head.value("furs_eor").toString(), "");
    EXPECT_NE(h->_getData()->head.value("furs_confirmed").toInt(), 1);
    ASSERT_TRUE(sql("DROP TRIGGER refuse_head_update"));
}

TEST_F(FiscalConfirmTest, AConfirmationWhoseEventCannotBeStoredStoresNothing)
{
    auto h = saved(fiscalInvoice(false));
    // Only "confirm" rows are refused, so the "create" row of a save is not affected and the head
    // update itself would succeed.
    ASSERT_TRUE(sql("CREATE TRIGGER refuse_confirm BEFORE INSERT ON invoices_events "
                    "WHEN NEW.event_type = 'confirm' BEGIN SELECT RAISE(ABORT, 'x'); END"));
    EventRecorder rec(h->dispatcher(), kHandlerEvents);
    h->_fursInvoiceConfirm();
    ASSERT_TRUE(rec.waitFor(kConfirmFinals, 15000));
    // The event row is what fails, yet the result is invoiceUpdateError, with no invoiceUpdated
    // before it: the head update and the event are stored as one unit.
    EXPECT_EQ(rec.types(), QStringList({"invoiceUpdateError"}));
    // Both or neither: left unconfirmed, the synchronisation submits it again later.
    expectUnconfirmed(h->_getID());
    EXPECT_EQ(h->_getData()->head.value("furs_eor").toString(), "");
    ASSERT_TRUE(sql("DROP TRIGGER refuse_confirm"));
}

TEST_F(FiscalConfirmTest, APayloadWithoutErrorOrEorIsNoConfirmation)
{
    // No `eor` member at all, and an empty one.
    for (const QString param : {"", "empty"}) {
        SCOPED_TRACE(param.toStdString());
        auto h = saved(fiscalInvoice(false));
        // The simulator's log grows across both passes, so the check is relative. Each pass adds
        // two requests, this one and the later resubmission: 0 to 2, then 2 to 4.
        const qsizetype before = fiscalRequests().size();
        m_sim->admin("/admin/fault?action=invoice_furs_confirm&fault=no_eor&param=" + param);
        EventRecorder rec(h->dispatcher(), kHandlerEvents);
        h->_fursInvoiceConfirm();
        const auto e = rec.waitFor(kConfirmFinals, 15000);
        ASSERT_TRUE(e);
        EXPECT_EQ(rec.types(), QStringList({"invoiceConfirmError"}));
        EXPECT_EQ(e->params().value("error_msg"), InvoiceHandler::connectionErrorText());
        // The request arrived and was logged, so the error comes from judging the reply and not
        // from a lost connection.
        ASSERT_EQ(fiscalRequests().size(), before + 1);
        EXPECT_EQ(fiscalRequests().last().value("eor").toString(), "");
        expectUnconfirmed(h->_getID());
        EXPECT_NE(h->_getData()->head.value("furs_confirmed").toInt(), 1);

        // It stays due: the next submission confirms it.
        testloop::runUntil([] { return !ZelvikAPI::_isInProgress(); }, 10000);
        m_sim->admin("/admin/faults/clear");
        // Drops the earlier invoiceConfirmError, so the next wait and last() concern only the
        // second attempt.
        rec.clear();
        h->_fursInvoiceConfirm(true);
        ASSERT_TRUE(rec.waitFor(kConfirmFinals, 15000));
        EXPECT_EQ(rec.types().last(), "invoiceConfirmed");
        EXPECT_EQ(head(h->_getID()).value("furs_eor"), fiscalRequests().last().value("eor"));
        EXPECT_FALSE(head(h->_getID()).value("furs_eor").toString().isEmpty());
        // The failed attempt logged nothing, and the successful one counts as late because it was
        // submitted with true.
        EXPECT_EQ(eventTypes(h->_getID()), QStringList({"create", "confirm_delay"}));
    }
}

} // namespace
