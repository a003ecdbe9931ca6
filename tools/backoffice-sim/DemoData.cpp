/*
 * Builds each block of a fixed demo business as new JSON on every call and keeps no state between
 * calls. settings() is the widest: it nests the results of paymentTypes() and schedule(), adds the
 * company's tax number and finally lets the caller's overrides replace values, with typed()
 * choosing between number and text. Positions, payment types and partners each use a local add
 * lambda that turns one row of arguments into an object, so the key names stand in one place per
 * list. Tax numbers are kept as bases and completed by Checksums::taxNumber().
 */
#include "DemoData.h"

#include "Checksums.h"

namespace {

// manager is sent as it is and also decides the report rights: a non-zero value gives
// reports_employees and reports_vats, while 0 gives reports_self_traffic_only instead. The other
// report flags are 1 either way. The tax number goes out without the SI prefix that the company
// and the partners get. The card number follows from the id: employee 2 has C9002.
QJsonObject employee(int id, const char* code, const QString& name, const QString& surname,
                     const char* taxBase, int manager, const char* pin, const char* posCode)
{
    const bool m = manager != 0;
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("code"), QString::fromLatin1(code)},
        {QStringLiteral("name"), name},
        {QStringLiteral("surname"), surname},
        {QStringLiteral("vat_num"), Checksums::taxNumber(QString::fromLatin1(taxBase))},
        {QStringLiteral("manager"), manager},
        {QStringLiteral("pin_num"), QString::fromLatin1(pin)},
        {QStringLiteral("card_num"), QStringLiteral("C%1").arg(9000 + id)},
        {QStringLiteral("pos_code"), QString::fromLatin1(posCode)},
        {QStringLiteral("em_foreign"), 0},
        {QStringLiteral("reports"), 1},
        {QStringLiteral("reports_employees"), m ? 1 : 0},
        {QStringLiteral("reports_summary"), 1},
        {QStringLiteral("reports_vats"), m ? 1 : 0},
        {QStringLiteral("reports_articles"), 1},
        {QStringLiteral("reports_services"), 1},
        {QStringLiteral("reports_self_traffic_only"), m ? 0 : 1},
        {QStringLiteral("image_file"), QString()},
    };
}

// Makes a number of the text only if that number prints back as the very same text. So 30 becomes
// a number, while 007, +5, 1.0 and an empty text stay text, which keeps leading zeros and version
// strings intact.
QJsonValue typed(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (ok && QString::number(n) == text) {
        return n;
    }
    return text;
}

} // namespace

// Returns the bare number; settings() puts SI in front of it for company_data.
QString DemoData::companyTaxNumber()
{
    return Checksums::taxNumber(QStringLiteral("5846793"));
}

// doc_last_number and delivery_orders_doc_last_number carry the next number, not the last one
// used, so the caller passes them already advanced. Flags are sent as the numbers 0 and 1, not as
// JSON booleans.
QJsonObject DemoData::settings(const QString& companyTitle, int year, int nextInvoice,
                               int nextDeliveryOrder, const QMap<QString, QString>& overrides)
{
    QJsonObject s{
        {QStringLiteral("req_app_version"), QStringLiteral("1.0")},
        {QStringLiteral("fyear"), year},
        {QStringLiteral("device_id"), 1},
        {QStringLiteral("device_title"), QStringLiteral("Blagajna 1")},
        {QStringLiteral("device_type"), QStringLiteral("pos")},
        {QStringLiteral("device_msg"), QStringLiteral("Dobrodošli! Demo blagajna")},
        {QStringLiteral("device_lang"), QStringLiteral("si")},
        {QStringLiteral("partners"), 1},
        {QStringLiteral("partners_cat_id"), 3},
        {QStringLiteral("positions"), 1},
        {QStringLiteral("history_limit"), 30},
        {QStringLiteral("date_format"), QStringLiteral("d.m.Y")},
        {QStringLiteral("time_format"), 1},
        {QStringLiteral("decimal_precision"), 2},
        {QStringLiteral("art_decimal_precision"), 4},
        {QStringLiteral("decimal_separator"), QStringLiteral(",")},
        {QStringLiteral("thousands_sepearator"), QStringLiteral(".")},
        {QStringLiteral("doc_fy_reset"), 1},
        {QStringLiteral("doc_format"), QStringLiteral("1")},
        {QStringLiteral("doc_last_number"), nextInvoice},
        {QStringLiteral("doc_prefix"), devicePrefix()},
        {QStringLiteral("doc_num_length"), 6},
        {QStringLiteral("business_premise_id"), 1},
        {QStringLiteral("business_premise_title"), QStringLiteral("Poslovni prostor Center")},
        {QStringLiteral("business_premise_prefix"), premisePrefix()},
        {QStringLiteral("orders"), 0},
        {QStringLiteral("delivery_orders"), 1},
        {QStringLiteral("delivery_orders_print_copies"), 1},
        {QStringLiteral("delivery_orders_default_partner"), 0},
        {QStringLiteral("delivery_orders_doc_last_number"), nextDeliveryOrder},
        {QStringLiteral("currency"), 978},
        {QStringLiteral("currency_title"), QStringLiteral("EUR")},
        {QStringLiteral("print_duplicate"), 1},
        {QStringLiteral("boot_autosync"), 1},
        {QStringLiteral("schedule"), 1},
        {QStringLiteral("shifts"), 1},
        {QStringLiteral("amount_min"), 50},
        {QStringLiteral("cash_deposit"), 1},
        {QStringLiteral("payment_bankart"), 1},
        {QStringLiteral("payment_moneta"), 1},
        {QStringLiteral("company_data"),
         QJsonObject{{QStringLiteral("title"), companyTitle},
                     {QStringLiteral("address"), QStringLiteral("Trubarjeva cesta 14")},
                     {QStringLiteral("address2"), QString()},
                     {QStringLiteral("zip"), QStringLiteral("1000")},
                     {QStringLiteral("city"), QStringLiteral("Ljubljana")},
                     {QStringLiteral("is_vat"), 1},
                     {QStringLiteral("vat_num"), QStringLiteral("SI") + companyTaxNumber()},
                     {QStringLiteral("country"), QStringLiteral("Slovenija")},
                     {QStringLiteral("country_id"), 200},
                     {QStringLiteral("state"), QString()}}},
        {QStringLiteral("bu_data"),
         QJsonObject{{QStringLiteral("id"), 1},
                     {QStringLiteral("title"), QStringLiteral("Kavarna Center")},
                     {QStringLiteral("address"), QStringLiteral("Trubarjeva cesta 14")},
                     {QStringLiteral("address2"), QString()},
                     {QStringLiteral("zip"), QStringLiteral("1000")},
                     {QStringLiteral("city"), QStringLiteral("Ljubljana")},
                     {QStringLiteral("country"), QStringLiteral("Slovenija")},
                     {QStringLiteral("state"), QString()}}},
        {QStringLiteral("payment_types"), paymentTypes()},
        {QStringLiteral("schedule_data"), schedule()},
    };
    // Runs once the object is complete, so an override beats the fixed values and the arguments
    // alike: doc_last_number set to 500 wins over nextInvoice. insert() replaces an existing key
    // and adds an unknown one, so a misspelt key ends up as an extra field without any notice.
    // Only top-level keys are reached; an override named company_data would swap the whole object
    // for a single value.
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        s.insert(it.key(), typed(it.value()));
    }
    return s;
}

// One manager and two others, so both sets of rights from employee() occur.
QJsonArray DemoData::employees()
{
    return QJsonArray{
        employee(1, "E001", QStringLiteral("Ana"), QStringLiteral("Novak"), "1029384", 1, "1234",
                 "AN"),
        employee(2, "E002", QStringLiteral("Marko"), QStringLiteral("Kovač"), "2938475", 0, "1111",
                 "MK"),
        employee(3, "E003", QStringLiteral("Špela"), QStringLiteral("Žagar"), "3847569", 0, "2222",
                 "ŠŽ"),
    };
}

// A two-level tree in one flat list: sub_id 0 marks a group, and any other value is the id of the
// group an entry belongs to. The groups come ahead of the entries that refer to them. order_num
// counts within its group and so starts again at 1 in each.
QJsonArray DemoData::positions()
{
    QJsonArray list;
    auto add = [&](int id, int sub, const char* color, const QString& title, int order) {
        list.append(QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("sub_id"), sub},
                                {QStringLiteral("color"), QString::fromLatin1(color)},
                                {QStringLiteral("title"), title},
                                {QStringLiteral("order_num"), order}});
    };
    add(1, 0, "2E9E5B", QStringLiteral("Notranjost"), 1);
    add(2, 0, "F2A900", QStringLiteral("Terasa"), 2);
    add(3, 0, "3B7DD8", QStringLiteral("Šank"), 3);
    // Tables of group 1 get ids 11 to 16, those of group 2 ids 21 to 24. A group has room for ten
    // this way: an eleventh table here would get 21, the id of Terasa 1.
    for (int i = 1; i <= 6; ++i) {
        add(10 + i, 1, "", QStringLiteral("Miza %1").arg(i), i);
    }
    for (int i = 1; i <= 4; ++i) {
        add(20 + i, 2, "", QStringLiteral("Terasa %1").arg(i), i);
    }
    add(31, 3, "D64541", QStringLiteral("Šank levo"), 1);
    add(32, 3, "D64541", QStringLiteral("Šank desno"), 2);
    return list;
}

// payment_system is filled for the card and mobile types and empty for the others. settings() sets
// its payment_bankart and payment_moneta flags by itself, so adding or dropping such a type here
// does not change them.
QJsonArray DemoData::paymentTypes()
{
    QJsonArray list;
    auto add = [&](int id, const QString& title, int docConnect, const char* system,
                   int defaultEnabled, double defaultValue, int order) {
        list.append(QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("title"), title},
                                {QStringLiteral("doc_connect"), docConnect},
                                {QStringLiteral("payment_system"), QString::fromLatin1(system)},
                                {QStringLiteral("default_value_enabled"), defaultEnabled},
                                {QStringLiteral("default_value"), defaultValue},
                                {QStringLiteral("order_num"), order}});
    };
    add(1, QStringLiteral("Gotovina"), 0, "", 0, 0, 1);
    add(2, QStringLiteral("Plačilna kartica"), 0, "bankart_terminal", 0, 0, 2);
    add(3, QStringLiteral("Mobilno plačilo"), 0, "monetaAPI", 0, 0, 3);
    add(4, QStringLiteral("Darilni bon"), 1, "", 0, 0, 4);
    // The one type with default_value_enabled set, so its 6.5 counts as a default; the others pass
    // 0 for both.
    add(5, QStringLiteral("Bon za malico"), 0, "", 1, 6.5, 5);
    return list;
}

QJsonArray DemoData::schedule()
{
    // day 1 is Sunday; Friday and Saturday run past midnight.
    struct Day
    {
        int day;
        const char* start;
        const char* end;
    };
    // An end earlier than the start lies on the next day: day 6 opens at 07:00 and closes at
    // 02:00, 19 hours later. No other field marks this, so a reader has to compare the two times.
    // Keep the leading zeros, with which the times also compare correctly as text.
    static const Day days[] = {{1, "09:00:00", "14:00:00"}, {2, "07:00:00", "22:00:00"},
                               {3, "07:00:00", "22:00:00"}, {4, "07:00:00", "22:00:00"},
                               {5, "07:00:00", "22:00:00"}, {6, "07:00:00", "02:00:00"},
                               {7, "08:00:00", "02:00:00"}};
    QJsonArray list;
    for (const Day& d : days) {
        // The day doubles as id and order_num, so there can be only one row per day.
        list.append(QJsonObject{{QStringLiteral("id"), d.day},
                                {QStringLiteral("enabled"), 1},
                                {QStringLiteral("day"), d.day},
                                {QStringLiteral("time_start"), QString::fromLatin1(d.start)},
                                {QStringLiteral("time_end"), QString::fromLatin1(d.end)},
                                {QStringLiteral("order_num"), d.day}});
    }
    return list;
}

// A customer who is a person has the full name in title, as name and surname stay empty in all
// rows. code is what tells the partners apart here, so each new row needs its own.
QJsonArray DemoData::partners()
{
    QJsonArray list;
    auto add = [&](const char* code, const QString& title, const QString& title2,
                   const QString& address, const char* zip, const QString& city,
                   const char* taxBase, double discount, const char* tel, const char* email) {
        // A null taxBase stands for a partner without a VAT number. is_vat and vat_num both follow
        // from the empty result, which gives 0 and an empty text instead of a lone SI. The test is
        // on the pointer, so pass nullptr and not an empty text, which would still go to
        // taxNumber().
        const QString tax =
            taxBase ? Checksums::taxNumber(QString::fromLatin1(taxBase)) : QString();
        list.append(QJsonObject{
            {QStringLiteral("code"), QString::fromLatin1(code)},
            {QStringLiteral("title"), title},
            {QStringLiteral("title2"), title2},
            {QStringLiteral("name"), QString()},
            {QStringLiteral("surname"), QString()},
            {QStringLiteral("address"), address},
            {QStringLiteral("address2"), QString()},
            {QStringLiteral("zip"), QString::fromLatin1(zip)},
            {QStringLiteral("city"), city},
            {QStringLiteral("country"), QStringLiteral("Slovenija")},
            {QStringLiteral("country_id"), 200},
            {QStringLiteral("state"), QString()},
            {QStringLiteral("is_vat"), tax.isEmpty() ? 0 : 1},
            {QStringLiteral("vat_num"), tax.isEmpty() ? QString() : QStringLiteral("SI") + tax},
            {QStringLiteral("discount"), discount},
            {QStringLiteral("tel1"), QString::fromLatin1(tel)},
            {QStringLiteral("tel2"), QString()},
            {QStringLiteral("email"), QString::fromLatin1(email)},
        });
    };
    add("K0001", QStringLiteral("Gradbeništvo Čretnik d.o.o."), QStringLiteral("PE Celje"),
        QStringLiteral("Mariborska cesta 7"), "3000", QStringLiteral("Celje"), "6172839", 5,
        "035551234", "info@cretnik.example");
    add("K0002", QStringLiteral("Šolski center Žalec"), QString(),
        QStringLiteral("Šlandrova ulica 4"), "3310", QStringLiteral("Žalec"), "7281930", 10,
        "037120000", "tajnistvo@sc-zalec.example");
    add("K0003", QStringLiteral("Janez Potočnik s.p."), QString(), QStringLiteral("Cankarjeva 22"),
        "4000", QStringLiteral("Kranj"), "8391045", 0, "041222333", "janez@potocnik.example");
    // The one row that takes the null path above; its e-mail is empty too.
    add("K0004", QStringLiteral("Marija Horvat"), QString(), QStringLiteral("Ob potoku 3"), "2000",
        QStringLiteral("Maribor"), nullptr, 0, "031444555", "");
    add("K0005", QStringLiteral("Łódzka Spółka Handlowa sp. z o.o."),
        QStringLiteral("Oddział Koper"), QStringLiteral("Pristaniška 12"), "6000",
        QStringLiteral("Koper"), "9402156", 3, "056001122", "biuro@lodzka.example");
    return list;
}
