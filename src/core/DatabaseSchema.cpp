/*
 * Holds the register's database layout as data and derives everything else from it. tableColumns()
 * lists the tables with their columns and indexColumns() the lookups; on first use index() turns
 * both into creation statements, index statements and lookup sets, which then stay unchanged for
 * the life of the program. The public queries by table name read that one shared index. The last
 * three functions go the other way and take statement text apart, relying on the form in which
 * creationText() and indexStatements() write it. Nothing here opens or changes a database.
 */
#include "core/DatabaseSchema.h"

#include <QHash>
#include <QSet>

namespace {

// One column as three pieces of SQL that creationText() joins with blanks. The pointers refer to
// string literals, which live as long as the program, so copying a column is cheap and nothing has
// to be freed.
struct Column
{
    const char* name;
    // The full declaration after the name, including key words such as PRIMARY KEY.
    // storesNumbers() reads the same text to decide how SQLite will store the values, so a change
    // of type here changes that answer as well.
    const char* type;
    // Written into the statement as it stands, so a text default carries its own SQL quotes: "''"
    // is the empty text, and "'si'" is the text si. A nullptr leaves the DEFAULT clause out
    // altogether.
    const char* defaultValue; // nullptr for the key
};

// A table and its columns in the order in which they are created. That order is also the one
// columnNames() returns.
struct TableColumns
{
    const char* table;
    QList<Column> columns;
};

// Column order, types and defaults are part of the file format shared with the back office.
const QList<TableColumns>& tableColumns()
{
    // Tables refer to each other only through plain number columns, such as
    // invoices_content.invoice_id; no foreign keys are declared, so SQLite does not check these
    // links by itself. Their default of 0 means no row, since automatically assigned ids start at
    // 1. AUTOINCREMENT also keeps the id of a deleted row from being given out again. SQLite does
    // not enforce the lengths in CHAR(50) or DECIMAL(18,6), so longer values are stored whole. The
    // zero dates have the same layout as real ones and sort before them as text.
    static const QList<TableColumns> list = {
        {"employees",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"code", "CHAR(50)", "''"},
          {"name", "CHAR(100)", "''"},
          {"surname", "CHAR(100)", "''"},
          {"manager", "TINYINT(1)", "0"},
          {"pin_num", "CHAR(20)", "''"},
          {"card_num", "CHAR(20)", "''"},
          {"vat_num", "CHAR(15)", "''"},
          {"pos_code", "CHAR(20)", "''"},
          {"em_foreign", "TINYINT(1)", "0"},
          {"reports", "TINYINT(1)", "0"},
          {"reports_summary", "TINYINT(1)", "0"},
          {"reports_vats", "TINYINT(1)", "0"},
          {"reports_employees", "TINYINT(1)", "0"},
          {"reports_articles", "TINYINT(1)", "0"},
          {"reports_services", "TINYINT(1)", "0"},
          {"reports_self_traffic_only", "TINYINT(1)", "0"},
          {"image_file_remote", "CHAR(255)", "''"},
          {"image_file_local", "CHAR(255)", "''"}}},
        {"payment_types",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"title", "CHAR(255)", "''"},
          {"doc_connect", "TINYINT(1)", "0"},
          {"doc_connect_title", "CHAR(255)", "''"},
          {"payment_system", "CHAR(20)", "''"},
          {"default_value_enabled", "TINYINT(1)", "0"},
          {"default_value", "DECIMAL(18,6)", "0.000000"},
          {"order_num", "TINYINT(2)", "0"}}},
        {"schedule",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"enabled", "TINYINT(1)", "0"},
          {"day", "TINYINT(1)", "0"},
          {"time_start", "CHAR(8)", "''"},
          {"time_end", "CHAR(8)", "''"},
          {"order_num", "TINYINT(1)", "0"}}},
        {"partners",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"code", "CHAR(50)", "''"},
          {"title", "CHAR(255)", "''"},
          {"title2", "CHAR(255)", "''"},
          {"name", "CHAR(100)", "''"},
          {"surname", "CHAR(100)", "''"},
          {"address", "CHAR(200)", "''"},
          {"address2", "CHAR(200)", "''"},
          {"zip", "CHAR(10)", "''"},
          {"city", "CHAR(100)", "''"},
          {"country", "CHAR(100)", "''"},
          {"country_id", "INTEGER", "200"},
          {"state", "CHAR(100)", "''"},
          {"tel1", "CHAR(20)", "''"},
          {"tel2", "CHAR(20)", "''"},
          {"fax", "CHAR(20)", "''"},
          {"email", "CHAR(255)", "''"},
          {"is_vat", "TINYINT(1)", "0"},
          {"vat_num", "CHAR(15)", "''"},
          {"lang", "CHAR(2)", "'si'"},
          {"gender", "CHAR(6)", "''"},
          {"birthdate", "CHAR(10)", "'0000-00-00'"},
          {"due_date", "SMALLINT(6)", "8"},
          {"discount", "DECIMAL(18,6)", "0.000000"},
          {"super_discount", "DECIMAL(18,6)", "0.000000"},
          {"currency", "SMALLINT(3)", "978"},
          {"balance_amount", "DECIMAL(18,6)", "0.000000"},
          {"points", "INTEGER", "0"},
          {"vip", "TINYINT(1)", "0"},
          {"vip_code", "CHAR(50)", "''"},
          {"notes", "CHAR(255)", "''"},
          {"datetime", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"datetime2", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"business_unit_id", "INTEGER", "0"},
          {"business_unit_title", "CHAR(255)", "''"},
          {"employee_id", "INTEGER", "0"},
          {"employee_code", "CHAR(50)", "''"},
          {"employee_title", "CHAR(255)", "''"},
          {"synced_remote_id", "INTEGER", "0"},
          {"synced", "TINYINT(1)", "0"},
          {"synced_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"sync_key", "CHAR(32)", "''"},
          {"sync_last_change", "CHAR(20)", "'0000-00-00 00:00:00'"}}},
        {"articles",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"code", "CHAR(100)", "''"},
          {"bar_code", "CHAR(100)", "''"},
          {"type", "TINYINT(1)", "0"},
          {"title", "CHAR(255)", "''"},
          {"price", "DECIMAL(18,6)", "0.000000"},
          {"vat_id", "INTEGER", "0"},
          {"vat_percents", "DECIMAL(18,6)", "0.000000"},
          {"vat_calc", "DECIMAL(18,6)", "0.000000"},
          {"vat_nontaxable_id", "TINYINT(1)", "0"},
          {"unit_id", "INTEGER", "0"},
          {"unit_mark", "CHAR(20)", "''"},
          {"unit_title", "CHAR(100)", "''"},
          {"color", "CHAR(6)", "''"},
          {"image_file_remote", "CHAR(255)", "''"},
          {"image_file_local", "CHAR(255)", "''"}}},
        {"categories",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"title", "CHAR(255)", "''"},
          {"color", "CHAR(6)", "''"},
          {"order_num", "SMALLINT(3)", "0"}}},
        {"categories_links",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"cat_id", "INTEGER", "0"},
          {"art_id", "INTEGER", "0"},
          {"order_num", "INTEGER", "0"}}},
        {"shifts",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"pos_id", "INTEGER", "0"},
          {"pos_title", "CHAR(255)", "''"},
          {"pos_prefix", "CHAR(20)", "''"},
          {"employee_id", "INTEGER", "0"},
          {"employee_code", "CHAR(50)", "''"},
          {"employee_title", "CHAR(255)", "''"},
          {"datetime_start", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"datetime_end", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"amount_start", "DECIMAL(18,6)", "0.000000"},
          {"amount_end", "DECIMAL(18,6)", "0.000000"},
          {"note_start", "CHAR(255)", "''"},
          {"note_end", "CHAR(255)", "''"},
          {"synced_remote_id", "INTEGER", "0"},
          {"synced", "TINYINT(1)", "0"},
          {"synced_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"}}},
        {"deposits",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"pos_id", "INTEGER", "0"},
          {"pos_title", "CHAR(255)", "''"},
          {"pos_prefix", "CHAR(20)", "''"},
          {"employee_id", "INTEGER", "0"},
          {"employee_code", "CHAR(50)", "''"},
          {"employee_title", "CHAR(255)", "''"},
          {"deposit_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"amount", "DECIMAL(18,6)", "0.000000"},
          {"note", "CHAR(255)", "''"},
          {"synced_remote_id", "INTEGER", "0"},
          {"synced", "TINYINT(1)", "0"},
          {"synced_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"}}},
        {"invoices",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"sub_id", "INTEGER", "0"},
          {"doc_format", "TINYINT(1)", "1"},
          {"doc_number", "INTEGER", "0"},
          {"doc_prefix", "CHAR(20)", "''"},
          {"company_title", "CHAR(100)", "''"},
          {"company_address", "CHAR(100)", "''"},
          {"company_zip", "CHAR(10)", "''"},
          {"company_city", "CHAR(100)", "''"},
          {"company_country", "CHAR(100)", "''"},
          {"company_state", "CHAR(100)", "''"},
          {"company_is_vat", "TINYINT(1)", "0"},
          {"company_vat_num", "CHAR(15)", "''"},
          {"partner_id", "INTEGER", "0"},
          {"partner_code", "CHAR(50)", "''"},
          {"partner_title", "CHAR(255)", "''"},
          {"partner_title2", "CHAR(255)", "''"},
          {"partner_address", "CHAR(200)", "''"},
          {"partner_address2", "CHAR(200)", "''"},
          {"partner_zip", "CHAR(10)", "''"},
          {"partner_city", "CHAR(100)", "''"},
          {"partner_country", "CHAR(100)", "''"},
          {"partner_country_id", "INTEGER", "0"},
          {"partner_state", "CHAR(100)", "''"},
          {"partner_is_vat", "TINYINT(1)", "0"},
          {"partner_vat_num", "CHAR(15)", "''"},
          {"partner_tel", "CHAR(100)", "''"},
          {"partner_email", "CHAR(100)", "''"},
          {"pos_id", "INTEGER", "0"},
          {"pos_title", "CHAR(255)", "''"},
          {"pos_prefix", "CHAR(20)", "''"},
          {"business_premise_id", "INTEGER", "0"},
          {"business_premise_prefix", "CHAR(20)", "''"},
          {"business_premise_title", "CHAR(255)", "''"},
          {"position_id", "INTEGER", "0"},
          {"position_title", "CHAR(255)", "''"},
          {"position_note", "CHAR(255)", "''"},
          {"invoice_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"master_discount", "DECIMAL(18,6)", "0.000000"},
          {"text_intro", "TEXT", "''"},
          {"text_outro", "TEXT", "''"},
          {"currency", "SMALLINT(3)", "0"},
          {"voided_full", "TINYINT(1)", "0"},
          {"payment_type", "INTEGER", "0"},
          {"payment_type_title", "CHAR(255)", "''"},
          {"payment_type_doc_connect_value", "CHAR(255)", "''"},
          {"lang", "CHAR(2)", "''"},
          {"note", "CHAR(255)", "''"},
          {"amount_receive", "DECIMAL(18,6)", "0.000000"},
          {"amount_return", "DECIMAL(18,6)", "0.000000"},
          {"employee_id", "INTEGER", "0"},
          {"employee_code", "CHAR(50)", "''"},
          {"employee_title", "CHAR(255)", "''"},
          {"employee_pos_code", "CHAR(20)", "''"},
          {"employee_vat_num", "CHAR(15)", "''"},
          {"employee_foreign", "TINYINT(1)", "0"},
          {"business_unit_id", "INTEGER", "0"},
          {"business_unit_title", "CHAR(255)", "''"},
          {"ref_doc_mod_name", "CHAR(100)", "''"},
          {"ref_doc_entry_id", "INTEGER", "0"},
          {"ref_doc_title", "CHAR(100)", "''"},
          {"furs", "TINYINT(1)", "0"},
          {"furs_zoi", "CHAR(36)", "''"},
          {"furs_eor", "CHAR(36)", "''"},
          {"furs_delay", "TINYINT(1)", "0"},
          {"furs_confirmed", "TINYINT(1)", "0"},
          {"furs_qr_value", "CHAR(60)", "''"},
          {"synced_remote_id", "INTEGER", "0"},
          {"synced", "TINYINT(1)", "0"},
          {"synced_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"}}},
        {"invoices_content",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"invoice_id", "INTEGER", "0"},
          {"art_id", "INTEGER", "0"},
          {"code", "CHAR(50)", "''"},
          {"title", "CHAR(255)", "''"},
          {"short_desc", "CHAR(255)", "''"},
          {"unit_mark", "CHAR(10)", "''"},
          {"unit_title", "CHAR(255)", "''"},
          {"unit_id", "INTEGER", "0"},
          {"quantity", "DECIMAL(18,6)", "0.000000"},
          {"price", "DECIMAL(18,6)", "0.000000"},
          {"vat", "DECIMAL(18,6)", "0.000000"},
          {"vat_nontaxable_id", "TINYINT(1)", "0"},
          {"discount", "DECIMAL(18,6)", "0.000000"},
          {"total_price", "DECIMAL(18,6)", "0.000000"},
          {"currency", "SMALLINT(3)", "0"},
          {"lot_number", "CHAR(100)", "''"},
          {"due_date", "CHAR(10)", "'0000-00-00'"},
          {"order_num", "SMALLINT(3)", "0"}}},
        {"invoices_payments",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"invoice_id", "INTEGER", "0"},
          {"payment_type", "INTEGER", "0"},
          {"payment_type_title", "CHAR(255)", "''"},
          {"payment_type_doc_connect_value", "CHAR(100)", "''"},
          {"amount_receive", "DECIMAL(18,6)", "0.000000"},
          {"amount_return", "DECIMAL(18,6)", "0.000000"},
          {"amount_total", "DECIMAL(18,6)", "0.000000"},
          {"info_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"info_employee_id", "INTEGER", "0"},
          {"order_num", "TINYINT(2)", "0"}}},
        {"invoices_void_references",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"invoice_id", "INTEGER", "0"},
          {"doc_format", "TINYINT(1)", "1"},
          {"doc_number", "INTEGER", "0"},
          {"doc_prefix", "CHAR(20)", "''"},
          {"pos_prefix", "CHAR(20)", "''"},
          {"business_premise_prefix", "CHAR(20)", "''"},
          {"doc_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"order_num", "TINYINT(2)", "0"}}},
        {"invoices_events",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"invoice_id", "INTEGER", "0"},
          {"event_type", "CHAR(20)", "''"},
          {"event_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"optional_id", "INTEGER", "0"},
          {"optional_value", "CHAR(255)", "''"},
          {"note", "CHAR(255)", "''"},
          {"order_num", "TINYINT(2)", "0"},
          {"employee_id", "INTEGER", "0"},
          {"employee_code", "CHAR(50)", "''"},
          {"employee_title", "CHAR(255)", "''"},
          {"synced_remote_id", "INTEGER", "0"},
          {"synced", "TINYINT(1)", "0"},
          {"synced_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"}}},
        {"orders",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"doc_number", "INTEGER", "0"},
          {"doc_prefix", "CHAR(20)", "''"},
          {"partner_id", "INTEGER", "0"},
          {"partner_code", "CHAR(50)", "''"},
          {"partner_title", "CHAR(255)", "''"},
          {"partner_title2", "CHAR(255)", "''"},
          {"partner_address", "CHAR(200)", "''"},
          {"partner_address2", "CHAR(200)", "''"},
          {"partner_zip", "CHAR(10)", "''"},
          {"partner_city", "CHAR(100)", "''"},
          {"partner_country", "CHAR(100)", "''"},
          {"partner_country_id", "INTEGER", "0"},
          {"partner_state", "CHAR(100)", "''"},
          {"partner_is_vat", "TINYINT(1)", "0"},
          {"partner_vat_num", "CHAR(15)", "''"},
          {"partner_tel", "CHAR(100)", "''"},
          {"partner_email", "CHAR(100)", "''"},
          {"pos_id", "INTEGER", "0"},
          {"pos_title", "CHAR(255)", "''"},
          {"pos_prefix", "CHAR(20)", "''"},
          {"position_id", "INTEGER", "0"},
          {"position_title", "CHAR(255)", "''"},
          {"position_note", "CHAR(255)", "''"},
          {"datetime_start", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"datetime_update", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"datetime_end", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"master_discount", "DECIMAL(18,6)", "0.000000"},
          {"currency", "SMALLINT(3)", "0"},
          {"lang", "CHAR(2)", "''"},
          {"note", "CHAR(255)", "''"},
          {"employee_id", "INTEGER", "0"},
          {"employee_code", "CHAR(50)", "''"},
          {"employee_title", "CHAR(255)", "''"},
          {"active", "TINYINT(1)", "0"},
          {"synced_remote_id", "INTEGER", "0"},
          {"synced", "TINYINT(1)", "0"},
          {"synced_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"}}},
        {"orders_content",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"order_id", "INTEGER", "0"},
          {"art_id", "INTEGER", "0"},
          {"code", "CHAR(50)", "''"},
          {"title", "CHAR(255)", "''"},
          {"short_desc", "CHAR(255)", "''"},
          {"unit_mark", "CHAR(10)", "''"},
          {"unit_title", "CHAR(255)", "''"},
          {"unit_id", "INTEGER", "0"},
          {"quantity", "DECIMAL(18,6)", "0.000000"},
          {"price", "DECIMAL(18,6)", "0.000000"},
          {"vat", "DECIMAL(18,6)", "0.000000"},
          {"discount", "DECIMAL(18,6)", "0.000000"},
          {"total_price", "DECIMAL(18,6)", "0.000000"},
          {"currency", "SMALLINT(3)", "0"},
          {"order_num", "SMALLINT(3)", "0"}}},
        {"positions",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"sub_id", "INTEGER", "0"},
          {"color", "CHAR(6)", "''"},
          {"title", "CHAR(255)", "''"},
          {"order_num", "SMALLINT(3)", "0"}}},
        {"delivery_orders",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"doc_number", "INTEGER", "0"},
          {"doc_prefix", "CHAR(20)", "''"},
          {"company_title", "CHAR(100)", "''"},
          {"company_address", "CHAR(100)", "''"},
          {"company_address2", "CHAR(100)", "''"},
          {"company_zip", "CHAR(10)", "''"},
          {"company_city", "CHAR(100)", "''"},
          {"company_country", "CHAR(100)", "''"},
          {"company_state", "CHAR(100)", "''"},
          {"company_is_vat", "TINYINT(1)", "0"},
          {"company_vat_num", "CHAR(15)", "''"},
          {"partner_id", "INTEGER", "0"},
          {"partner_code", "CHAR(50)", "''"},
          {"partner_title", "CHAR(255)", "''"},
          {"partner_title2", "CHAR(255)", "''"},
          {"partner_address", "CHAR(200)", "''"},
          {"partner_address2", "CHAR(200)", "''"},
          {"partner_zip", "CHAR(10)", "''"},
          {"partner_city", "CHAR(100)", "''"},
          {"partner_country", "CHAR(100)", "''"},
          {"partner_country_id", "INTEGER", "0"},
          {"partner_state", "CHAR(100)", "''"},
          {"partner_is_vat", "TINYINT(1)", "0"},
          {"partner_vat_num", "CHAR(15)", "''"},
          {"partner_tel", "CHAR(100)", "''"},
          {"partner_email", "CHAR(100)", "''"},
          {"pos_id", "INTEGER", "0"},
          {"pos_title", "CHAR(255)", "''"},
          {"pos_prefix", "CHAR(20)", "''"},
          {"position_id", "INTEGER", "0"},
          {"position_title", "CHAR(255)", "''"},
          {"position_note", "CHAR(255)", "''"},
          {"order_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"orders_num", "CHAR(255)", "''"},
          {"shipping_date", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"shipping_type", "SMALLINT(3)", "0"},
          {"datetime_end", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"master_discount", "DECIMAL(18,6)", "0.000000"},
          {"text_intro", "TEXT", "''"},
          {"text_outro", "TEXT", "''"},
          {"status", "SMALLINT(3)", "0"},
          {"currency", "SMALLINT(3)", "0"},
          {"note", "CHAR(255)", "''"},
          {"lang", "CHAR(2)", "''"},
          {"employee_id", "INTEGER", "0"},
          {"employee_code", "CHAR(50)", "''"},
          {"employee_title", "CHAR(255)", "''"},
          {"synced_remote_id", "INTEGER", "0"},
          {"synced", "TINYINT(1)", "0"},
          {"synced_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"}}},
        {"delivery_orders_content",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"delivery_order_id", "INTEGER", "0"},
          {"art_id", "INTEGER", "0"},
          {"code", "CHAR(50)", "''"},
          {"title", "CHAR(255)", "''"},
          {"short_desc", "CHAR(255)", "''"},
          {"unit_mark", "CHAR(10)", "''"},
          {"unit_title", "CHAR(255)", "''"},
          {"unit_id", "INTEGER", "0"},
          {"quantity", "DECIMAL(18,6)", "0.000000"},
          {"price", "DECIMAL(18,6)", "0.000000"},
          {"vat", "DECIMAL(18,6)", "0.000000"},
          {"discount", "DECIMAL(18,6)", "0.000000"},
          {"total_price", "DECIMAL(18,6)", "0.000000"},
          {"currency", "SMALLINT(3)", "0"},
          {"lot_number", "CHAR(255)", "''"},
          {"due_date", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"order_num", "SMALLINT(3)", "0"}}},
        {"payment_transactions",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"type", "CHAR(20)", "''"},
          {"reference_id", "CHAR(100)", "''"},
          {"log_uniqueid", "CHAR(32)", "''"},
          {"price_total", "DECIMAL(18,6)", "0.000000"},
          {"status", "TINYINT(1)", "0"},
          {"currency", "SMALLINT(3)", "978"},
          {"transaction_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"employee_id", "INTEGER", "0"},
          {"employee_code", "CHAR(50)", "''"},
          {"employee_title", "CHAR(255)", "''"},
          {"note", "CHAR(255)", "''"},
          {"synced_remote_id", "INTEGER", "0"},
          {"synced", "TINYINT(1)", "0"},
          {"synced_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"}}},
        {"payment_transactions_bankart",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"payment_trans_id", "INTEGER", "0"},
          {"reference_id", "CHAR(100)", "''"},
          {"terminal_id", "CHAR(2)", "''"},
          {"source_id", "CHAR(2)", "''"},
          {"seq_number", "CHAR(4)", "''"},
          {"trans_type", "CHAR(2)", "''"},
          {"trans_flag", "CHAR(2)", "''"},
          {"trans_number", "CHAR(6)", "''"},
          {"batch_number", "CHAR(4)", "''"},
          {"trans_date", "CHAR(10)", "'0000-00-00'"},
          {"trans_time", "CHAR(8)", "'00:00:00'"},
          {"trans_amount", "DECIMAL(18,6)", "0.000000"},
          {"amount_exponent", "CHAR(2)", "''"},
          {"amount_currency", "SMALLINT(3)", "978"},
          {"card_data_source", "CHAR(1)", "''"},
          {"card_number", "CHAR(19)", "''"},
          {"card_exp_date", "CHAR(4)", "''"},
          {"auth_code", "CHAR(6)", "''"},
          {"tid_number", "CHAR(8)", "''"},
          {"mid_number", "CHAR(15)", "''"},
          {"aid_number", "CHAR(14)", "''"},
          {"company_name", "CHAR(16)", "''"},
          {"display_msg", "CHAR(25)", "''"},
          {"input_data", "CHAR(20)", "''"},
          {"emv_data", "TEXT", "''"},
          {"signature_not_req", "TINYINT(1)", "1"},
          {"transaction_optional_data", "CHAR(12)", "''"},
          {"message_flag", "TINYINT(1)", "0"},
          {"installments_number", "CHAR(2)", "''"},
          {"full_response_code", "CHAR(6)", "''"},
          {"trans_status", "CHAR(2)", "''"},
          {"spdh_terminal_totals", "CHAR(69)", "''"},
          {"spdh_host_totals", "CHAR(69)", "''"},
          {"pin_block", "CHAR(16)", "''"},
          {"cardholder_name", "CHAR(25)", "''"},
          {"rrn", "CHAR(12)", "''"},
          {"trans_amount2", "DECIMAL(18,6)", "0.000000"},
          {"payservices_data", "TEXT", "''"},
          {"avail_balance", "CHAR(41)", "''"},
          {"offline_crypto", "CHAR(32)", "''"}}},
        {"payment_transactions_bankart_log",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"uniqueid", "CHAR(32)", "''"},
          {"log_data", "TEXT", "''"},
          {"log_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"synced_remote_id", "INTEGER", "0"},
          {"synced", "TINYINT(1)", "0"},
          {"synced_datetime", "CHAR(20)", "'0000-00-00 00:00:00'"}}},
        {"payment_transactions_moneta",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT", nullptr},
          {"payment_trans_id", "INTEGER", "0"},
          {"reference_id", "CHAR(100)", "''"},
          {"status", "TINYINT(2)", "0"},
          {"transaction_id", "CHAR(32)", "''"},
          {"ext_reference_id", "CHAR(32)", "''"},
          {"amount", "DECIMAL(18,6)", "0.000000"},
          {"vcn", "CHAR(32)", "''"},
          {"mp_code", "CHAR(20)", "''"},
          {"card_type", "CHAR(10)", "''"},
          {"serial_number", "INTEGER", "0"},
          {"last_access", "CHAR(20)", "'0000-00-00 00:00:00'"},
          {"issuer_name", "CHAR(255)", "''"},
          {"acquirer_name", "CHAR(255)", "''"},
          {"tid", "INTEGER", "0"}}},
    };
    return list;
}

// Writes the creation statement of one table. For schedule it begins "CREATE TABLE IF NOT EXISTS
// schedule (id INTEGER PRIMARY KEY AUTOINCREMENT,enabled TINYINT(1) DEFAULT 0,day TINYINT(1)
// DEFAULT 0". Because of IF NOT EXISTS, running it on a database that already has the table
// changes nothing: a column newly added to the list does not reach an existing table through this
// statement.
QString creationText(const TableColumns& t)
{
    QString text = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QLatin1String(t.table) +
                   QStringLiteral(" (");
    // Decided once before the loop, as the table stays the same for all its columns. SQLite keeps
    // the column part of a creation statement as it was written, so even a blank is visible in the
    // file's schema.
    const bool employees = qstrcmp(t.table, "employees") == 0;
    for (int i = 0; i < t.columns.size(); ++i) {
        const Column& c = t.columns[i];
        // The separator goes before each column but the first, so no comma is left hanging before
        // the closing bracket. For employees the text starts "(id INTEGER PRIMARY KEY
        // AUTOINCREMENT, code CHAR(50) DEFAULT '',name CHAR(100)": a blank after the first comma
        // and none after the second.
        if (i > 0) {
            // The employees table has always been written with a blank after its first comma.
            text += (employees && i == 1) ? QStringLiteral(", ") : QStringLiteral(",");
        }
        text += QLatin1String(c.name) + QLatin1Char(' ') + QLatin1String(c.type);
        // In the list only the id columns have no default, as SQLite assigns their value itself.
        // With a default on the others, an INSERT may name just the columns it knows.
        if (c.defaultValue) {
            text += QStringLiteral(" DEFAULT ") + QLatin1String(c.defaultValue);
        }
    }
    text += QStringLiteral(");");
    return text;
}

// The lookups the register makes by something other than a row's id: a document's lines,
// payments, references and events; the date windows of the daily report and the documents
// list (in the list's order); the highest number stored under a device's prefixes, of the
// year where the numbers restart with it and of all years where they run on; the
// unsynchronised rows each push selects; payment references; barcode scans, category contents
// and partners matched by their back-office key.
const QHash<QString, QList<QStringList>>& indexColumns()
{
    // The column order within an index matters: SQLite can use it from the left only. With device
    // prefix, premise prefix and document prefix given, the entries lie sorted by doc_number and
    // the highest is the last of them. The shorter index without doc_prefix does the same across
    // all years; in the longer one the numbers are sorted only within each year. In the same way
    // payment_type followed by info_datetime serves one payment type over a span of time, while
    // info_datetime alone serves a span over all types.
    static const QHash<QString, QList<QStringList>> map = {
        {"partners", {{"synced"}, {"sync_key"}}},
        {"articles", {{"bar_code"}}},
        {"categories_links", {{"cat_id", "order_num"}}},
        {"shifts", {{"synced"}, {"datetime_start"}}},
        {"deposits", {{"synced"}, {"deposit_datetime"}}},
        {"invoices",
         {{"invoice_datetime", "doc_number"},
          {"pos_prefix", "business_premise_prefix", "doc_prefix", "doc_number"},
          {"pos_prefix", "business_premise_prefix", "doc_number"},
          {"synced"},
          {"furs_confirmed"}}},
        {"invoices_content", {{"invoice_id"}}},
        {"invoices_payments",
         {{"invoice_id"}, {"info_datetime"}, {"payment_type", "info_datetime"}}},
        {"invoices_void_references", {{"invoice_id"}}},
        {"invoices_events", {{"invoice_id"}, {"synced"}}},
        {"orders",
         {{"active"}, {"pos_prefix", "doc_prefix", "doc_number"}, {"pos_prefix", "doc_number"}}},
        {"orders_content", {{"order_id"}}},
        {"delivery_orders",
         {{"order_datetime", "doc_number"},
          {"pos_prefix", "doc_prefix", "doc_number"},
          {"pos_prefix", "doc_number"},
          {"synced"}}},
        {"delivery_orders_content", {{"delivery_order_id"}}},
        {"payment_transactions", {{"reference_id"}, {"synced"}}},
        {"payment_transactions_bankart", {{"payment_trans_id"}}},
        {"payment_transactions_bankart_log", {{"synced"}}},
        {"payment_transactions_moneta", {{"payment_trans_id"}}},
    };
    return map;
}

// Writes one statement for each column list of the table. For invoices the first is "CREATE INDEX
// IF NOT EXISTS idx_invoices_invoice_datetime_doc_number ON invoices (invoice_datetime,
// doc_number);". The name is made of the table and its columns, so two different column lists of a
// table get different names, and a changed list yields a new index while one created under the
// earlier name is not touched by these statements.
QStringList indexStatements(const QString& table)
{
    QStringList statements;
    // A table that is not in the map, such as employees or positions, gives an empty list here and
    // so no statements. The reverse goes unnoticed too: map entries are only looked up by the
    // names in tableColumns(), so a misspelt table name would simply never be used.
    for (const QStringList& columns : indexColumns().value(table)) {
        // Index names share one namespace across the whole database, which is why the table is
        // part of the name: synced is indexed in several tables, and idx_partners_synced and
        // idx_shifts_synced stay apart.
        statements << QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_%2 ON %1 (%3);")
                          .arg(table, columns.join(QLatin1Char('_')),
                               columns.join(QStringLiteral(", ")));
    }
    return statements;
}

// What the public queries read, derived once from the two lists above. The three hashes have the
// table name as their key and hold an entry for every listed table, so a missing key means an
// unknown table.
struct Index
{
    // In the order of tableColumns(), which a hash would not keep; _tables() hands out this list.
    QList<TableSchema> entries;
    // The names in creation order, for callers that need the sequence.
    QHash<QString, QStringList> columns;
    // The same names as a set, so that a membership test does not walk through a table with dozens
    // of columns.
    QHash<QString, QSet<QString>> columnSets;
    // The subset of columns whose declared type makes SQLite store numbers.
    QHash<QString, QSet<QString>> numberColumns;
};

// SQLite's rules for the affinity of a declared type, in their order: INTEGER, TEXT, BLOB (or
// none), REAL, else NUMERIC. The first, fourth and fifth make numbers of what they store.
bool storesNumbers(const char* declaredType)
{
    const QString type = QString::fromLatin1(declaredType).toUpper();
    // Tested first because INT outranks the text words: a type holding both INT and CHAR counts as
    // INTEGER. TINYINT(1), SMALLINT(3) and "INTEGER PRIMARY KEY AUTOINCREMENT" all end here.
    if (type.contains(QLatin1String("INT"))) {
        return true;
    }
    // CHAR(50) and TEXT stop here. A value such as "007" in a text column therefore keeps its
    // leading zeros, whereas a number column would turn it into 7.
    for (const char* text : {"CHAR", "CLOB", "TEXT"}) {
        if (type.contains(QLatin1String(text))) {
            return false;
        }
    }
    // What remains is REAL or NUMERIC, both of which store numbers, so they need no separate test;
    // DECIMAL(18,6) comes out true as NUMERIC. An empty type has no affinity to numbers and is
    // treated like BLOB.
    return !type.isEmpty() && !type.contains(QLatin1String("BLOB"));
}

// Returns the one shared index, built by the first call. C++ guarantees that the initialisation of
// a local static runs once even when several threads arrive together, and the object is const
// afterwards. References and pointers into it therefore stay valid until the program ends, which
// find() and _tables() depend on.
const Index& index()
{
    static const Index built = [] {
        Index idx;
        for (const TableColumns& t : tableColumns()) {
            const QString table = QLatin1String(t.table);
            // The values follow the member order of TableSchema: name, creation statement, index
            // statements. Both kinds of statement are finished here, so later calls only read
            // them.
            TableSchema entry{table, creationText(t), indexStatements(table)};
            QStringList names;
            QSet<QString> numbers;
            // One pass fills the ordered names and the number columns together. For schedule the
            // names are id, enabled, day, time_start, time_end and order_num, and the number
            // columns are the same without time_start and time_end, which are CHAR(8).
            for (const Column& c : t.columns) {
                names << QLatin1String(c.name);
                if (storesNumbers(c.type)) {
                    numbers.insert(QLatin1String(c.name));
                }
            }
            idx.numberColumns.insert(entry.table, numbers);
            idx.columns.insert(entry.table, names);
            idx.columnSets.insert(entry.table, QSet<QString>(names.cbegin(), names.cend()));
            idx.entries << entry;
        }
        return idx;
    }();
    return built;
}

} // namespace

// A reference to the shared list, with the tables in the order in which they are declared; the
// caller copies nothing and must not expect to change it.
const QList<TableSchema>& DatabaseSchema::_tables()
{
    return index().entries;
}

// Walks the list, which is short enough to need no hash. The comparison is case-sensitive, unlike
// SQLite's own treatment of table names, so "Invoices" finds nothing. The pointer belongs to the
// shared index and must not be deleted; it is nullptr for an unknown table, so callers have to
// check it.
const TableSchema* DatabaseSchema::find(const QString& table)
{
    for (const TableSchema& entry : index().entries) {
        if (entry.table == table) {
            return &entry;
        }
    }
    return nullptr;
}

// An unknown table gives an empty list, which no listed table does, as each has at least its id.
QStringList DatabaseSchema::columnNames(const QString& table)
{
    return index().columns.value(table);
}

// False for an unknown table as well as for an unknown column. Names must match in case. The
// answer describes the declared layout, not the columns that a particular database file really
// has.
bool DatabaseSchema::hasColumn(const QString& table, const QString& column)
{
    const auto it = index().columnSets.constFind(table);
    // The end check has to come first, as the iterator of an unknown table may not be
    // dereferenced. Both calls of index() return the same object, so the two iterators belong to
    // one hash. constFind() gives access to the stored set, where value() would return a set
    // object of its own.
    return it != index().columnSets.constEnd() && it->contains(column);
}

// Answers from the prepared sets instead of reading the type again. False covers three cases: a
// text column, an unknown column and an unknown table. Where the difference matters, hasColumn()
// has to be asked as well. For invoices, doc_number and total amounts like amount_receive give
// true, while doc_prefix gives false even though it may hold only digits.
bool DatabaseSchema::storesNumbers(const QString& table, const QString& column)
{
    const auto it = index().numberColumns.constFind(table);
    return it != index().numberColumns.constEnd() && it->contains(column);
}

// Cuts a creation statement into its column definitions, in order. From "CREATE TABLE t (a
// INTEGER, b DECIMAL(18,6) DEFAULT 0.000000);" come "a INTEGER" and "b DECIMAL(18,6) DEFAULT
// 0.000000". Quotes are not followed, so a default text must not contain a comma or a bracket;
// none of the defaults listed above does.
QStringList DatabaseSchema::columnDefinitions(const QString& createStatement)
{
    const qsizetype open = createStatement.indexOf(QLatin1Char('('));
    // The last closing bracket is the one that ends the column list; the first would belong to a
    // type such as CHAR(50). A statement without a bracket pair in the right order gives an empty
    // list.
    const qsizetype close = createStatement.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open) {
        return {};
    }
    const QString inner = createStatement.mid(open + 1, close - open - 1);
    QStringList out;
    // Counts the open brackets within the column list. In the example the comma of (18,6) is met
    // at depth 1 and stays part of its definition, while the comma after INTEGER is met at depth 0
    // and separates two columns.
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar ch = inner[i];
        if (ch == QLatin1Char('(')) {
            ++depth;
        } else if (ch == QLatin1Char(')')) {
            --depth;
        } else if (ch == QLatin1Char(',') && depth == 0) {
            // Trimming removes the blank that may follow a comma, so the employees statement and
            // the others give definitions of the same form. The next definition starts right
            // behind the comma.
            out << inner.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    // No comma follows the last definition, so it is added after the loop. For the same reason an
    // empty pair of brackets gives a list with one empty text, not an empty list.
    out << inner.mid(start).trimmed();
    return out;
}

// Takes the first word of a definition as returned by columnDefinitions(): "price DECIMAL(18,6)
// DEFAULT 0.000000" gives "price". Only a blank ends the name, and a definition without one is
// returned whole. Quotation marks around a name would be kept, and a table constraint would yield
// its first key word, so the input should be a plain column definition.
QString DatabaseSchema::columnName(const QString& definition)
{
    const QString trimmed = definition.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    return blank < 0 ? trimmed : trimmed.left(blank);
}

// Reads the name back out of a statement from indexStatements(): "CREATE INDEX IF NOT EXISTS
// idx_partners_synced ON partners (synced);" gives "idx_partners_synced".
QString DatabaseSchema::indexName(const QString& indexStatement)
{
    static const QString lead = QStringLiteral("CREATE INDEX IF NOT EXISTS ");
    // The opening words must match exactly, in case and spacing. Anything else, such as a CREATE
    // UNIQUE INDEX statement, gives an empty name, which callers can tell from a real one.
    if (!indexStatement.startsWith(lead)) {
        return {};
    }
    const QString rest = indexStatement.mid(lead.size());
    // The name ends at the blank before ON. Table and column names contain no blanks, so the
    // generated name cannot be cut short. If no blank follows, indexOf() gives -1 and left() then
    // returns the whole rest.
    return rest.left(rest.indexOf(QLatin1Char(' ')));
}
