/*
 * Pins the layout of data.db against a list written out by hand, so that a change to a table's
 * name, position, columns, types or defaults shows up as a failure. The fixture lets SQLite build
 * the tables in a fresh directory through its repair, then opens the file with a plain sqlite3
 * handle, and the tests question the file through that handle. Expected text and reported columns
 * are brought to the same line format before they are compared. The last test needs no database:
 * it checks how DatabaseSchema takes a CREATE statement apart and looks up a table.
 */
#include "core/DatabaseSchema.h"
#include "core/SQLite.h"

#include "platform/AppPaths.h"
#include "support/EventLoop.h"
#include "support/TempDataDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The file format of data.db, table by table: "column|declared type|default" as
// PRAGMA table_info reports them ("-" for the key, which has no default).
const QList<std::pair<QString, QString>> kExpected = {
    {"employees", R"(
id|INTEGER|-
code|CHAR(50)|''
name|CHAR(100)|''
surname|CHAR(100)|''
manager|TINYINT(1)|0
pin_num|CHAR(20)|''
card_num|CHAR(20)|''
vat_num|CHAR(15)|''
pos_code|CHAR(20)|''
em_foreign|TINYINT(1)|0
reports|TINYINT(1)|0
reports_summary|TINYINT(1)|0
reports_vats|TINYINT(1)|0
reports_employees|TINYINT(1)|0
reports_articles|TINYINT(1)|0
reports_services|TINYINT(1)|0
reports_self_traffic_only|TINYINT(1)|0
image_file_remote|CHAR(255)|''
image_file_local|CHAR(255)|''
)"},
    {"payment_types", R"(
id|INTEGER|-
title|CHAR(255)|''
doc_connect|TINYINT(1)|0
doc_connect_title|CHAR(255)|''
payment_system|CHAR(20)|''
default_value_enabled|TINYINT(1)|0
default_value|DECIMAL(18,6)|0.000000
order_num|TINYINT(2)|0
)"},
    {"schedule", R"(
id|INTEGER|-
enabled|TINYINT(1)|0
day|TINYINT(1)|0
time_start|CHAR(8)|''
time_end|CHAR(8)|''
order_num|TINYINT(1)|0
)"},
    {"partners", R"(
id|INTEGER|-
code|CHAR(50)|''
title|CHAR(255)|''
title2|CHAR(255)|''
name|CHAR(100)|''
surname|CHAR(100)|''
address|CHAR(200)|''
address2|CHAR(200)|''
zip|CHAR(10)|''
city|CHAR(100)|''
country|CHAR(100)|''
country_id|INTEGER|200
state|CHAR(100)|''
tel1|CHAR(20)|''
tel2|CHAR(20)|''
fax|CHAR(20)|''
email|CHAR(255)|''
is_vat|TINYINT(1)|0
vat_num|CHAR(15)|''
lang|CHAR(2)|'si'
gender|CHAR(6)|''
birthdate|CHAR(10)|'0000-00-00'
due_date|SMALLINT(6)|8
discount|DECIMAL(18,6)|0.000000
super_discount|DECIMAL(18,6)|0.000000
currency|SMALLINT(3)|978
balance_amount|DECIMAL(18,6)|0.000000
points|INTEGER|0
vip|TINYINT(1)|0
vip_code|CHAR(50)|''
notes|CHAR(255)|''
datetime|CHAR(20)|'0000-00-00 00:00:00'
datetime2|CHAR(20)|'0000-00-00 00:00:00'
business_unit_id|INTEGER|0
business_unit_title|CHAR(255)|''
employee_id|INTEGER|0
employee_code|CHAR(50)|''
employee_title|CHAR(255)|''
synced_remote_id|INTEGER|0
synced|TINYINT(1)|0
synced_datetime|CHAR(20)|'0000-00-00 00:00:00'
sync_key|CHAR(32)|''
sync_last_change|CHAR(20)|'0000-00-00 00:00:00'
)"},
    {"articles", R"(
id|INTEGER|-
code|CHAR(100)|''
bar_code|CHAR(100)|''
type|TINYINT(1)|0
title|CHAR(255)|''
price|DECIMAL(18,6)|0.000000
vat_id|INTEGER|0
vat_percents|DECIMAL(18,6)|0.000000
vat_calc|DECIMAL(18,6)|0.000000
vat_nontaxable_id|TINYINT(1)|0
unit_id|INTEGER|0
unit_mark|CHAR(20)|''
unit_title|CHAR(100)|''
color|CHAR(6)|''
image_file_remote|CHAR(255)|''
image_file_local|CHAR(255)|''
)"},
    {"categories", R"(
id|INTEGER|-
title|CHAR(255)|''
color|CHAR(6)|''
order_num|SMALLINT(3)|0
)"},
    {"categories_links", R"(
id|INTEGER|-
cat_id|INTEGER|0
art_id|INTEGER|0
order_num|INTEGER|0
)"},
    {"shifts", R"(
id|INTEGER|-
pos_id|INTEGER|0
pos_title|CHAR(255)|''
pos_prefix|CHAR(20)|''
employee_id|INTEGER|0
employee_code|CHAR(50)|''
employee_title|CHAR(255)|''
datetime_start|CHAR(20)|'0000-00-00 00:00:00'
datetime_end|CHAR(20)|'0000-00-00 00:00:00'
amount_start|DECIMAL(18,6)|0.000000
amount_end|DECIMAL(18,6)|0.000000
note_start|CHAR(255)|''
note_end|CHAR(255)|''
synced_remote_id|INTEGER|0
synced|TINYINT(1)|0
synced_datetime|CHAR(20)|'0000-00-00 00:00:00'
)"},
    {"deposits", R"(
id|INTEGER|-
pos_id|INTEGER|0
pos_title|CHAR(255)|''
pos_prefix|CHAR(20)|''
employee_id|INTEGER|0
employee_code|CHAR(50)|''
employee_title|CHAR(255)|''
deposit_datetime|CHAR(20)|'0000-00-00 00:00:00'
amount|DECIMAL(18,6)|0.000000
note|CHAR(255)|''
synced_remote_id|INTEGER|0
synced|TINYINT(1)|0
synced_datetime|CHAR(20)|'0000-00-00 00:00:00'
)"},
    {"invoices", R"(
id|INTEGER|-
sub_id|INTEGER|0
doc_format|TINYINT(1)|1
doc_number|INTEGER|0
doc_prefix|CHAR(20)|''
company_title|CHAR(100)|''
company_address|CHAR(100)|''
company_zip|CHAR(10)|''
company_city|CHAR(100)|''
company_country|CHAR(100)|''
company_state|CHAR(100)|''
company_is_vat|TINYINT(1)|0
company_vat_num|CHAR(15)|''
partner_id|INTEGER|0
partner_code|CHAR(50)|''
partner_title|CHAR(255)|''
partner_title2|CHAR(255)|''
partner_address|CHAR(200)|''
partner_address2|CHAR(200)|''
partner_zip|CHAR(10)|''
partner_city|CHAR(100)|''
partner_country|CHAR(100)|''
partner_country_id|INTEGER|0
partner_state|CHAR(100)|''
partner_is_vat|TINYINT(1)|0
partner_vat_num|CHAR(15)|''
partner_tel|CHAR(100)|''
partner_email|CHAR(100)|''
pos_id|INTEGER|0
pos_title|CHAR(255)|''
pos_prefix|CHAR(20)|''
business_premise_id|INTEGER|0
business_premise_prefix|CHAR(20)|''
business_premise_title|CHAR(255)|''
position_id|INTEGER|0
position_title|CHAR(255)|''
position_note|CHAR(255)|''
invoice_datetime|CHAR(20)|'0000-00-00 00:00:00'
master_discount|DECIMAL(18,6)|0.000000
text_intro|TEXT|''
text_outro|TEXT|''
currency|SMALLINT(3)|0
voided_full|TINYINT(1)|0
payment_type|INTEGER|0
payment_type_title|CHAR(255)|''
payment_type_doc_connect_value|CHAR(255)|''
lang|CHAR(2)|''
note|CHAR(255)|''
amount_receive|DECIMAL(18,6)|0.000000
amount_return|DECIMAL(18,6)|0.000000
employee_id|INTEGER|0
employee_code|CHAR(50)|''
employee_title|CHAR(255)|''
employee_pos_code|CHAR(20)|''
employee_vat_num|CHAR(15)|''
employee_foreign|TINYINT(1)|0
business_unit_id|INTEGER|0
business_unit_title|CHAR(255)|''
ref_doc_mod_name|CHAR(100)|''
ref_doc_entry_id|INTEGER|0
ref_doc_title|CHAR(100)|''
furs|TINYINT(1)|0
furs_zoi|CHAR(36)|''
furs_eor|CHAR(36)|''
furs_delay|TINYINT(1)|0
furs_confirmed|TINYINT(1)|0
furs_qr_value|CHAR(60)|''
synced_remote_id|INTEGER|0
synced|TINYINT(1)|0
synced_datetime|CHAR(20)|'0000-00-00 00:00:00'
)"},
    {"invoices_content", R"(
id|INTEGER|-
invoice_id|INTEGER|0
art_id|INTEGER|0
code|CHAR(50)|''
title|CHAR(255)|''
short_desc|CHAR(255)|''
unit_mark|CHAR(10)|''
unit_title|CHAR(255)|''
unit_id|INTEGER|0
quantity|DECIMAL(18,6)|0.000000
price|DECIMAL(18,6)|0.000000
vat|DECIMAL(18,6)|0.000000
vat_nontaxable_id|TINYINT(1)|0
discount|DECIMAL(18,6)|0.000000
total_price|DECIMAL(18,6)|0.000000
currency|SMALLINT(3)|0
lot_number|CHAR(100)|''
due_date|CHAR(10)|'0000-00-00'
order_num|SMALLINT(3)|0
)"},
    {"invoices_payments", R"(
id|INTEGER|-
invoice_id|INTEGER|0
payment_type|INTEGER|0
payment_type_title|CHAR(255)|''
payment_type_doc_connect_value|CHAR(100)|''
amount_receive|DECIMAL(18,6)|0.000000
amount_return|DECIMAL(18,6)|0.000000
amount_total|DECIMAL(18,6)|0.000000
info_datetime|CHAR(20)|'0000-00-00 00:00:00'
info_employee_id|INTEGER|0
order_num|TINYINT(2)|0
)"},
    {"invoices_void_references", R"(
id|INTEGER|-
invoice_id|INTEGER|0
doc_format|TINYINT(1)|1
doc_number|INTEGER|0
doc_prefix|CHAR(20)|''
pos_prefix|CHAR(20)|''
business_premise_prefix|CHAR(20)|''
doc_datetime|CHAR(20)|'0000-00-00 00:00:00'
order_num|TINYINT(2)|0
)"},
    {"invoices_events", R"(
id|INTEGER|-
invoice_id|INTEGER|0
event_type|CHAR(20)|''
event_datetime|CHAR(20)|'0000-00-00 00:00:00'
optional_id|INTEGER|0
optional_value|CHAR(255)|''
note|CHAR(255)|''
order_num|TINYINT(2)|0
employee_id|INTEGER|0
employee_code|CHAR(50)|''
employee_title|CHAR(255)|''
synced_remote_id|INTEGER|0
synced|TINYINT(1)|0
synced_datetime|CHAR(20)|'0000-00-00 00:00:00'
)"},
    {"orders", R"(
id|INTEGER|-
doc_number|INTEGER|0
doc_prefix|CHAR(20)|''
partner_id|INTEGER|0
partner_code|CHAR(50)|''
partner_title|CHAR(255)|''
partner_title2|CHAR(255)|''
partner_address|CHAR(200)|''
partner_address2|CHAR(200)|''
partner_zip|CHAR(10)|''
partner_city|CHAR(100)|''
partner_country|CHAR(100)|''
partner_country_id|INTEGER|0
partner_state|CHAR(100)|''
partner_is_vat|TINYINT(1)|0
partner_vat_num|CHAR(15)|''
partner_tel|CHAR(100)|''
partner_email|CHAR(100)|''
pos_id|INTEGER|0
pos_title|CHAR(255)|''
pos_prefix|CHAR(20)|''
position_id|INTEGER|0
position_title|CHAR(255)|''
position_note|CHAR(255)|''
datetime_start|CHAR(20)|'0000-00-00 00:00:00'
datetime_update|CHAR(20)|'0000-00-00 00:00:00'
datetime_end|CHAR(20)|'0000-00-00 00:00:00'
master_discount|DECIMAL(18,6)|0.000000
currency|SMALLINT(3)|0
lang|CHAR(2)|''
note|CHAR(255)|''
employee_id|INTEGER|0
employee_code|CHAR(50)|''
employee_title|CHAR(255)|''
active|TINYINT(1)|0
synced_remote_id|INTEGER|0
synced|TINYINT(1)|0
synced_datetime|CHAR(20)|'0000-00-00 00:00:00'
)"},
    {"orders_content", R"(
id|INTEGER|-
order_id|INTEGER|0
art_id|INTEGER|0
code|CHAR(50)|''
title|CHAR(255)|''
short_desc|CHAR(255)|''
unit_mark|CHAR(10)|''
unit_title|CHAR(255)|''
unit_id|INTEGER|0
quantity|DECIMAL(18,6)|0.000000
price|DECIMAL(18,6)|0.000000
vat|DECIMAL(18,6)|0.000000
discount|DECIMAL(18,6)|0.000000
total_price|DECIMAL(18,6)|0.000000
currency|SMALLINT(3)|0
order_num|SMALLINT(3)|0
)"},
    {"positions", R"(
id|INTEGER|-
sub_id|INTEGER|0
color|CHAR(6)|''
title|CHAR(255)|''
order_num|SMALLINT(3)|0
)"},
    {"delivery_orders", R"(
id|INTEGER|-
doc_number|INTEGER|0
doc_prefix|CHAR(20)|''
company_title|CHAR(100)|''
company_address|CHAR(100)|''
company_address2|CHAR(100)|''
company_zip|CHAR(10)|''
company_city|CHAR(100)|''
company_country|CHAR(100)|''
company_state|CHAR(100)|''
company_is_vat|TINYINT(1)|0
company_vat_num|CHAR(15)|''
partner_id|INTEGER|0
partner_code|CHAR(50)|''
partner_title|CHAR(255)|''
partner_title2|CHAR(255)|''
partner_address|CHAR(200)|''
partner_address2|CHAR(200)|''
partner_zip|CHAR(10)|''
partner_city|CHAR(100)|''
partner_country|CHAR(100)|''
partner_country_id|INTEGER|0
partner_state|CHAR(100)|''
partner_is_vat|TINYINT(1)|0
partner_vat_num|CHAR(15)|''
partner_tel|CHAR(100)|''
partner_email|CHAR(100)|''
pos_id|INTEGER|0
pos_title|CHAR(255)|''
pos_prefix|CHAR(20)|''
position_id|INTEGER|0
position_title|CHAR(255)|''
position_note|CHAR(255)|''
order_datetime|CHAR(20)|'0000-00-00 00:00:00'
orders_num|CHAR(255)|''
shipping_date|CHAR(20)|'0000-00-00 00:00:00'
shipping_type|SMALLINT(3)|0
datetime_end|CHAR(20)|'0000-00-00 00:00:00'
master_discount|DECIMAL(18,6)|0.000000
text_intro|TEXT|''
text_outro|TEXT|''
status|SMALLINT(3)|0
currency|SMALLINT(3)|0
note|CHAR(255)|''
lang|CHAR(2)|''
employee_id|INTEGER|0
employee_code|CHAR(50)|''
employee_title|CHAR(255)|''
synced_remote_id|INTEGER|0
synced|TINYINT(1)|0
synced_datetime|CHAR(20)|'0000-00-00 00:00:00'
)"},
    {"delivery_orders_content", R"(
id|INTEGER|-
delivery_order_id|INTEGER|0
art_id|INTEGER|0
code|CHAR(50)|''
title|CHAR(255)|''
short_desc|CHAR(255)|''
unit_mark|CHAR(10)|''
unit_title|CHAR(255)|''
unit_id|INTEGER|0
quantity|DECIMAL(18,6)|0.000000
price|DECIMAL(18,6)|0.000000
vat|DECIMAL(18,6)|0.000000
discount|DECIMAL(18,6)|0.000000
total_price|DECIMAL(18,6)|0.000000
currency|SMALLINT(3)|0
lot_number|CHAR(255)|''
due_date|CHAR(20)|'0000-00-00 00:00:00'
order_num|SMALLINT(3)|0
)"},
    {"payment_transactions", R"(
id|INTEGER|-
type|CHAR(20)|''
reference_id|CHAR(100)|''
log_uniqueid|CHAR(32)|''
price_total|DECIMAL(18,6)|0.000000
status|TINYINT(1)|0
currency|SMALLINT(3)|978
transaction_datetime|CHAR(20)|'0000-00-00 00:00:00'
employee_id|INTEGER|0
employee_code|CHAR(50)|''
employee_title|CHAR(255)|''
note|CHAR(255)|''
synced_remote_id|INTEGER|0
synced|TINYINT(1)|0
synced_datetime|CHAR(20)|'0000-00-00 00:00:00'
)"},
    {"payment_transactions_bankart", R"(
id|INTEGER|-
payment_trans_id|INTEGER|0
reference_id|CHAR(100)|''
terminal_id|CHAR(2)|''
source_id|CHAR(2)|''
seq_number|CHAR(4)|''
trans_type|CHAR(2)|''
trans_flag|CHAR(2)|''
trans_number|CHAR(6)|''
batch_number|CHAR(4)|''
trans_date|CHAR(10)|'0000-00-00'
trans_time|CHAR(8)|'00:00:00'
trans_amount|DECIMAL(18,6)|0.000000
amount_exponent|CHAR(2)|''
amount_currency|SMALLINT(3)|978
card_data_source|CHAR(1)|''
card_number|CHAR(19)|''
card_exp_date|CHAR(4)|''
auth_code|CHAR(6)|''
tid_number|CHAR(8)|''
mid_number|CHAR(15)|''
aid_number|CHAR(14)|''
company_name|CHAR(16)|''
display_msg|CHAR(25)|''
input_data|CHAR(20)|''
emv_data|TEXT|''
signature_not_req|TINYINT(1)|1
transaction_optional_data|CHAR(12)|''
message_flag|TINYINT(1)|0
installments_number|CHAR(2)|''
full_response_code|CHAR(6)|''
trans_status|CHAR(2)|''
spdh_terminal_totals|CHAR(69)|''
spdh_host_totals|CHAR(69)|''
pin_block|CHAR(16)|''
cardholder_name|CHAR(25)|''
rrn|CHAR(12)|''
trans_amount2|DECIMAL(18,6)|0.000000
payservices_data|TEXT|''
avail_balance|CHAR(41)|''
offline_crypto|CHAR(32)|''
)"},
    {"payment_transactions_bankart_log", R"(
id|INTEGER|-
uniqueid|CHAR(32)|''
log_data|TEXT|''
log_datetime|CHAR(20)|'0000-00-00 00:00:00'
synced_remote_id|INTEGER|0
synced|TINYINT(1)|0
synced_datetime|CHAR(20)|'0000-00-00 00:00:00'
)"},
    {"payment_transactions_moneta", R"(
id|INTEGER|-
payment_trans_id|INTEGER|0
reference_id|CHAR(100)|''
status|TINYINT(2)|0
transaction_id|CHAR(32)|''
ext_reference_id|CHAR(32)|''
amount|DECIMAL(18,6)|0.000000
vcn|CHAR(32)|''
mp_code|CHAR(20)|''
card_type|CHAR(10)|''
serial_number|INTEGER|0
last_access|CHAR(20)|'0000-00-00 00:00:00'
issuer_name|CHAR(255)|''
acquirer_name|CHAR(255)|''
tid|INTEGER|0
)"},
};

// Builds one line for each column, in table order, in the format of kExpected plus a mark on the
// primary key. For employees the first two lines are "id|INTEGER|-|key" and "code|CHAR(50)|''".
// SQLite returns no rows for a table that does not exist, so the list is then empty and the
// comparison with the expected columns fails.
QStringList tableInfo(sqlite3* db, const QString& table)
{
    QStringList out;
    // Starts as null because a failed prepare is reported by an EXPECT, which does not stop the
    // function. The loop condition then skips the stepping, and finalizing a null statement does
    // nothing.
    sqlite3_stmt* s = nullptr;
    const QString sql =
        QStringLiteral("SELECT name, type, dflt_value, pk FROM pragma_table_info('%1')").arg(table);
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.toUtf8(), -1, &s, nullptr), SQLITE_OK);
    while (s && sqlite3_step(s) == SQLITE_ROW) {
        // A column without a DEFAULT clause reports NULL, shown here as "-". A default of the
        // empty string reports its SQL text, two quote characters, so the two cases stay apart.
        // QString::fromUtf8 copies the bytes, which matters because SQLite's pointer is valid only
        // until the statement is stepped again or finalized.
        auto text = [&](int c) {
            return sqlite3_column_type(s, c) == SQLITE_NULL
                       ? QStringLiteral("-")
                       : QString::fromUtf8(
                             reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
        };
        // SQLite reports 0 for a column outside the primary key and otherwise its position in the
        // key, counted from 1. A table with a single key column therefore has exactly one column
        // with the value 1.
        const bool key = sqlite3_column_int(s, 3) == 1;
        out << text(0) + QLatin1Char('|') + text(1) + QLatin1Char('|') + text(2) +
                   (key ? QStringLiteral("|key") : QString());
    }
    sqlite3_finalize(s);
    return out;
}

// Turns one block of kExpected into the form tableInfo returns. The blocks begin and end with a
// line break, which would give empty entries at both ends, so empty parts are skipped. The order
// of the lines is kept, since column order is part of what is compared.
QStringList expectedColumns(const QString& text)
{
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The key mark is added here, not written in kExpected: "id|INTEGER|-" becomes
        // "id|INTEGER|-|key". The bar in the prefix and the match at the start of the line keep
        // columns such as sub_id out.
        out << (line.startsWith(QLatin1String("id|")) ? line + QStringLiteral("|key") : line);
    }
    return out;
}

// Gives each test its own data directory with newly created tables and an open handle on the file.
// Since gtest builds a new fixture object for every test, rows inserted by one test are not seen
// by another.
class SchemaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto sql = SQLite::create();
        // Must listen before the repair is queued, otherwise its answer could go unrecorded.
        EventRecorder rec(sql->dispatcher(), {"sqlRepairComplete", "sqlRepairError"});
        sql->_repairTables();
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test goes on to examine a
        // file whose repair reported an error.
        ASSERT_EQ(rec.waitFor({"sqlRepairComplete", "sqlRepairError"})->type(),
                  "sqlRepairComplete");
        // sqlite3_open creates a missing file when it is first used, so a successful open alone
        // does not show that the repair wrote anything. The check on the repair's answer above has
        // to come first.
        ASSERT_EQ(sqlite3_open(AppPaths::filePath("data.db").toUtf8(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000); // the repair's connection may still be closing
    }
    // gtest calls this even when SetUp failed. Closing a null handle does nothing in SQLite, so a
    // repair that failed before the open needs no special case. The members are destroyed after
    // TearDown, so the file is closed before dir goes.
    void TearDown() override { sqlite3_close(db); }

    // A member, not a local of SetUp: it is constructed before SetUp starts the repair and lives
    // until the test is over.
    TempDataDir dir;
    sqlite3* db = nullptr;
};

} // namespace

// Compares three things by name and order: the hand-written list, the tables found in the file,
// and the entries of DatabaseSchema::_tables(). Adding, removing or moving a table in one place
// only makes this test fail.
TEST_F(SchemaTest, AFirstStartCreatesTheTablesInListOrder)
{
    QStringList expected;
    for (const auto& t : kExpected) {
        expected << t.first;
    }
    // Guards the expected list itself, so an entry dropped from kExpected is noticed here. The
    // number has to change together with the list.
    ASSERT_EQ(expected.size(), 23);
    QStringList created;
    sqlite3_stmt* s = nullptr;
    // In a new database, sqlite_master gets a row for each table as it is created, so rowid order
    // is creation order. The name filter leaves out SQLite's own tables, such as sqlite_sequence,
    // which it adds by itself for AUTOINCREMENT.
    sqlite3_prepare_v2(db,
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                       "'sqlite_%' ORDER BY rowid",
                       -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW) {
        created << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    }
    sqlite3_finalize(s);
    EXPECT_EQ(created, expected);

    QStringList listed;
    for (const TableSchema& entry : DatabaseSchema::_tables()) {
        listed << entry.table;
        // The prefix pins three things: IF NOT EXISTS, which lets the statement run again on a
        // database that already has the table; a name that agrees with entry.table; and id as the
        // first column. For shifts the text must begin "CREATE TABLE IF NOT EXISTS shifts (id ".
        EXPECT_TRUE(entry.query.startsWith("CREATE TABLE IF NOT EXISTS " + entry.table + " (id "))
            << entry.query.toStdString();
        EXPECT_TRUE(entry.query.endsWith(");"));
    }
    EXPECT_EQ(listed, expected);
}

// Comparing whole lists covers a missing, added or moved column as well as a changed one. Types
// and defaults are compared as text, so a default of 0 in place of 0.000000 fails although the
// numbers are equal.
TEST_F(SchemaTest, EveryTableHasItsColumnsInOrderWithTypeAndDefault)
{
    // The check is an EXPECT, so one run names every table that differs and does not stop at the
    // first.
    for (const auto& [table, columns] : kExpected) {
        EXPECT_EQ(tableInfo(db, table), expectedColumns(columns)) << table.toStdString();
    }
}

// PRAGMA table_info does not show AUTOINCREMENT: without it the id of a deleted last row would be
// handed out again, and a document's lines or events could end up under another document.
TEST_F(SchemaTest, EveryTableNumbersNewRowsAboveEveryIdItHasHeld)
{
    // Runs one statement and reports a failure together with its SQL, then carries on. SQLite
    // leaves err null on success and otherwise allocates the message, which must be released with
    // sqlite3_free; on null that call does nothing.
    auto step = [&](const QString& sql) {
        char* err = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8(), nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << sql.toStdString() << ": " << (err ? err : "");
        sqlite3_free(err);
    };
    // On a new table the first insert gets id 1 and the delete leaves the table empty. With
    // AUTOINCREMENT the next insert gets 2, and 2 > 1 passes. Without it SQLite would count from
    // the largest id present, hand out 1 again and fail the check.
    for (const auto& t : kExpected) {
        const QString& table = t.first;
        // DEFAULT VALUES names no columns, so the same statement fits all the tables. It relies on
        // each column having a default or accepting NULL, with id numbered by SQLite.
        step(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table));
        // Read at once, because the next insert on this connection overwrites it. A delete leaves
        // it alone, so if the second insert failed, the old value would still stand and the final
        // comparison would fail too.
        const qint64 first = sqlite3_last_insert_rowid(db);
        step(QStringLiteral("DELETE FROM %1 WHERE id = %2").arg(table).arg(first));
        step(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table));
        EXPECT_GT(sqlite3_last_insert_rowid(db), first) << table.toStdString();
    }
}

TEST(Schema, ColumnDefinitionsKeepTypesWithCommasWhole)
{
    // The sample mixes the awkward cases: a comma inside DECIMAL(18,6), a separating comma with
    // and without a space after it, and a space before the closing bracket. Splitting at every
    // comma would give four pieces, one of them "price DECIMAL(18"; the right answer is three.
    const QStringList defs = DatabaseSchema::columnDefinitions(
        "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "price DECIMAL(18,6) DEFAULT 0.000000,note CHAR(255) DEFAULT '' );");
    // The definitions come back without the spaces around them and without the bracket that closes
    // the table, while the brackets and the comma inside a type stay untouched.
    EXPECT_EQ(defs,
              QStringList({"id INTEGER PRIMARY KEY AUTOINCREMENT",
                           "price DECIMAL(18,6) DEFAULT 0.000000", "note CHAR(255) DEFAULT ''"}));
    EXPECT_EQ(DatabaseSchema::columnName(defs[1]), "price");
    // Compares the statement character by character, spacing included: employees has a space after
    // its first comma but none after the next. Tidying the spaces in the schema text would
    // therefore fail here, though SQLite would build the same columns.
    EXPECT_TRUE(
        DatabaseSchema::find("employees")
            ->query.startsWith(
                "CREATE TABLE IF NOT EXISTS employees (id INTEGER PRIMARY KEY AUTOINCREMENT, code "
                "CHAR(50) DEFAULT '',name CHAR(100) DEFAULT '',"));
    // Here the first comma has no space after it, unlike in employees, so the two checks together
    // cover both spellings.
    EXPECT_TRUE(
        DatabaseSchema::find("schedule")
            ->query.startsWith(
                "CREATE TABLE IF NOT EXISTS schedule (id INTEGER PRIMARY KEY AUTOINCREMENT,enabled "
                "TINYINT(1) DEFAULT 0,"));
    // An unknown name gives a null pointer, so code that looks up a name it is not sure of has to
    // test the result before reading query from it.
    EXPECT_EQ(DatabaseSchema::find("nowhere"), nullptr);
}
