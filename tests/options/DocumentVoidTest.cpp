/*
 * Drives the voiding of a confirmed invoice through the documents screen and checks what remains
 * in the local database, the settings and the fiscal simulator. The shared opening step signs in,
 * stores invoice 15 through InvoiceHandler, keeps its id in the fixture and opens the dialog from
 * the row's own Void button. The tests then follow different outcomes: a confirmed reversal, a
 * confirmation refused twice, a store aborted by a trigger and a user without the manager right.
 * The screen works asynchronously, so the tests wait with pump() or settle() before they read
 * widgets or tables.
 */
#include "OptionsFixture.h"

#include "core/Settings.h"
#include "documents/InvoiceData.h"
#include "documents/InvoiceHandler.h"
#include "options/Documents/DocumentList.h"
#include "options/Documents/DocumentListItem.h"
#include "options/Documents/DocumentVoidDialog.h"
#include "options/DocumentsOptions.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/TextField.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Shared by the invoice head and its payment, and compared as text with the issue_datetime of the
// reference sent to the simulator, so the format matters as well as the moment.
constexpr const char* kWhen = "2026-03-14 09:30:00";

// The worked example: 2 × 5.00 and 1 × 3.50, paid 13.50 in cash, confirmed.
qint64 saveConfirmedInvoice(int number)
{
    // Returns the id of the stored invoice, or 0 when the save fails or neither event comes within
    // 10 seconds. The invoice counts as confirmed through its head fields, furs_confirmed 1 and a
    // furs_eor; no confirmation is requested here.
    InvoiceData inv;
    // The worked example uses two of these values to tell the reversal from the original: its note
    // must not be "table 4" and its employee_id must not be 77.
    inv.head = {{"id", "new"},
                {"doc_format", 2},
                {"doc_number", number},
                {"doc_prefix", "2026"},
                {"company_title", "Zelvik d.o.o."},
                {"company_vat_num", "SI 12345678"},
                {"pos_id", 3},
                {"pos_prefix", "BLAG1"},
                {"pos_title", "Blagajna 1"},
                {"business_premise_prefix", "PP1"},
                {"invoice_datetime", kWhen},
                {"currency", 978},
                {"note", "table 4"},
                {"employee_id", 77},
                {"employee_title", "Old Hand"},
                {"employee_vat_num", "87654321"},
                {"employee_foreign", 0},
                {"furs", 1},
                {"furs_eor", "eor-1"},
                {"furs_confirmed", 1}};
    // The total is passed in, not worked out from quantity and price, so a new line has to bring a
    // matching figure. Order 1 gives article 101, order 2 gives 102.
    const auto line = [](int order, const char* title, double qty, double price, double total) {
        return QVariantMap{{"id", "new"},       {"art_id", 100 + order}, {"code", "A"},
                           {"title", title},    {"unit_mark", "kos"},    {"quantity", qty},
                           {"price", price},    {"vat", 0.22},           {"vat_nontaxable_id", 0},
                           {"discount", 0},     {"total_price", total},  {"currency", 978},
                           {"order_num", order}};
    };
    inv.content << line(1, "Kava", 2, 5, 10) << line(2, "Sok", 1, 3.5, 3.5);
    inv.payments << QVariantMap{{"id", "new"},
                                {"payment_type", 1},
                                {"payment_type_title", "Gotovina"},
                                {"amount_receive", 20},
                                {"amount_return", 6.5},
                                {"amount_total", 13.5},
                                {"info_datetime", kWhen},
                                {"info_employee_id", 77},
                                {"order_num", 1}};
    auto h = InvoiceHandler::create();
    // Listens before the save starts, so an event dispatched during _invoiceSave() itself is
    // caught too.
    EventRecorder rec(h->dispatcher(), {"invoiceSaved", "invoiceSaveError"});
    h->_setData("new", inv);
    h->_invoiceSave();
    // Waiting for either event lets a failed save end the wait at once instead of using up the 10
    // seconds.
    const auto e = rec.waitFor({"invoiceSaved", "invoiceSaveError"}, 10000);
    return e && e->type() == "invoiceSaved" ? h->_getID() : 0;
}

// Fixture for tests that begin with one confirmed invoice and its void dialog. The row helpers
// read through documents()->list(), so the list has to be loaded before item() is called.
class DocumentVoidApp : public OptionsApp
{
protected:
    DocumentsOptions* documents()
    {
        return qobject_cast<DocumentsOptions*>(menu()->subScreen("documents"));
    }
    DocumentListItem* item(int i)
    {
        // An index past the end gives a null pointer, which callers test before use. The cast
        // itself is unchecked and relies on the rows being DocumentListItem objects.
        return static_cast<DocumentListItem*>(documents()->list()->_items().value(i));
    }
    PreventTouchOverlay* blocker()
    {
        return GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
    }
    // Signed in, one confirmed invoice, the documents list open; the dialog opened on it.
    DocumentVoidDialog* openOnInvoice()
    {
        // The order counts: the settings are in place before the invoice is saved, and the invoice
        // is stored before the screen opens, so the first load of the list already finds it.
        signIn();
        Settings::_writeLocalSettings("company_vat_num", "SI 12345678");
        // Zero switches the history window off, so the fixed date of the invoice cannot drop it
        // from the list.
        Settings::_writeLocalSettings("history_limit", "0");
        voided = saveConfirmedInvoice(15);
        if (!voided) {
            return nullptr;
        }
        openSideMenu();
        tapEntry("documents");
        // Both conditions are needed, since item() dereferences the list as soon as the wait is
        // over.
        if (!pump([&] { return !documents()->isLoading() && documents()->list(); })) {
            return nullptr;
        }
        settle(100);
        // A tap has to wait until the touch overlay is down, or it would not reach the row's
        // button.
        pump([&] { return !blocker()->isActive(); });
        if (!item(0) || !item(0)->voidButton()) {
            return nullptr;
        }
        tap(item(0)->voidButton());
        // Gives the dialog time to open. The dialog is returned whether or not it did, so a test
        // that depends on it checks _dialogOpened() itself.
        settle(600);
        return documents()->voidDialog();
    }
    QVariantMap invoice(qint64 id)
    {
        // An id without a row gives an empty map, whose fields read as 0 or as empty text.
        return dbRows(QString("SELECT * FROM invoices WHERE id=%1").arg(id)).value(0).toMap();
    }
    int count(const QString& table)
    {
        return dbRows("SELECT COUNT(*) n FROM " + table).value(0).toMap().value("n").toInt();
    }
    QStringList events()
    {
        // Renders a row as id, type and note joined by colons, for example "1:void:wrong table".
        // An empty note leaves the closing colon, as in "1:create:". Ordering by id keeps the
        // order in which the events were stored.
        QStringList out;
        for (const QVariant& v :
             dbRows("SELECT invoice_id, event_type, note FROM invoices_events ORDER BY id")) {
            const QVariantMap m = v.toMap();
            out << m.value("invoice_id").toString() + ":" + m.value("event_type").toString() + ":" +
                       m.value("note").toString();
        }
        return out;
    }
    QList<QVariantMap> fiscalRequests()
    {
        QList<QVariantMap> out;
        // Read from the simulator's own tables, not from the register's database. With the order
        // by id, a size taken earlier is the index of the first request that came after it.
        for (const QVariant& v : sim->rows("SELECT * FROM fiscal_requests ORDER BY id")) {
            out << v.toMap();
        }
        return out;
    }

    // Id of the invoice to be voided, set by openOnInvoice(); 0 means that nothing was saved.
    qint64 voided = 0;
};

// A void leaves the original in place with a mark and adds a second invoice with negated amounts,
// which is then confirmed under a number of its own.
TEST_F(DocumentVoidApp, WorkedExampleStoresTheReversalConfirmsItAndRaisesTheNumber)
{
    DocumentVoidDialog* dialog = openOnInvoice();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->_dialogOpened());
    // Format 2 builds the title from premise, device and number, without padding or year.
    EXPECT_EQ(dialog->documentField()->text(), "Invoice PP1-BLAG1-15");
    dialog->reasonInput()->_setInputValue("wrong table");
    shot("options_documents_void");
    const int requestsBefore = fiscalRequests().size();
    tap(dialog->voidButton());
    // On success the dialog closes by itself, so its closing marks the end of both the store and
    // the confirmation.
    ASSERT_TRUE(pump([&] { return !dialog->_dialogOpened(); }, 20000));
    EXPECT_EQ(dialog->currentSlide(), "invoice_info");

    const QVariantList heads = dbRows("SELECT id FROM invoices ORDER BY id");
    // Must hold before the rows are indexed: by ascending id the original comes first and the
    // reversal second.
    ASSERT_EQ(heads.size(), 2);
    const qint64 rev = heads.value(1).toMap().value("id").toLongLong();
    const QVariantMap r = invoice(rev);
    // Both sides carry the mark, and the list check further down expects that neither can be
    // voided again.
    EXPECT_EQ(invoice(voided).value("voided_full").toInt(), 1);
    EXPECT_EQ(r.value("voided_full").toInt(), 1);
    EXPECT_EQ(r.value("note").toString(), "");
    EXPECT_EQ(r.value("furs").toInt(), 1);
    EXPECT_EQ(r.value("furs_confirmed").toInt(), 1);
    EXPECT_FALSE(r.value("furs_eor").toString().isEmpty());
    EXPECT_EQ(r.value("pos_title").toString(), "Blagajna 1");
    EXPECT_NE(r.value("employee_id").toInt(), 77);
    const qint64 number = r.value("doc_number").toLongLong();
    EXPECT_GT(number, 0);
    // The setting runs one ahead of the number just used: a reversal numbered 16 would leave 17.
    EXPECT_EQ(Settings::text("doc_last_number").toLongLong(), number + 1);

    const QVariantList lines = dbRows(QString("SELECT quantity, price, total_price FROM "
                                              "invoices_content WHERE invoice_id=%1 ORDER BY id")
                                          .arg(rev));
    ASSERT_EQ(lines.size(), 2);
    // The sign sits in the quantity while the price stays positive: -2 × 5 is -10 and -1 × 3.50 is
    // -3.50, together the -13.50 of the payment.
    EXPECT_DOUBLE_EQ(lines[0].toMap().value("quantity").toDouble(), -2);
    EXPECT_DOUBLE_EQ(lines[0].toMap().value("price").toDouble(), 5);
    EXPECT_DOUBLE_EQ(lines[0].toMap().value("total_price").toDouble(), -10);
    EXPECT_DOUBLE_EQ(lines[1].toMap().value("quantity").toDouble(), -1);
    EXPECT_DOUBLE_EQ(lines[1].toMap().value("total_price").toDouble(), -3.5);
    const QVariantMap pay =
        dbRows(QString("SELECT * FROM invoices_payments WHERE invoice_id=%1").arg(rev))
            .value(0)
            .toMap();
    EXPECT_DOUBLE_EQ(pay.value("amount_total").toDouble(), -13.5);
    // The payment keeps employee 77 of the original, unlike the head of the reversal.
    EXPECT_EQ(pay.value("info_employee_id").toInt(), 77);
    const QVariantList refs =
        dbRows(QString("SELECT * FROM invoices_void_references WHERE invoice_id=%1").arg(rev));
    ASSERT_EQ(refs.size(), 1);
    EXPECT_EQ(refs[0].toMap().value("doc_number").toInt(), 15);
    // The order is part of the check: the void event of the original precedes the creation of the
    // reversal, and the confirmation comes last. The first entry stems from the save in the setup.
    EXPECT_EQ(events(),
              QStringList({QString::number(voided) + ":create:",
                           QString::number(voided) + ":void:wrong table",
                           QString::number(rev) + ":create:", QString::number(rev) + ":confirm:"}));
    EXPECT_FALSE(InvoiceHandler::isConfirmationHeld(rev));

    // What the simulator received: negative amounts and the one reference.
    const QList<QVariantMap> fiscal = fiscalRequests();
    // Guarantees that the entry at requestsBefore, the first request sent by the void, exists.
    ASSERT_GT(fiscal.size(), requestsBefore);
    const QVariantMap sent = fiscal.value(requestsBefore);
    EXPECT_EQ(sent.value("subsequent_submit").toInt(), 0);
    EXPECT_TRUE(sent.value("error_code").toString().isEmpty());
    const QJsonObject data =
        QJsonDocument::fromJson(sent.value("data_json").toString().toUtf8()).object();
    // Compared as text: a JSON number would come out as -13.5, so the match also shows that the
    // amount travels as a string with two decimals.
    EXPECT_EQ(data.value("invoice_amount").toVariant().toString(), "-13.50");
    EXPECT_EQ(data.value("invoice_number").toInt(), number);
    const QJsonArray sentRefs = data.value("references").toArray();
    ASSERT_EQ(sentRefs.size(), 1);
    EXPECT_EQ(sentRefs[0].toObject().value("invoice_number").toInt(), 15);
    EXPECT_EQ(sentRefs[0].toObject().value("issue_datetime").toString(), kWhen);

    // The list is read again: Void is offered for neither.
    ASSERT_TRUE(pump([&] {
        return !documents()->isLoading() && documents()->list() &&
               documents()->list()->_items().size() == 2;
    }));
    EXPECT_EQ(documents()->countField()->text(), "Documents count: 2") << "counted again";
    EXPECT_FALSE(documents()->unconfirmedField()->isVisible());
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(item(i));
        EXPECT_TRUE(!item(i)->voidButton() || item(i)->voidButton()->_disabled()) << i;
    }
    // The stale row is refused outright.
    DocumentRow stale = item(0)->row();
    // The row was copied, so the mark is set on the copy and the list stays as it is. _show() has
    // to refuse a voided row by itself, without help from a disabled button.
    stale.voided_full = 1;
    dialog->_show(stale);
    EXPECT_FALSE(dialog->_dialogOpened());
}

// The void is stored before its confirmation is sent, so a refusal leaves a complete but
// unconfirmed reversal.
TEST_F(DocumentVoidApp, ConfirmationRefusedOffersRetryThenIgnoreAndKeepsTheVoid)
{
    DocumentVoidDialog* dialog = openOnInvoice();
    ASSERT_TRUE(dialog);
    // The fault has to cover two requests, the first sending and the one from Retry, as both are
    // checked for an error code below.
    sim->fault("invoice_furs_confirm", "data_error", {}, 2);
    const int before = fiscalRequests().size();
    tap(dialog->voidButton());
    ASSERT_TRUE(pump([&] { return dialog->currentSlide() == "confirm_error"; }, 20000));
    ASSERT_TRUE(pump([&] { return !blocker()->isActive(); }));
    EXPECT_TRUE(dialog->errorField()->text().contains("S003"))
        << dialog->errorField()->text().toStdString();
    // The reversal is the newest invoice and so has the highest id. If none had been stored, the
    // query would return the original, which the next check rules out.
    const qint64 rev =
        dbRows("SELECT MAX(id) id FROM invoices").value(0).toMap().value("id").toLongLong();
    ASSERT_NE(rev, voided);
    EXPECT_FALSE(InvoiceHandler::isConfirmationHeld(rev)) << "held only while it is sent";
    EXPECT_EQ(invoice(voided).value("voided_full").toInt(), 1);
    shot("options_documents_void_confirm_error");

    tap(dialog->retryButton());
    // Waits for the second request rather than for the slide, because confirm_error is already
    // showing and would end the wait at once.
    ASSERT_TRUE(pump([&] { return fiscalRequests().size() == before + 2; }, 20000));
    ASSERT_TRUE(pump([&] { return !blocker()->isActive(); }));
    EXPECT_EQ(dialog->currentSlide(), "confirm_error");
    EXPECT_EQ(invoice(rev).value("furs_confirmed").toInt(), 0);

    tap(dialog->ignoreButton());
    ASSERT_TRUE(pump([&] { return !dialog->_dialogOpened(); }));
    EXPECT_FALSE(InvoiceHandler::isConfirmationHeld(rev));
    const QList<QVariantMap> fiscal = fiscalRequests();
    for (int i = before; i < before + 2; ++i) {
        EXPECT_EQ(fiscal.value(i).value("subsequent_submit").toInt(), 0);
        EXPECT_FALSE(fiscal.value(i).value("error_code").toString().isEmpty());
    }
    // Everything of the void stays: the event, the reversal, both marks.
    EXPECT_EQ(count("invoices"), 2);
    // The screen counts the reversal, unconfirmed, with its list.
    ASSERT_TRUE(pump([&] {
        return !documents()->isLoading() && documents()->list() &&
               documents()->list()->_items().size() == 2;
    }));
    EXPECT_EQ(documents()->countField()->text(), "Documents count: 2");
    EXPECT_TRUE(documents()->unconfirmedField()->isVisible());
    // The original was saved as confirmed, so the one counted here is the reversal.
    EXPECT_EQ(documents()->unconfirmedField()->text(), "Unconfirmed: 1");
    EXPECT_EQ(invoice(rev).value("voided_full").toInt(), 1);
    // No reason was typed in this test, hence nothing after the last colon.
    EXPECT_TRUE(events().contains(QString::number(voided) + ":void:"));
    // Lets a running synchronisation and API request finish before the fixture is taken down.
    pump([] { return !Sync::_syncInProgress() && !ZelvikAPI::_isInProgress(); }, 20000);
}

TEST_F(DocumentVoidApp, AStoreRefusedByATriggerKeepsNothingAndTheReason)
{
    DocumentVoidDialog* dialog = openOnInvoice();
    ASSERT_TRUE(dialog);
    // ABORT undoes just the failing insert, so the invoice, its lines and the void event disappear
    // only if the void writes them in one transaction and rolls it back.
    dbRows("CREATE TRIGGER refuse_refs BEFORE INSERT ON invoices_void_references "
           "BEGIN SELECT RAISE(ABORT, 'x'); END");
    const QStringList eventsBefore = events();
    const QString lastNumber = Settings::text("doc_last_number");
    dialog->reasonInput()->_setInputValue("wrong table");
    tap(dialog->voidButton());
    ASSERT_TRUE(pump([&] { return dialog->currentSlide() == "db_error"; }, 20000));
    ASSERT_TRUE(pump([&] { return !blocker()->isActive(); }));
    EXPECT_EQ(dialog->errorTitleField()->text(), "Storage error");
    EXPECT_EQ(dialog->errorField()->text(),
              "The data could not be stored or read. Nothing was changed.");
    EXPECT_EQ(count("invoices"), 1);
    // These are the two lines of the original; the negated ones must be gone.
    EXPECT_EQ(count("invoices_content"), 2);
    EXPECT_EQ(events(), eventsBefore) << "not even the void event";
    EXPECT_EQ(invoice(voided).value("voided_full").toInt(), 0);
    // A failed store must not use up a document number.
    EXPECT_EQ(Settings::text("doc_last_number"), lastNumber);

    // Back keeps the typed reason.
    tap(dialog->backButton());
    settle(600);
    EXPECT_EQ(dialog->currentSlide(), "invoice_info");
    EXPECT_EQ(dialog->reasonInput()->_getInputValue(), "wrong table");
}

// The right is checked at the moment of the tap, not just when the list or the dialog is built.
TEST_F(DocumentVoidApp, WithoutTheManagerRightNothingStarts)
{
    DocumentVoidDialog* dialog = openOnInvoice();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->_dialogOpened());
    QVariantMap user = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
    // An unchanged copy, put back at the end because GlobalStore is shared state outside the
    // fixture.
    const QVariantMap manager = user;
    user.insert("manager", 0);
    GlobalStore::set(GlobalStore::LOCAL_USER_DATA, user);
    tap(dialog->voidButton());
    settle(600);
    EXPECT_FALSE(blocker()->isActive());
    EXPECT_EQ(dialog->currentSlide(), "invoice_info");
    EXPECT_EQ(count("invoices"), 1);
    // The one event is the creation from the setup.
    EXPECT_EQ(events().size(), 1);
    EXPECT_EQ(invoice(voided).value("voided_full").toInt(), 0);

    // The row's own Void, tapped after the right was lost, opens nothing.
    tap(dialog->cancelButton());
    ASSERT_TRUE(pump([&] { return !dialog->_dialogOpened(); }));
    // This button was built while the user was still a manager, so the refusal has to come from
    // the handling of the tap.
    tap(item(0)->voidButton());
    settle(600);
    EXPECT_FALSE(dialog->_dialogOpened());
    GlobalStore::set(GlobalStore::LOCAL_USER_DATA, manager);
}

} // namespace
