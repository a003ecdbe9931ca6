/*
 * Pushes local rows to a simulated back office and checks what was sent, what the back office
 * holds and which rows are marked afterwards. A run collects the rows with synced = 0 into
 * set_data requests, and the reply lists the rows it acknowledges. Only an acknowledged row gets
 * synced = 1 and the back office's id in synced_remote_id; the others stay at 0 and go again with
 * the next run. The last test feeds such a list straight to SyncAck::markings, without a request.
 */
#include "SyncFixture.h"

#include "backoffice/Sync/SyncAck.h"
#include "core/Settings.h"

namespace {

class SyncPushTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        for (const char* key : {"shifts", "cash_deposit", "delivery_orders", "payment_bankart"}) {
            Settings::_writeLocalSettings(key, "1");
        }
    }

    // Every local row of `table` is acknowledged, and the simulator holds exactly one record for
    // each, under the id the row was marked with.
    void expectOneRecordPerRow(const QString& table, const QString& set, const QString& where = "1")
    {
        // The default condition "1" is true for each row and so takes the whole table. The order
        // by id matters: local rows and records are compared by position, so both lists must run
        // in the same order.
        const QVariantList local =
            rows(QStringLiteral("SELECT id, synced, synced_remote_id FROM %1 WHERE %2 ORDER BY id")
                     .arg(table, where));
        const QList<QVariantMap> recs = records(set);
        ASSERT_EQ(recs.size(), local.size()) << set.toStdString();
        for (int i = 0; i < local.size(); ++i) {
            const QVariantMap row = local[i].toMap();
            EXPECT_EQ(row.value("synced").toInt(), 1);
            EXPECT_EQ(recs[i].value("local_id").toLongLong(), row.value("id").toLongLong());
            EXPECT_EQ(recs[i].value("remote_id").toLongLong(),
                      row.value("synced_remote_id").toLongLong());
            // Holds only for rows that were sent once. A test that sends rows again has to check
            // the count itself, as the deposits test with the failed request does.
            EXPECT_EQ(recs[i].value("received_count").toInt(), 1);
        }
    }
};

TEST_F(SyncPushTest, ShiftsAndDepositsGoWholeAndTyped)
{
    // Shifts 1 and 2 have ended. Shift 3 has a zero end time, so it is still open: it is not
    // pushed and keeps synced = 0.
    exec("INSERT INTO shifts (id, employee_title, datetime_start, datetime_end, amount_start, "
         "note_end) VALUES (1, 'Ana Novak', '2026-03-01 07:00:00', '2026-03-01 15:00:00', "
         "50, 'Brez posebnosti'), (2, 'Marko', '2026-03-02 07:00:00', '2026-03-02 15:00:00', 50.5, "
         "''), (3, 'Ana Novak', '2026-03-03 07:00:00', '0000-00-00 00:00:00', 50, '')");
    exec("INSERT INTO deposits (id, deposit_datetime, amount, note) VALUES "
         "(1, '2026-03-01 10:00:00', 100000, 'Polog'), (2, '2026-03-01 11:00:00', -20.25, '')");
    const Run r = sync({"shifts", "deposits"});
    ASSERT_EQ(r.finalType(), "syncComplete");
    EXPECT_TRUE(r.texts().contains("Syncing Shifts..."));
    EXPECT_TRUE(r.texts().contains("Syncing Cash Deposits..."));

    const QList<QVariantMap> shifts = pushed("shifts");
    ASSERT_EQ(shifts.size(), 2);
    EXPECT_EQ(shifts[0].value("local_id").toInt(), 1);
    EXPECT_EQ(shifts[1].value("local_id").toInt(), 2);
    // The second shift is used for its 50.5: a whole amount such as 50 may come back from JSON as
    // an integer, which would not show the type. Its empty note must arrive as text, not as null.
    const QVariantMap shift = shifts[1].value("row").toMap();
    EXPECT_EQ(shift.value("amount_start").typeId(), QMetaType::Double);
    EXPECT_EQ(shift.value("amount_start").toDouble(), 50.5);
    EXPECT_EQ(shift.value("note_end").typeId(), QMetaType::QString);
    EXPECT_EQ(shift.value("synced").toInt(), 0);
    EXPECT_EQ(shift.size(), 16);
    EXPECT_EQ(count("shifts", "id = 3 AND synced = 0"), 1);
    expectOneRecordPerRow("shifts", "shifts", "id < 3");

    const QVariantMap deposit = pushed("deposits")[0].value("row").toMap();
    EXPECT_EQ(deposit.value("amount").toDouble(), 100000);
    expectOneRecordPerRow("deposits", "deposits");

    // Nothing left: no request.
    const int requests = setDataRequests();
    EXPECT_EQ(sync({"deposits"}).finalType(), "syncComplete");
    EXPECT_EQ(setDataRequests(), requests);
}

TEST_F(SyncPushTest, DeliveryOrdersCarryTheirLines)
{
    // Order 2 is the earlier one, so sending by id would put the orders the other way round.
    exec("INSERT INTO delivery_orders (id, doc_number, order_datetime) VALUES "
         "(1, 2, '2026-03-02 10:00:00'), (2, 1, '2026-03-01 10:00:00')");
    // The lines are inserted in reverse, so finding "Prva" first shows that they are sorted by
    // order_num.
    exec("INSERT INTO delivery_orders_content (delivery_order_id, title, quantity, order_num) "
         "VALUES (1, 'Druga', 2, 2), (1, 'Prva', 1.5, 1)");
    const Run r = sync({"delivery_orders"});
    ASSERT_EQ(r.finalType(), "syncComplete");
    const QList<QVariantMap> sent = pushed("delivery_orders");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value("local_id").toInt(), 2); // by order_datetime
    EXPECT_EQ(sent[0].value("row").toMap().value("content").toList().size(), 0);
    const QVariantList lines = sent[1].value("row").toMap().value("content").toList();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].toMap().value("title"), "Prva");
    EXPECT_EQ(lines[0].toMap().value("quantity").toDouble(), 1.5);
    expectOneRecordPerRow("delivery_orders", "delivery_orders");
}

TEST_F(SyncPushTest, TransactionsWithTheirDetailAndTheLog)
{
    // The type decides the detail: bankart_terminal and monetaAPI rows each take theirs from a
    // table of their own, while cash_register has none and is sent without full_data. Transaction
    // 2 has a type with details but no detail row.
    exec("INSERT INTO payment_transactions (id, type, price_total) VALUES "
         "(1, 'bankart_terminal', 12.5), (2, 'bankart_terminal', 3), (3, 'monetaAPI', 4), "
         "(4, 'cash_register', 1)");
    exec("INSERT INTO payment_transactions_bankart (payment_trans_id, card_number) VALUES "
         "(1, '5*** **** **** 1234')");
    exec("INSERT INTO payment_transactions_moneta (payment_trans_id, vcn) VALUES (3, 'VCN')");
    exec("INSERT INTO payment_transactions_bankart_log (uniqueid, log_data) VALUES "
         "('u1', 'ECR->POS ...'), ('u2', 'POS->ECR ...')");
    // The back office acknowledges the transactions but not the log.
    fault("set_data", "no_ack", "transactions_log_bankart", 1);
    const Run r = sync({"transactions"});
    ASSERT_EQ(r.finalType(), "syncComplete");
    const QList<QVariantMap> sent = pushed("transactions");
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sent[0].value("row").toMap().value("full_data").toList().size(), 1);
    EXPECT_EQ(sent[1].value("row").toMap().value("full_data").toList().size(), 0);
    // A missing field would also read as a list of size 0, so its presence is checked apart.
    EXPECT_TRUE(sent[1].value("row").toMap().contains("full_data"));
    EXPECT_EQ(
        sent[2].value("row").toMap().value("full_data").toList().value(0).toMap().value("vcn"),
        "VCN");
    EXPECT_FALSE(sent[3].value("row").toMap().contains("full_data"));
    // Each list is marked by its own acknowledgement: the four transactions are done although the
    // log in the same run is not, and the run still completes.
    EXPECT_EQ(count("payment_transactions", "synced = 1"), 4);
    EXPECT_EQ(count("payment_transactions_bankart_log", "synced = 0"), 2);

    // The next run carries the log with an empty transactions list.
    const Run again = sync({"transactions"});
    ASSERT_EQ(again.finalType(), "syncComplete");
    EXPECT_EQ(pushed("transactions").size(), 4);
    EXPECT_EQ(count("payment_transactions_bankart_log", "synced = 1"), 2);
    const QVariantMap last = m_sim->requests().last().value("fields").toMap();
    // The raw text is searched because a parsed value would not tell an empty list from a missing
    // one.
    EXPECT_TRUE(last.value("data").toString().contains("\"transactions\":[]"));
}

TEST_F(SyncPushTest, AReplyWithoutListsMarksNothingAndAFailedRequestIsErrorTwo)
{
    exec("INSERT INTO deposits (id, amount) VALUES (1, 10), (2, 20)");
    fault("set_data", "no_ack", {}, 1);
    EXPECT_EQ(sync({"deposits"}).finalType(), "syncComplete");
    // A reply without lists is no error, but it confirms nothing, so both rows must stay due for
    // the next run.
    EXPECT_EQ(count("deposits", "synced = 0"), 2);

    fault("set_data", "not_json");
    const Run failed = sync({"deposits"});
    EXPECT_EQ(failed.finalType(), "syncError");
    EXPECT_EQ(failed.error(), 2);
    EXPECT_EQ(failed.texts().last(), "Something went wrong. Sync failed!");
    EXPECT_EQ(count("deposits", "synced = 0"), 2);

    clearFaults();
    EXPECT_EQ(sync({"deposits"}).finalType(), "syncComplete");
    EXPECT_EQ(count("deposits", "synced = 1"), 2);
    // Both deposits went three times and are held once each.
    const QList<QVariantMap> recs = records("deposits");
    ASSERT_EQ(recs.size(), 2);
    // Three runs sent the rows but 2 is expected, so one of those requests is not counted as
    // received.
    EXPECT_EQ(recs[0].value("received_count").toInt(), 2);
}

TEST_F(SyncPushTest, OnlyEntriesForCarriedRowsWithWholeIdsMark)
{
    const QSet<qint64> carried{1, 2, 3};
    // In a reply, id is the back office's id and remote_id is our row's. The number 1002.0 and the
    // text "2" pass as whole numbers, and the unreadable time "x" does not stop its entry. Row 3
    // was carried, but each entry naming it has a fault in one of its ids, so it gets no marking.
    const QVariantList entries = {
        QVariantMap{{"id", 1001}, {"remote_id", 1}, {"synced_datetime", "2026-03-01 10:00:00"}},
        QVariantMap{{"id", 1002.0}, {"remote_id", "2"}, {"synced_datetime", "x"}},
        QVariantMap{{"id", 1003}, {"remote_id", 9}},  // not carried by this request
        QVariantMap{{"id", 10.5}, {"remote_id", 3}},  // not a whole number
        QVariantMap{{"id", "abc"}, {"remote_id", 3}}, // not a number
        QVariantMap{{"id", 1004}, {"remote_id", "3; DROP TABLE deposits"}},
        QVariantMap{{"id", -4}, {"remote_id", 3}},
        QVariantMap{{"id", 1005}},
    };
    const QList<SyncAck::Marking> m = SyncAck::markings("deposits", entries, carried, false);
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].localId, 1);
    EXPECT_EQ(m[0].remoteId, 1001);
    EXPECT_EQ(m[1].localId, 2);
    EXPECT_EQ(m[1].remoteId, 1002);
}

} // namespace
