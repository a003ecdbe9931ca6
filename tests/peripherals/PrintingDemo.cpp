/*
 * Supplies the demo content that printing tests feed to the service: print templates fetched from
 * a simulated back office, and a complete invoice as the nested map a template is filled from. The
 * article names and the QR value have functions of their own, which invoiceData calls too, so a
 * test can compare printed output with the very values that went in. Apart from the cached
 * templates nothing is kept between calls.
 */
#include "PrintingDemo.h"

#include "backoffice/BackofficeSim.h"
#include "backoffice/ZelvikAPI.h"
#include "documents/FursCode.h"

namespace PrintingDemo {

// Logs in to a simulator started for this call, requests the invoice, order and delivery order
// templates, and waits for each reply on the event loop. Returns an empty map if any step fails.
QVariantMap templates()
{
    // Filled only by a successful fetch, so later calls skip the simulator, while a failed one
    // leaves it empty and the next call tries again.
    static QVariantMap cached;
    if (!cached.isEmpty())
        return cached;
    BackofficeSim sim;
    if (!sim.start())
        return {};
    // Must come before the connection is opened, otherwise the request would not go to the
    // simulator.
    sim.pointRegisterAtIt();
    ZelvikAPI::_init(QStringLiteral("si"));
    QVariantMap reply;
    // Serves purely as the identity under which the listener is added and removed; the address of
    // a static is unique and stays valid.
    const auto key = &cached;
    // Writes to a local variable by reference, so the listener must be gone before this function
    // returns.
    ZelvikAPI::addEventListener(QStringLiteral("complete"), key,
                                [&](const CustomEvent& e) { reply = e.params(); });
    bool ok = ZelvikAPI::_connect(BackofficeSim::demoUser(), BackofficeSim::demoPassword(),
                                  BackofficeSim::demoCode());
    // Once a step has failed, ok keeps the later requests and their long waits from running. An
    // empty reply counts as not yet arrived.
    ok = ok && testloop::runUntil([&] { return !reply.isEmpty(); }, 15000);
    // The reply can be seen while the request still counts as in progress; the next action waits
    // until it has ended.
    testloop::runUntil([] { return !ZelvikAPI::_isInProgress(); }, 5000);
    // Without this the second wait would end at once on the login reply, and that would be cached
    // as the templates.
    reply.clear();
    ok = ok && ZelvikAPI::_call_action(QStringLiteral("get_print_templates"),
                                       {{"invoice", 1}, {"order", 1}, {"delivery_order", 1}});
    ok = ok && testloop::runUntil([&] { return !reply.isEmpty(); }, 15000);
    testloop::runUntil([] { return !ZelvikAPI::_isInProgress(); }, 5000);
    // Reached on failure as well as success, since nothing returns between adding the listener and
    // this line.
    ZelvikAPI::removeAllListeners(key);
    if (ok)
        cached = reply.value(QStringLiteral("data")).toMap();
    return cached;
}

QStringList names()
{
    // The first two names can be written in cp852. The third cannot, because of è and û, and so
    // exercises text outside the printer's character set.
    return {QStringLiteral("Čokolada Ćevapčići Žganci Šumi Đuveč"),
            QStringLiteral("čćžšđ ąęłńóśźż ĄĘŁŃÓŚŹŻ"), QStringLiteral("Crème brûlée é")};
}

QString qrValue()
{
    // Uses the same code, issue time and tax number digits as the invoice fields below, so the QR
    // value agrees with the printed text.
    return FursCode::qrValue(QStringLiteral("e443398f2822c61c1cc2fa37d23981f6"),
                             QStringLiteral("2026-03-14 09:30:00"), QStringLiteral("12345678"));
}

// Builds an invoice with the given number of article rows. Amounts are ready-made strings with a
// decimal comma, and the rest of the content is the same for every count.
QVariantMap invoiceData(int lines)
{
    QVariantList rows;
    const QStringList titles = names();
    for (int i = 0; i < lines; ++i) {
        // Codes are padded to three digits, so the first row is A001. Names repeat after the third
        // row, giving the fourth row the first name again, and only the first row carries a note.
        rows.append(
            QVariantMap{{"art_code", QStringLiteral("A%1").arg(i + 1, 3, 10, QLatin1Char('0'))},
                        {"art_title", titles.at(i % titles.size())},
                        {"art_note", i == 0 ? QStringLiteral("brez sladkorja") : QString()},
                        {"art_unit", "kos"},
                        {"art_vat_percents", "22"},
                        {"art_vat_char", "A"},
                        {"art_price_novat", "2,05"},
                        {"art_price", "2,50"},
                        {"art_quantity", "2"},
                        {"art_discount_percents", "0"},
                        {"art_total_price", "5,00"},
                        {"art_lot_number", ""}});
    }
    const QString qr = qrValue();
    // The long codes are given whole and also as two halves of 16 characters, which must join to
    // the whole: zoi1 followed by zoi2 is zoi, and likewise for eor.
    const QVariantMap fiscal{{"zoi", "e443398f2822c61c1cc2fa37d23981f6"},
                             {"eor", "a1b2c3d4e5f60718293a4b5c6d7e8f90"},
                             {"barcode_value", qr},
                             {"zoi1", "e443398f2822c61c"},
                             {"zoi2", "1cc2fa37d23981f6"},
                             {"eor1", "a1b2c3d4e5f60718"},
                             {"eor2", "293a4b5c6d7e8f90"}};
    const QVariantMap partner{{"service_date", "14.03.2026"},
                              {"partner_code", "P01"},
                              {"partner_title", "Łódź Żółć d.o.o."},
                              {"partner_title2", ""},
                              {"partner_address", "Ulica 1"},
                              {"partner_zip", "1000"},
                              {"partner_city", "Ljubljana"},
                              {"partner_vat_num", "SI12345678"},
                              {"partner_tel", ""},
                              {"partner_email", ""}};
    // Each row is 2 pieces at 2,50, so 5,00 per row and "15,00" for three. The fixed tax figures
    // 12,30 and 2,70 add up to that same three-row total.
    const QString total = QStringLiteral("%1,00").arg(lines * 5);
    return {{"company_title", "Želvik d.o.o."},
            {"company_address", "Šmartinska 1"},
            {"company_zip", "1000"},
            {"company_city", "Ljubljana"},
            {"company_vat_num", "SI12345678"},
            {"invoice_number", "P1-B1-17"},
            {"print_title", "Račun P1-B1-17"},
            {"invoice_date", "14.03.2026"},
            {"invoice_time", "09:30"},
            {"ref_doc_title", ""},
            {"text_intro", ""},
            {"text_outro", "Hvala!"},
            {"note", ""},
            {"partner_title", "Łódź Żółć d.o.o."},
            {"partner", partner},
            {"art_row", rows},
            {"art_total", total},
            {"vat_row", QVariantList{QVariantMap{{"vat_char", "A"},
                                                 {"vat_row_percents", "22"},
                                                 {"vat_row_novat_total", "12,30"},
                                                 {"vat_row_vat_total", "2,70"},
                                                 {"vat_row_total", total}}}},
            {"vat_novat_total", "12,30"},
            {"vat_vat_total", "2,70"},
            {"vat_total", total},
            {"fiscal_data", fiscal},
            {"payment_type", "Gotovina"},
            {"payment_row",
             QVariantList{QVariantMap{{"payment_title", "Gotovina"}, {"payment_total", total}}}},
            {"transaction_row", QVariantList()},
            {"transaction_moneta_row", QVariantList()},
            {"pos_title", "Blagajna 1"},
            {"position_title", ""},
            {"employee_title", "ANA"}};
}

} // namespace PrintingDemo
