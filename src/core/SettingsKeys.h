/*
 * Names the entries of the maps that Settings keeps, so that writers and readers share one
 * spelling. The text, not the identifier, goes into the stored JSON: changing a text leaves the
 * value saved under the old one unread, while renaming an identifier does no harm to stored data.
 * Which map a key belongs to is not part of the key; it follows from the Settings operation used,
 * with `code` as the one key that is redirected.
 */
#pragma once

#include <QString>

// Every key of the settings, credentials and print-template objects. Values are texts;
// switches are "1" (on) and "0" (off), and an absent or empty entry reads as off, 0 or the
// reader's default (see Settings).
namespace SettingsKeys {

// Feature switches and business options (written by the settings synchronisation).
inline const QString orders = QStringLiteral("orders");
// Keys are looked up by their exact text, so this entry and `orders` are independent in spite of
// the shared word.
inline const QString delivery_orders = QStringLiteral("delivery_orders");
inline const QString delivery_orders_default_partner =
    QStringLiteral("delivery_orders_default_partner");
// Settings::integer reads both "2" and "2.0" as 2, but gives the caller's fallback for "1.5" and
// for an empty entry.
inline const QString delivery_orders_print_copies = QStringLiteral("delivery_orders_print_copies");
inline const QString partners = QStringLiteral("partners");
inline const QString partners_cat_id = QStringLiteral("partners_cat_id");
inline const QString positions = QStringLiteral("positions");
inline const QString shifts = QStringLiteral("shifts");
// Settings::number expects a decimal point: "12.50" gives 12.5, while "12,50" gives the fallback.
inline const QString amount_min = QStringLiteral("amount_min");
inline const QString cash_deposit = QStringLiteral("cash_deposit");
inline const QString schedule = QStringLiteral("schedule");
inline const QString payment_bankart = QStringLiteral("payment_bankart");
inline const QString payment_moneta = QStringLiteral("payment_moneta");
// The choice of reader matters for values other than "1" and "0": "2" is off for Settings::isOn
// and on for Settings::isNonZero.
inline const QString print_duplicate = QStringLiteral("print_duplicate");
inline const QString boot_autosync = QStringLiteral("boot_autosync");
// With the default fallback an absent entry and a stored "0" both read as 0. A reader that must
// tell them apart has to pass another fallback.
inline const QString history_limit = QStringLiteral("history_limit");

// Device, company, business unit and business premise.
inline const QString device_id = QStringLiteral("device_id");
inline const QString device_title = QStringLiteral("device_title");
inline const QString device_type = QStringLiteral("device_type");
inline const QString device_msg = QStringLiteral("device_msg");
inline const QString device_lang = QStringLiteral("device_lang");
inline const QString company_title = QStringLiteral("company_title");
inline const QString company_address = QStringLiteral("company_address");
// Settings::text gives the same empty text for an absent and an empty entry, so code that joins
// address lines needs only one test.
inline const QString company_address2 = QStringLiteral("company_address2");
inline const QString company_zip = QStringLiteral("company_zip");
inline const QString company_city = QStringLiteral("company_city");
inline const QString company_is_vat = QStringLiteral("company_is_vat");
inline const QString company_vat_num = QStringLiteral("company_vat_num");
inline const QString company_country = QStringLiteral("company_country");
inline const QString company_country_id = QStringLiteral("company_country_id");
inline const QString company_state = QStringLiteral("company_state");
// Settings does not fall back from the bu_ entries to the company_ ones. A reader that wants that
// passes the company's value as the fallback of Settings::text.
inline const QString bu_id = QStringLiteral("bu_id");
inline const QString bu_title = QStringLiteral("bu_title");
inline const QString bu_address = QStringLiteral("bu_address");
inline const QString bu_address2 = QStringLiteral("bu_address2");
inline const QString bu_zip = QStringLiteral("bu_zip");
inline const QString bu_city = QStringLiteral("bu_city");
inline const QString bu_country = QStringLiteral("bu_country");
inline const QString bu_state = QStringLiteral("bu_state");
inline const QString bp_id = QStringLiteral("bp_id");
inline const QString bp_title = QStringLiteral("bp_title");
inline const QString bp_prefix = QStringLiteral("bp_prefix");

// Document numbering.
inline const QString doc_format = QStringLiteral("doc_format");
inline const QString doc_prefix = QStringLiteral("doc_prefix");
inline const QString doc_num_length = QStringLiteral("doc_num_length");
inline const QString doc_fy_reset = QStringLiteral("doc_fy_reset");
inline const QString doc_fyear = QStringLiteral("doc_fyear");
// Number and year are separate entries and so take two writes, each saving the whole settings map.
// Between the two, the store holds the new value of one beside the old value of the other.
inline const QString doc_last_number = QStringLiteral("doc_last_number");
inline const QString doc_last_year = QStringLiteral("doc_last_year");
// Kept apart from doc_last_number, so that writing one leaves the other as it was.
inline const QString orders_doc_last_number = QStringLiteral("orders_doc_last_number");
inline const QString orders_doc_last_year = QStringLiteral("orders_doc_last_year");
inline const QString delivery_orders_doc_last_number =
    QStringLiteral("delivery_orders_doc_last_number");
inline const QString delivery_orders_doc_last_year =
    QStringLiteral("delivery_orders_doc_last_year");

// Number, date and time formats and currency.
inline const QString number_decimal_precision = QStringLiteral("number_decimal_precision");
// 0 is a possible precision and also the default fallback of Settings::integer, so a reader with
// another default must pass it.
inline const QString number_art_decimal_precision = QStringLiteral("number_art_decimal_precision");
// Has no effect on how settings are read back: Settings::number parses with a point whatever is
// stored here.
inline const QString number_decimal_separator = QStringLiteral("number_decimal_separator");
// Settings::text does not trim, so a single space stored here comes back as a space.
inline const QString number_thousand_separator = QStringLiteral("number_thousand_separator");
inline const QString date_format = QStringLiteral("date_format");
inline const QString time_format = QStringLiteral("time_format");
inline const QString currency = QStringLiteral("currency");
inline const QString currency_title = QStringLiteral("currency_title");

// Printer (setup screen, printer tab).
inline const QString printing_type = QStringLiteral("printing_type");
inline const QString printing_LAN_address = QStringLiteral("printing_LAN_address");
// Settings::integer does not limit its result to port numbers: "70000" comes back as 70000, so the
// range is for the caller to check.
inline const QString printing_LAN_port = QStringLiteral("printing_LAN_port");
inline const QString printing_BT_title = QStringLiteral("printing_BT_title");
inline const QString printing_BT_mac = QStringLiteral("printing_BT_mac");
inline const QString printing_cut_paper = QStringLiteral("printing_cut_paper");
inline const QString printing_open_drawer = QStringLiteral("printing_open_drawer");
inline const QString printing_encoding = QStringLiteral("printing_encoding");

// Payment terminal (setup screen, payment-terminal tab).
inline const QString pos_terminal_type = QStringLiteral("pos_terminal_type");
inline const QString pos_terminal_LAN_address = QStringLiteral("pos_terminal_LAN_address");
inline const QString pos_terminal_LAN_port = QStringLiteral("pos_terminal_LAN_port");
inline const QString pos_terminal_ecr_slip_print = QStringLiteral("pos_terminal_ecr_slip_print");

// Display, input and login.
inline const QString hide_virtual_keyboard = QStringLiteral("hide_virtual_keyboard");
inline const QString hide_mouse = QStringLiteral("hide_mouse");
inline const QString zoom = QStringLiteral("zoom");
inline const QString autologout = QStringLiteral("autologout");
// The entry is a bare number without a unit, so the code that writes it and the code that reads it
// must agree on one.
inline const QString autologout_timeout = QStringLiteral("autologout_timeout");
inline const QString first_login = QStringLiteral("first_login");

// Addresses of other machines allowed to hand over documents on the transfer socket.
inline const QString transfer_allowed_senders = QStringLiteral("transfer_allowed_senders");

// Synchronisation state.
inline const QString sync_force = QStringLiteral("sync_force");
inline const QString sync_force_types = QStringLiteral("sync_force_types");
inline const QString sync_last_date = QStringLiteral("sync_last_date");
inline const QString last_sync_partners = QStringLiteral("last_sync_partners");

// Credentials object. The activation code is a secret as well and lives there, under
// the same key, whichever write operation is given it.
inline const QString code = QStringLiteral("code");
// Unlike `code`, this key and `pass` are not redirected. They must be written with
// _writeLocalEncryptedSettings and read with Settings::secret; _writeLocalSettings would put them
// in the ordinary settings store.
inline const QString user = QStringLiteral("user");
inline const QString pass = QStringLiteral("pass");
// Not the same entry as device_id: the texts differ, and as a credential this one is read with
// Settings::secret.
inline const QString deviceID = QStringLiteral("deviceID");

// Print-template object: the kinds of template markup.
namespace PrintTemplate {
// These keys are looked up in the templates map alone, so `order` here cannot clash with `orders`
// above. Settings treats the kind as a plain map key, so a further kind needs no change there.
inline const QString invoice = QStringLiteral("invoice");
inline const QString order = QStringLiteral("order");
inline const QString delivery_order = QStringLiteral("delivery_order");
} // namespace PrintTemplate

} // namespace SettingsKeys
