// A receipt of the demo invoice template rendered as the print service renders it: to ESC/POS
// bytes in cp852 (network and Bluetooth printers) and to the page image of an operating-system
// print job. Targets: at least 2,000 receipts of 40 lines a second to bytes, a 400-line one
// within 12 times the 40-line one, at least 50 page images a second.
#include "DemoTemplates.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "peripherals/Printing/PageImage.h"
#include "peripherals/Printing/Printing.h"
#include "peripherals/Printing/TemplateHelper.h"
#include "platform/AppPaths.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Only the article rows grow with `lines`. The totals stay at 100,00 for any length (81,97 net
// plus 22 % VAT of 18,03), so the 40-line and 400-line receipts differ in nothing but their rows.
// Amounts, dates and times are passed as finished text, with no number formatting left to the
// template.
QVariantMap receipt(int lines)
{
    QVariantList rows;
    // Titles with Slovenian, Croatian and Polish letters make the conversion to the printer's code
    // page work on more than plain ASCII.
    const QStringList titles = {"Kava z mlekom", "Čokoladna rezina", "Żurek śląski",
                                "Sok pomarančni", "Đuveč s prilogo"};
    for (int i = 0; i < lines; ++i) {
        // The code is padded to three digits, A001 to A400 for the longest receipt here. The
        // titles repeat every five rows: row index 7 takes title 2.
        rows.append(
            QVariantMap{{"art_code", QStringLiteral("A%1").arg(i + 1, 3, 10, QLatin1Char('0'))},
                        {"art_title", titles.at(i % titles.size())},
                        {"art_note", ""},
                        {"art_unit", "kos"},
                        {"art_vat_percents", "22"},
                        {"art_vat_char", "A"},
                        {"art_price_novat", "2,05"},
                        {"art_price", "2,50"},
                        {"art_quantity", "1"},
                        {"art_discount_percents", "0"},
                        {"art_total_price", "2,50"},
                        {"art_lot_number", ""}});
    }
    return {{"company_title", "Želvik d.o.o."},
            {"company_address", "Šmartinska 1"},
            {"company_zip", "1000"},
            {"company_city", "Ljubljana"},
            {"company_vat_num", "SI12345678"},
            {"invoice_number", "P1-B1-17"},
            {"invoice_date", "14.03.2026"},
            {"invoice_time", "09:30"},
            {"partner_title", ""},
            {"partner", QVariantMap()},
            {"art_row", rows},
            {"art_total", "100,00"},
            {"vat_row", QVariantList{QVariantMap{{"vat_char", "A"},
                                                 {"vat_row_percents", "22"},
                                                 {"vat_row_novat_total", "81,97"},
                                                 {"vat_row_vat_total", "18,03"},
                                                 {"vat_row_total", "100,00"}}}},
            {"vat_novat_total", "81,97"},
            {"vat_vat_total", "18,03"},
            {"vat_total", "100,00"},
            {"fiscal_data",
             QVariantMap{
                 {"zoi", "e443398f2822c61c1cc2fa37d23981f6"},
                 {"eor", "a1b2c3d4e5f60718293a4b5c6d7e8f90"},
                 {"barcode_value", "303413034367878739576059630158836498934123456782603140930002"},
                 {"zoi1", "e443398f2822c61c"},
                 {"zoi2", "1cc2fa37d23981f6"},
                 {"eor1", "a1b2c3d4e5f60718"},
                 {"eor2", "293a4b5c6d7e8f90"}}},
            {"payment_type", "Gotovina"},
            {"payment_row",
             QVariantList{QVariantMap{{"payment_title", "Gotovina"}, {"payment_total", "100,00"}}}},
            {"pos_title", "Blagajna 1"},
            {"employee_title", "ANA"}};
}

// Times the template parser alone: the markup and the values are built once before the loop and
// reused unchanged by each iteration.
void BM_ReceiptToBytes(benchmark::State& state)
{
    const QString markup = DemoTemplates::invoice() + Printing::footerMarkup();
    const QVariantMap data = receipt(static_cast<int>(state.range(0)));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray out =
            TemplateHelper::_parsePrintTemplate(markup, data, QStringLiteral("cp852")).bytes;
        // Summed over the iterations, since the throughput figure below expects the total for the
        // whole run and not the size of one receipt.
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    // One iteration is one receipt, so the reported items per second read directly as receipts per
    // second.
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(bytes);
}
// Ten times the lines in the second run: comparing the two times shows whether the cost grows in
// proportion to the length or faster.
BENCHMARK(BM_ReceiptToBytes)->Arg(40)->Arg(400)->Unit(benchmark::kMicrosecond);

// The same receipt through the same parser as above, but asking for "sprite" output and taking the
// page from the result instead of the bytes.
void BM_ReceiptToPageImage(benchmark::State& state)
{
    const QString markup = DemoTemplates::invoice() + Printing::footerMarkup();
    const QVariantMap data = receipt(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto page = TemplateHelper::_parsePrintTemplate(markup, data, QStringLiteral("utf-8"),
                                                        QStringLiteral("sprite"))
                        .page;
        // Reading the height inside the timed loop makes the finished page count as used, and any
        // work needed to answer is measured with it.
        benchmark::DoNotOptimize(page->contentHeight());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceiptToPageImage)->Arg(40)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this has to be
    // set before that. With the offscreen plugin the benchmark needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZELVIK_SECRET_STORE", "file");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // The temporary folder becomes the data folder before the settings are initialised, so the
    // values written below go there and disappear with the folder when main returns.
    AppPaths::setDataDir(dir.path());
    Settings::_init();
    Settings::_writeLocalPrintTemplates(SettingsKeys::PrintTemplate::invoice,
                                        DemoTemplates::invoice());
    // The page width is measured for the operating-system print job.
    Settings::_writeLocalSettings(SettingsKeys::printing_type, QStringLiteral("os_driver"));
    // Takes the benchmark library's own options, such as a filter, out of the arguments before the
    // run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
