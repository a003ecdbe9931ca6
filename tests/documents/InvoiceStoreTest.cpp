/*
 * Runs InvoiceHandler against a test database and compares the stored rows, read back with plain
 * SQL, with the record that was handed in. An operation is started by a call and answered later by
 * an event, so a test attaches a recorder or uses runOn, starts the operation and waits for the
 * success or error event. The save and load helpers use a new handler per call, so a loaded record
 * comes from the database and not from memory. Failures are forced with triggers that abort a
 * chosen insert or update, which shows whether the whole transaction is undone.
 */
#include "DocumentsFixture.h"

#include "platform/Clock.h"

#include "support/FakeClockScope.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// Helpers shared by the invoice tests. They report a failed operation through their result instead
// of asserting, so a test can also expect the failure.
class InvoiceStoreTest : public DocumentsFixture
{
protected:
    // Saves `inv` on a fresh handler; the new id, or 0 when the save failed.
    qint64 save(const InvoiceData& inv, std::shared_ptr<InvoiceHandler>* out = nullptr)
    {
        auto h = InvoiceHandler::create();
        // The id "new" marks a record that is not stored yet. A successful save replaces it in the
        // held record, a failed one leaves it.
        h->_setData("new", inv);
        const auto done =
            runOn(h, [&] { h->_invoiceSave(); }, {"invoiceSaved", "invoiceSaveError"});
        // Handed out before the result is checked, so the caller gets the handler after a failed
        // save too.
        if (out) {
            *out = h;
        }
        // No answer at all counts as a failure like invoiceSaveError; both give 0, which is why
        // callers check for an id above 0.
        if (!done || done->type() != "invoiceSaved") {
            return 0;
        }
        return done->params().value("invoiceID").toLongLong();
    }

    // Loads an invoice into a new handler and returns that handler whatever the outcome. `final`
    // receives the type of the closing event, or an empty string when none came, so callers must
    // check _getData() before they dereference it.
    std::shared_ptr<InvoiceHandler> load(qint64 id, QString* final = nullptr)
    {
        auto h = InvoiceHandler::create();
        const auto done = runOn(h, [&] { h->_setData(id); }, {"invoiceReady", "invoiceLoadError"});
        if (final) {
            *final = done ? done->type() : QString();
        }
        return h;
    }

    // Collects one column as strings, in the order the statement returns the rows. A name in `col`
    // that the result lacks gives empty strings and no error, so an alias in the statement must
    // match it exactly.
    QStringList column(const QString& statement, const QString& col, const QVariantMap& v = {})
    {
        QStringList out;
        for (const QVariant& r : rows(statement, v)) {
            out << r.toMap().value(col).toString();
        }
        return out;
    }
};

TEST_F(InvoiceStoreTest, SaveStoresEveryPartAndLoadGivesItBack)
{
    // The clock stands at 09:30:05 while the sample's own invoice_datetime is 09:30:00. The five
    // seconds show which of the two times a stored value was taken from.
    FakeClockScope clock(QDateTime(QDate(2026, 3, 14), QTime(9, 30, 5)));
    std::shared_ptr<InvoiceHandler> h;
    const InvoiceData inv = sampleInvoice(3, true);
    auto saver = InvoiceHandler::create();
    saver->_setData("new", inv);
    // The recorder is attached before the save starts, so an event raised during the call itself
    // would be caught by the next check.
    EventRecorder rec(saver->dispatcher(), kHandlerEvents);
    saver->_invoiceSave();
    EXPECT_TRUE(rec.events().isEmpty()) << "the save answers after the call";
    ASSERT_TRUE(rec.waitFor({"invoiceSaved", "invoiceSaveError"}));
    // The create event is announced before the invoice, and the full list is compared so that a
    // repeated or extra event fails the test.
    ASSERT_EQ(rec.types(), QStringList({"eventSaved", "invoiceSaved"}));
    const qint64 id = rec.last("invoiceSaved")->params().value("invoiceID").toLongLong();
    ASSERT_GT(id, 0);
    EXPECT_EQ(saver->_getID(), id);

    // The held record now carries the new id everywhere.
    const InvoiceData& held = *saver->_getData();
    EXPECT_EQ(held.head.value("id").toLongLong(), id);
    // references is an optional. It may be dereferenced here because the sample was requested with
    // references.
    for (const QVariantList* list : {&held.content, &held.payments, &*held.references}) {
        for (const QVariant& r : *list) {
            EXPECT_EQ(r.toMap().value("invoice_id").toLongLong(), id);
        }
    }

    const QVariantMap byId{{"id", id}};
    EXPECT_EQ(column("SELECT title FROM invoices_content WHERE invoice_id = :id "
                     "ORDER BY order_num",
                     "title", byId),
              QStringList({"Kava 1", "Kava 2", "Kava 3"}));
    EXPECT_EQ(count("invoices_payments", "invoice_id = :id", byId), 2);
    EXPECT_EQ(count("invoices_void_references", "invoice_id = :id", byId), 2);
    const QVariantList events = rows("SELECT * FROM invoices_events WHERE invoice_id = :id", byId);
    ASSERT_EQ(events.size(), 1);
    const QVariantMap create = events.first().toMap();
    EXPECT_EQ(create.value("event_type"), "create");
    EXPECT_EQ(create.value("order_num").toInt(), 1);
    // Time of the fake clock, not the invoice_datetime of the head, which is checked below as
    // 09:30:00.
    EXPECT_EQ(create.value("event_datetime"), "2026-03-14 09:30:05");
    EXPECT_EQ(create.value("employee_id").toInt(), 7);
    EXPECT_EQ(create.value("employee_code"), "E7");
    EXPECT_EQ(create.value("employee_title"), "Ana Novak");
    EXPECT_EQ(create.value("note"), "");
    EXPECT_EQ(create.value("synced").toInt(), 0);

    QString final;
    // A second handler reads the rows back, so nothing the saver still holds can make the checks
    // below pass.
    auto loaded = load(id, &final);
    ASSERT_EQ(final, "invoiceReady");
    ASSERT_TRUE(loaded->_getData());
    const InvoiceData& got = *loaded->_getData();
    EXPECT_EQ(loaded->_getID(), id);
    EXPECT_EQ(got.head.value("company_title"), "Zelvik d.o.o.");
    EXPECT_EQ(got.head.value("doc_number").toInt(), 15);
    EXPECT_EQ(got.head.value("invoice_datetime"), "2026-03-14 09:30:00");
    EXPECT_EQ(got.head.value("furs_zoi"), "a7e5f55e1dbb48b799268e1a6d8618a3");
    ASSERT_EQ(got.content.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QVariantMap l = got.content.at(i).toMap();
        EXPECT_EQ(l.value("order_num").toInt(), i + 1);
        // Line totals grow with the line number: 1.22, 2.44 and 3.66. Lines returned in a wrong
        // order would therefore fail here as well.
        EXPECT_DOUBLE_EQ(l.value("total_price").toDouble(), 1.22 * (i + 1));
        EXPECT_DOUBLE_EQ(l.value("vat").toDouble(), 0.22);
    }
    ASSERT_EQ(got.payments.size(), 2);
    EXPECT_EQ(got.payments.at(1).toMap().value("payment_type_doc_connect_value"), "REF-1");
    EXPECT_DOUBLE_EQ(got.payments.at(1).toMap().value("amount_total").toDouble(),
                     inv.total() - 1.0);
    ASSERT_TRUE(got.references);
    ASSERT_EQ(got.references->size(), 2);
    EXPECT_EQ(got.references->at(0).toMap().value("doc_number").toInt(), 9);
    EXPECT_EQ(got.references->at(1).toMap().value("doc_datetime"), "2026-03-02 08:00:00");
    // The test stores no payment transactions, so the payment with REF-1 finds no match and the
    // list stays empty.
    EXPECT_TRUE(got.transactions.isEmpty());
    // The one stored event is of type "create", and copies are counted from "print_copy" events.
    EXPECT_EQ(loaded->copyCount(), 0);
}

TEST_F(InvoiceStoreTest, EmptyListsAndAMissingReferencesMember)
{
    InvoiceData inv = sampleInvoice(0, false);
    // The sample brings payments even when it has no lines, so they are removed by hand.
    inv.payments.clear();
    const qint64 id = save(inv);
    ASSERT_GT(id, 0);
    const QVariantMap byId{{"id", id}};
    EXPECT_EQ(count("invoices", "id = :id", byId), 1);
    // Counted without an invoice filter, so a stray row stored under some other id would show up
    // too.
    EXPECT_EQ(count("invoices_content"), 0);
    EXPECT_EQ(count("invoices_payments"), 0);
    EXPECT_EQ(count("invoices_void_references"), 0);
    EXPECT_EQ(count("invoices_events", "invoice_id = :id", byId), 1);

    // A loaded invoice always has the references member.
    auto h = load(id);
    ASSERT_TRUE(h->_getData());
    ASSERT_TRUE(h->_getData()->references.has_value());
    // The record was saved without the member and comes back with an empty list, so after a load
    // the two cases can no longer be told apart.
    EXPECT_TRUE(h->_getData()->references->isEmpty());
}

TEST_F(InvoiceStoreTest, AFailurePartWayLeavesNothingOfTheInvoice)
{
    // An earlier, complete invoice gives the counts below a known base and must survive the
    // failure untouched.
    const qint64 before = save(sampleInvoice(2, false));
    ASSERT_GT(before, 0);
    // RAISE(ABORT) undoes just the refused insert and leaves the transaction open, with its
    // earlier writes still in it. Those rows disappear only if the handler itself rolls back when
    // a step fails.
    ASSERT_TRUE(sql("CREATE TRIGGER refuse_payments BEFORE INSERT ON invoices_payments "
                    "BEGIN SELECT RAISE(ABORT, 'x'); END"));

    auto h = InvoiceHandler::create();
    // The handler gets a held id first, so the test can tell an id that was kept from one the
    // failed save changed or cleared.
    h->_setID(before);
    h->_setData("new", sampleInvoice(3, true));
    EventRecorder rec(h->dispatcher(), kHandlerEvents);
    h->_invoiceSave();
    ASSERT_TRUE(rec.waitFor({"invoiceSaved", "invoiceSaveError"}));
    // No eventSaved either: nothing may be announced as stored when the transaction is undone.
    EXPECT_EQ(rec.types(), QStringList({"invoiceSaveError"}));
    EXPECT_TRUE(rec.last("invoiceSaveError")->params().isEmpty());

    // Only the earlier invoice is there, with its own rows.
    EXPECT_EQ(count("invoices"), 1);
    // Two lines belong to the earlier invoice. If the three lines of the failed save had stayed,
    // this would be 5.
    EXPECT_EQ(count("invoices_content"), 2);
    EXPECT_EQ(count("invoices_payments"), 2);
    EXPECT_EQ(count("invoices_void_references"), 0);
    EXPECT_EQ(count("invoices_events"), 1);
    // The held record is still the unsaved one and the held id is unchanged.
    EXPECT_EQ(h->_getData()->head.value("id"), "new");
    EXPECT_EQ(h->_getID(), before);

    // The connection is left without an open transaction: the next save goes through.
    ASSERT_TRUE(sql("DROP TRIGGER refuse_payments"));
    // The recorder still holds the error of the first attempt; without clearing it, waitFor could
    // be satisfied by that old event and the list below would be too long.
    rec.clear();
    // The record is not set again: the failed save kept it, still marked "new", so the same
    // handler can simply repeat the save.
    h->_invoiceSave();
    ASSERT_TRUE(rec.waitFor({"invoiceSaved", "invoiceSaveError"}));
    EXPECT_EQ(rec.types(), QStringList({"eventSaved", "invoiceSaved"}));
    EXPECT_EQ(count("invoices"), 2);
    // Two payments of the earlier invoice plus two of the repeated one. A leftover from the failed
    // attempt would raise the sum.
    EXPECT_EQ(count("invoices_payments"), 4);
}

TEST_F(InvoiceStoreTest, AFailureOfTheLastStepRollsBackToo)
{
    // Here the refused row is the create event, so head, lines, payments and references are all
    // acceptable to the database and still must not remain.
    ASSERT_TRUE(sql("CREATE TRIGGER refuse_events BEFORE INSERT ON invoices_events "
                    "BEGIN SELECT RAISE(ABORT, 'x'); END"));
    EXPECT_EQ(save(sampleInvoice(3, true)), 0);
    for (const char* table : {"invoices", "invoices_content", "invoices_payments",
                              "invoices_void_references", "invoices_events"}) {
        // Zero is the right count because the test starts with empty tables and saved nothing
        // before this.
        EXPECT_EQ(count(table), 0) << table;
    }
}

TEST_F(InvoiceStoreTest, TheOpenOrderItSettlesIsClosedWithTheInvoiceOrNotAtAll)
{
    // Two open orders: 5 is the one to be settled, and 6 is there to show that no other order is
    // closed along with it.
    ASSERT_TRUE(sql("INSERT INTO orders (id, doc_number, active, datetime_start) VALUES "
                    "(5, 1, 1, '2026-03-14 08:00:00'), (6, 2, 1, '2026-03-14 08:10:00')"));
    InvoiceData inv = sampleInvoice(2, false);
    inv.settlesOrder = 5;
    // First direction: the invoice itself cannot be stored, so the order has to stay open.
    ASSERT_TRUE(sql("CREATE TRIGGER refuse_payments BEFORE INSERT ON invoices_payments "
                    "BEGIN SELECT RAISE(ABORT, 'x'); END"));
    EXPECT_EQ(save(inv), 0);
    EXPECT_EQ(count("orders", "active = 1"), 2);

    ASSERT_TRUE(sql("DROP TRIGGER refuse_payments"));
    // Opposite direction: the invoice rows are accepted but closing the order is refused, so the
    // invoice has to go as well.
    ASSERT_TRUE(sql("CREATE TRIGGER refuse_close BEFORE UPDATE ON orders "
                    "BEGIN SELECT RAISE(ABORT, 'x'); END"));
    EXPECT_EQ(save(inv), 0);
    EXPECT_EQ(count("invoices"), 0) << "an order that cannot be closed stores no invoice";

    ASSERT_TRUE(sql("DROP TRIGGER refuse_close"));
    // The same `inv` serves all three attempts. The helper takes it as const, so it still
    // describes an unsaved invoice here.
    ASSERT_GT(save(inv), 0);
    const QVariantList orders = rows("SELECT * FROM orders ORDER BY id");
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0].toMap().value("active").toInt(), 0);
    // The order ends at the time written in the invoice head, so the two documents agree whatever
    // the clock says.
    EXPECT_EQ(orders[0].toMap().value("datetime_end"), inv.head.value("invoice_datetime"));
    EXPECT_EQ(orders[1].toMap().value("active").toInt(), 1);
}

TEST_F(InvoiceStoreTest, FullVoidStoresEverythingOnceAndAFailureStoresNone)
{
    const qint64 voided = save(sampleInvoice(2, false));
    ASSERT_GT(voided, 0);
    // Read once and used for the three voids below. After the successful one this copy still says
    // voided_full 0, which makes it the stale row of the last check.
    QVariantMap voidedHead =
        rows("SELECT * FROM invoices WHERE id = :id", {{"id", voided}}).first().toMap();

    // Voids the invoice with a new handler and returns the id of the reversal, or 0. `types` tells
    // an error answer from no answer, which leaves it empty.
    auto voidOnce = [&](QStringList* types) {
        auto h = InvoiceHandler::create();
        // The reversal is requested with references while the voided invoice was saved without, so
        // each reference row counted later belongs to the reversal.
        h->_setData("new", sampleInvoice(2, true));
        const auto done = runOn(h, [&] { h->_invoiceVoidFull(voidedHead, "wrong table"); },
                                {"invoiceVoided", "invoiceVoidError"});
        *types = done ? QStringList{done->type()} : QStringList{};
        return done && done->type() == "invoiceVoided"
                   ? done->params().value("invoiceID").toLongLong()
                   : 0;
    };

    // A trigger refusing the reversal's lines: not even the void event or the mark stays.
    ASSERT_TRUE(sql("CREATE TRIGGER refuse_lines BEFORE INSERT ON invoices_content "
                    "BEGIN SELECT RAISE(ABORT, 'x'); END"));
    QStringList types;
    EXPECT_EQ(voidOnce(&types), 0);
    EXPECT_EQ(types, QStringList({"invoiceVoidError"}));
    EXPECT_EQ(count("invoices"), 1);
    // The one event is the create event of the first save. A void event that survived the rollback
    // would make it 2.
    EXPECT_EQ(count("invoices_events"), 1);
    EXPECT_EQ(column("SELECT voided_full FROM invoices", "voided_full"), QStringList({"0"}));
    ASSERT_TRUE(sql("DROP TRIGGER refuse_lines"));

    const qint64 reversal = voidOnce(&types);
    ASSERT_GT(reversal, 0);
    // Both rows end up marked: the voided invoice and also the reversal that was stored against
    // it.
    EXPECT_EQ(column("SELECT voided_full FROM invoices ORDER BY id", "voided_full"),
              QStringList({"1", "1"}));
    // Event numbers run per invoice, so the void is number 2 of the voided invoice and the
    // reversal starts again at 1. With ids 1 and 2 the rows read "1:create:1:", "1:void:2:wrong
    // table" and "2:create:1:". Sorting by id also shows that the void event is written before the
    // reversal's create event.
    EXPECT_EQ(column("SELECT invoice_id || ':' || event_type || ':' || order_num || ':' || note "
                     "AS e FROM invoices_events ORDER BY id",
                     "e"),
              QStringList({QString::number(voided) + ":create:1:",
                           QString::number(voided) + ":void:2:wrong table",
                           QString::number(reversal) + ":create:1:"}));
    EXPECT_EQ(count("invoices_void_references"), sampleInvoice(2, true).references->size());

    // A second void from the same stale row is refused and adds nothing.
    EXPECT_EQ(voidOnce(&types), 0);
    // The passed row claims the invoice is not voided, so the refusal has to rest on what the
    // database says at that moment.
    EXPECT_EQ(types, QStringList({"invoiceVoidError"}));
    EXPECT_EQ(count("invoices"), 2);
    EXPECT_EQ(count("invoices_events"), 3);
}

TEST_F(InvoiceStoreTest, LoadingAnIdWithoutAHeadFails)
{
    // An unknown number, a text that is no number and a negative number. None of them may leave
    // the caller without an answer.
    for (const QVariant& id : {QVariant(999), QVariant("abc"), QVariant(-3)}) {
        auto h2 = InvoiceHandler::create();
        const auto done =
            runOn(h2, [&] { h2->_setData(id); }, {"invoiceReady", "invoiceLoadError"});
        // Must be a fatal check, because the lines below dereference the optional.
        ASSERT_TRUE(done) << id.toString().toStdString();
        EXPECT_EQ(done->type(), "invoiceLoadError");
        EXPECT_TRUE(done->params().isEmpty());
        EXPECT_FALSE(h2->_getData());
    }
}

TEST_F(InvoiceStoreTest, EventsAreNumberedAfterTheHighestAndCarryTheIssuingEmployee)
{
    const qint64 id = save(sampleInvoice(1, false));
    ASSERT_GT(id, 0);
    // Numbers 1 (create), 2 and 5 are there; the next is 6.
    ASSERT_TRUE(sql("INSERT INTO invoices_events (invoice_id, event_type, order_num) "
                    "VALUES (:id, 'print', 2), (:id, 'print', 5)",
                    {{"id", id}}));
    // _eventSave takes no invoice id; it writes for the invoice the handler holds, so the load has
    // to come first.
    auto h = load(id);
    const auto done = runOn(h, [&] { h->_eventSave("print_copy", "za stranko"); },
                            {"eventSaved", "eventSaveError"});
    ASSERT_TRUE(done);
    EXPECT_EQ(done->type(), "eventSaved");
    const QVariantList last = rows("SELECT * FROM invoices_events WHERE invoice_id = :id "
                                   "ORDER BY order_num DESC LIMIT 1",
                                   {{"id", id}});
    ASSERT_EQ(last.size(), 1);
    const QVariantMap ev = last.first().toMap();
    // The highest number plus one: 1, 2 and 5 give 6. Counting the rows would give 4 and filling
    // the gap would give 3.
    EXPECT_EQ(ev.value("order_num").toInt(), 6);
    EXPECT_EQ(ev.value("event_type"), "print_copy");
    EXPECT_EQ(ev.value("note"), "za stranko");
    // Whoever is logged in now, the event names the employee of the head.
    EXPECT_EQ(ev.value("employee_id").toInt(), 7);
    EXPECT_EQ(ev.value("employee_title"), "Ana Novak");

    // Copies are counted from the "print_copy" events.
    for (int i = 0; i < 2; ++i) {
        runOn(h, [&] { h->_eventSave("print_copy"); }, {"eventSaved", "eventSaveError"});
    }
    // One copy from the first call and two from the loop. The two "print" events inserted above
    // are not copies, and a new load is used so that the count comes from the stored events.
    EXPECT_EQ(load(id)->copyCount(), 3);
}

TEST_F(InvoiceStoreTest, LoadFindsEachPaymentsTransaction)
{
    InvoiceData inv = sampleInvoice(1, false);
    // Each payment stands for one way of matching a transaction by its reference: a reference
    // shared by two payments, one with a status 2 row alone, one found under two transaction
    // types, one lacking a detail row and one of the other payment system.
    inv.payments = QVariantList{payment(1, 2, 1, "R1"),       payment(2, 2, 1, "R1"),
                                payment(3, 2, 1, "VOIDONLY"), payment(4, 2, 1, "OTHER"),
                                payment(5, 2, 1, "NODETAIL"), payment(6, 3, 1, "M1"),
                                payment(7, 1, 1, "")};
    const qint64 id = save(inv);
    ASSERT_GT(id, 0);
    // R1 has a row with status 1 and a row with status 2, and the status 1 row is the one expected
    // below. OTHER belongs to a cash row and a terminal row.
    ASSERT_TRUE(sql("INSERT INTO payment_transactions (id, type, reference_id, status) VALUES "
                    "(1, 'bankart_terminal', 'R1', 1), (2, 'bankart_terminal', 'R1', 2), "
                    "(3, 'bankart_terminal', 'VOIDONLY', 2), (4, 'cash', 'OTHER', 1), "
                    "(5, 'bankart_terminal', 'OTHER', 1), (6, 'bankart_terminal', 'NODETAIL', 1), "
                    "(7, 'monetaAPI', 'M1', 1)"));
    // Row 6, NODETAIL, gets no detail row here, so its payment has nothing to show although the
    // transaction itself exists.
    ASSERT_TRUE(sql("INSERT INTO payment_transactions_bankart (payment_trans_id, reference_id, "
                    "trans_number, company_name) VALUES (1, 'R1', '000123', 'VISA'), "
                    "(2, 'R1', '000124', 'VISA'), (5, 'OTHER', '000125', 'MC')"));
    ASSERT_TRUE(sql("INSERT INTO payment_transactions_moneta (payment_trans_id, reference_id, "
                    "mp_code) VALUES (7, 'M1', 'MP77')"));

    auto h = load(id);
    ASSERT_TRUE(h->_getData());
    const QVariantList& t = h->_getData()->transactions;
    // Seven payments give three entries: both payments with R1 and the one with M1. VOIDONLY,
    // OTHER and NODETAIL give none.
    ASSERT_EQ(t.size(), 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(t.at(i).toMap().value("payment_system"), "bankart_terminal");
        // Both payments with R1 get transaction 1. Number 000124 would mean that the status 2 row
        // had been picked.
        EXPECT_EQ(t.at(i).toMap().value("trans_number"), "000123");
    }
    EXPECT_EQ(t.at(2).toMap().value("payment_system"), "monetaAPI");
    EXPECT_EQ(t.at(2).toMap().value("mp_code"), "MP77");
}

TEST_F(InvoiceStoreTest, HeadUpdateChangesOnlyTheGivenColumnsAndNeverInserts)
{
    const qint64 id = save(sampleInvoice(1, false));
    ASSERT_GT(id, 0);
    const QVariantMap before =
        rows("SELECT * FROM invoices WHERE id = :id", {{"id", id}}).first().toMap();
    auto h = InvoiceHandler::create();
    auto done = runOn(h,
                      [&] {
                          h->_invoiceUpdateHead({{"id", id}, {"voided_full", 1}});
                      },
                      {"invoiceUpdated", "invoiceUpdateError"});
    ASSERT_TRUE(done);
    EXPECT_EQ(done->type(), "invoiceUpdated");
    QVariantMap after = rows("SELECT * FROM invoices WHERE id = :id", {{"id", id}}).first().toMap();
    EXPECT_EQ(after.value("voided_full").toInt(), 1);
    // The one column meant to change is set back to its old value, so comparing the whole rows
    // proves that no other column moved.
    after.insert("voided_full", before.value("voided_full"));
    EXPECT_EQ(after, before);

    // An UPDATE that matches no row is not an SQL error, so the handler has to notice the missing
    // id itself. Tried with an unknown id, the marker for unsaved records and a null value.
    for (const QVariant& missing : {QVariant(id + 100), QVariant("new"), QVariant()}) {
        done = runOn(h,
                     [&] {
                         h->_invoiceUpdateHead({{"id", missing}, {"voided_full", 1}});
                     },
                     {"invoiceUpdated", "invoiceUpdateError"});
        ASSERT_TRUE(done);
        EXPECT_EQ(done->type(), "invoiceUpdateError");
    }
    EXPECT_EQ(count("invoices"), 1);
}

TEST_F(InvoiceStoreTest, NewRecordKeepsTheLoadedIdUntilSaved)
{
    const qint64 first = save(sampleInvoice(1, false));
    auto h = load(first);
    // Giving the handler an unsaved record replaces the data but not the id. The id changes when
    // the save succeeds.
    h->_setData("new", sampleInvoice(2, false));
    EXPECT_EQ(h->_getID(), first);
    EXPECT_EQ(h->copyCount(), 0);
    const auto done = runOn(h, [&] { h->_invoiceSave(); }, {"invoiceSaved", "invoiceSaveError"});
    ASSERT_TRUE(done);
    EXPECT_GT(h->_getID(), first);
    EXPECT_EQ(done->params().value("invoiceID").toLongLong(), h->_getID());

    // Without a record the save does nothing at all.
    h->_setData("new");
    EXPECT_FALSE(h->_getData());
    EventRecorder rec(h->dispatcher(), kHandlerEvents);
    h->_invoiceSave();
    // Silence can be checked only after posted work has run; without this the list would be empty
    // simply because it is too early.
    testloop::runUntilIdle();
    EXPECT_TRUE(rec.events().isEmpty());
}

TEST_F(InvoiceStoreTest, ASecondOperationWhileOneRunsIsRefused)
{
    const qint64 id = save(sampleInvoice(1, false));
    auto h = InvoiceHandler::create();
    h->_setData("new", sampleInvoice(3, true));
    EventRecorder rec(h->dispatcher(), kHandlerEvents);
    h->_invoiceSave();
    // Called while the save is still under way. It must be turned down and not queued, or the mark
    // would appear on the other invoice later.
    h->_invoiceUpdateHead({{"id", id}, {"voided_full", 1}});
    ASSERT_TRUE(testloop::runUntil([&] { return rec.count("invoiceSaved") == 1; }));
    // The wait above ends with the save's answer, so a refusal still in the queue has to be
    // delivered before it is counted.
    testloop::runUntilIdle();
    // The refusal is posted after the call, so it may come before or after the save's answer.
    EXPECT_EQ(rec.count("invoiceUpdateError"), 1);
    QStringList saveEvents = rec.types();
    // The refusal may sit at any position, so it is taken out and the order of the save's own
    // events is compared without it.
    saveEvents.removeAll("invoiceUpdateError");
    EXPECT_EQ(saveEvents, QStringList({"eventSaved", "invoiceSaved"}));
    EXPECT_EQ(count("invoices", "voided_full = 1"), 0);
}

TEST_F(InvoiceStoreTest, HandlersSavingAtOnceKeepTheirRowsApart)
{
    // Each handler has its own connection; the saves interleave statement by statement.
    QList<std::shared_ptr<InvoiceHandler>> handlers;
    QList<std::shared_ptr<EventRecorder>> recorders;
    for (int i = 1; i <= 4; ++i) {
        auto h = InvoiceHandler::create();
        InvoiceData inv = sampleInvoice(i, true);
        // Handler i gets document number 100 + i and i lines, so each stored row can be traced to
        // the handler that wrote it.
        inv.head["doc_number"] = 100 + i;
        h->_setData("new", inv);
        recorders << std::make_shared<EventRecorder>(h->dispatcher(), kHandlerEvents);
        handlers << h;
    }
    // A separate loop starts the saves one after another without running the event loop in
    // between, so they are all under way together.
    for (const auto& h : handlers) {
        h->_invoiceSave();
    }
    ASSERT_TRUE(testloop::runUntil(
        [&] {
            for (const auto& r : recorders) {
                // An error ends the wait too, so a failed save is reported by the check below
                // instead of running into the timeout.
                if (!r->last("invoiceSaved") && !r->last("invoiceSaveError")) {
                    return false;
                }
            }
            return true;
        },
        15000));
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(recorders[i]->last("invoiceSaved")) << i;
        const qint64 id = handlers[i]->_getID();
        const QVariantMap byId{{"id", id}};
        EXPECT_EQ(rows("SELECT doc_number FROM invoices WHERE id = :id", byId)
                      .value(0)
                      .toMap()
                      .value("doc_number")
                      .toInt(),
                  101 + i);
        // The index starts at 0 while the samples were built from 1: handler 0 has document number
        // 101 and one line.
        EXPECT_EQ(count("invoices_content", "invoice_id = :id", byId), i + 1);
        EXPECT_EQ(count("invoices_payments", "invoice_id = :id", byId), 2);
        EXPECT_EQ(count("invoices_events", "invoice_id = :id", byId), 1);
    }
    EXPECT_EQ(count("invoices"), 4);
}

TEST_F(InvoiceStoreTest, ApostrophesAndBackslashesComeBackByteForByte)
{
    // A value pasted unescaped into a statement would end at its apostrophe. SQLite treats a
    // backslash as a plain character, so doubling it as an escape would bring it back changed.
    const QStringList texts = {QStringLiteral("Gostilna pri Jožetu's \\ d.o.o."),
                               QStringLiteral("'\\'"), QStringLiteral("\\\\n \"x\" ''"),
                               QStringLiteral("'; DROP TABLE invoices; --")};
    InvoiceData inv = sampleInvoice(0, false);
    inv.head["partner_title"] = texts[0];
    inv.head["note"] = texts[1];
    for (int i = 0; i < texts.size(); ++i) {
        // Line numbers follow the list, so after the load line i can be compared with text i.
        inv.content << line(i + 1, texts[i], 1, 1, 0.22, 1.22);
    }
    const qint64 id = save(inv);
    ASSERT_GT(id, 0);

    auto h = load(id);
    ASSERT_TRUE(h->_getData());
    const InvoiceData& got = *h->_getData();
    EXPECT_EQ(got.head.value("partner_title").toString().toUtf8(), texts[0].toUtf8());
    EXPECT_EQ(got.head.value("note").toString().toUtf8(), texts[1].toUtf8());
    ASSERT_EQ(got.content.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(got.content.at(i).toMap().value("title").toString().toUtf8(), texts[i].toUtf8())
            << i;
    }
    // The table still exists with its single row, so the last text was stored as text and not run
    // as a statement.
    EXPECT_EQ(count("invoices"), 1);
}

TEST_F(InvoiceStoreTest, AnotherConnectionWritingDuringASaveIsNotHeldUp)
{
    // Every connection runs on this one thread with a busy timeout of seconds: a save that
    // held its lock across turns would stall this upsert for the whole timeout and fail it.
    auto other = SQLite::create();
    // Attached to the other connection's dispatcher, so its answers are counted apart from those
    // of the save.
    EventRecorder theirs(other->dispatcher(), {"sqlComplete", "sqlError"});
    auto h = InvoiceHandler::create();
    // Twenty lines stretch the save over many statements and give the other connection time to
    // write in between.
    h->_setData("new", sampleInvoice(20, true));
    EventRecorder mine(h->dispatcher(), kHandlerEvents);
    QElapsedTimer timer;
    timer.start();
    h->_invoiceSave();
    other->_sqlAutoInsert("articles", {QVariantMap{{"id", "new"}, {"code", "S1"}}});
    // The second write is posted so that it starts in a later turn of the loop than the first. The
    // lambda holds its own pointer to the connection, which keeps it alive until then.
    Clock::post([other] {
        other->_sqlAutoInsert("articles", {QVariantMap{{"id", "new"}, {"code", "S2"}}});
    });
    ASSERT_TRUE(testloop::runUntil(
        [&] {
            return (mine.last("invoiceSaved") || mine.last("invoiceSaveError")) &&
                   theirs.events().size() == 2;
        },
        15000));
    // Milliseconds, well below the busy timeout, so a write that waited for the lock and then
    // succeeded would still fail the test.
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_TRUE(mine.last("invoiceSaved"));
    EXPECT_EQ(theirs.types(), QStringList({"sqlComplete", "sqlComplete"}));
    EXPECT_EQ(count("articles", "code IN ('S1', 'S2')"), 2);
    const QVariantMap byId{{"id", h->_getID()}};
    EXPECT_EQ(count("invoices_content", "invoice_id = :id", byId), 20);
    EXPECT_EQ(count("invoices_events", "invoice_id = :id", byId), 1);
}

} // namespace
