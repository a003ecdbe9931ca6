// Saving and loading an invoice of 20 lines with two payments, as the checkout and the
// documents screen do, against a real data.db on disk (WAL, synchronous FULL: every save is
// durable when "invoiceSaved" arrives).
#include "BenchSupport.h"

#include "core/SQLite.h"
#include "core/Settings.h"
#include "documents/InvoiceHandler.h"

#include "support/EventLoop.h"

#include <QDir>

#include <benchmark/benchmark.h>

namespace {

// Builds the invoice both benchmarks use. The line totals run from 1.22 to 24.40 and add up to
// 1.22 * 210 = 256.20, which the two payments below cover exactly.
InvoiceData invoiceOf20Lines()
{
    InvoiceData inv;
    inv.head = {{"id", "new"},
                {"doc_format", 2},
                {"doc_number", 15},
                {"doc_prefix", "2026"},
                {"company_title", "Zelvik d.o.o."},
                {"pos_prefix", "BLG1"},
                {"business_premise_prefix", "PP1"},
                {"invoice_datetime", "2026-03-14 09:30:00"},
                {"employee_id", 7},
                {"employee_code", "E7"},
                {"employee_title", "Ana Novak"},
                {"furs", 1},
                {"furs_zoi", "e443398f2822c61c1cc2fa37d23981f6"}};
    double total = 0;
    for (int i = 1; i <= 20; ++i) {
        const double lineTotal = 1.22 * i;
        inv.content << QVariantMap{
            {"id", "new"},     {"art_id", i},   {"code", "A"}, {"title", "Kava z mlekom"},
            {"quantity", 1},   {"price", i},    {"vat", 0.22}, {"total_price", lineTotal},
            {"currency", 978}, {"order_num", i}};
        total += lineTotal;
    }
    // A fixed 10 and the remainder, 246.20, so the payments match the lines even when the line
    // count changes.
    inv.payments << QVariantMap{{"id", "new"},
                                {"payment_type", 1},
                                {"amount_total", 10},
                                {"order_num", 1}}
                 << QVariantMap{{"id", "new"},
                                {"payment_type", 2},
                                {"payment_type_doc_connect_value", "REF"},
                                {"amount_total", total - 10},
                                {"order_num", 2}};
    return inv;
}

struct Database
{
    // As a member it is constructed before the constructor body, so the data folder is set up by
    // the time the settings and tables are touched.
    bench::DataDir dir{QStringLiteral("invoice")};
    Database()
    {
        qputenv("ZELVIK_SECRET_STORE", "file");
        Settings::_init();
        bench::repairTables(5000);
    }
};

// Waits up to ten seconds for one of two events and returns true only for `ok`. The callers start
// the work first, so the event has to arrive through the event loop afterwards. A timeout leaves
// `got` empty and counts as failure.
bool runUntilEvent(InvoiceHandler& h, const QString& ok, const QString& error)
{
    QString got;
    h.addEventListener(ok, &got, [&](const CustomEvent& e) { got = e.type(); });
    h.addEventListener(error, &got, [&](const CustomEvent& e) { got = e.type(); });
    testloop::runUntil([&] { return !got.isEmpty(); }, 10000);
    // The listeners hold a reference to the local `got`, so they must go before it does. Its
    // address is the key that removes both at once.
    h.removeAllListeners(&got);
    return got == ok;
}

void BM_InvoiceSave(benchmark::State& state)
{
    Database database;
    const InvoiceData inv = invoiceOf20Lines();
    auto h = InvoiceHandler::create();
    for (auto _ : state) {
        h->_setData("new", inv);
        h->_invoiceSave();
        if (!runUntilEvent(*h, "invoiceSaved", "invoiceSaveError")) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.counters["saves/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall-clock time, because a save spends part of its time waiting for the disk, which CPU time
// would miss.
BENCHMARK(BM_InvoiceSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InvoiceLoad(benchmark::State& state)
{
    Database database;
    auto h = InvoiceHandler::create();
    h->_setData("new", invoiceOf20Lines());
    h->_invoiceSave();
    if (!runUntilEvent(*h, "invoiceSaved", "invoiceSaveError")) {
        state.SkipWithError("save failed");
        return;
    }
    const qint64 id = h->_getID();
    // A second handler does the loading, so the lines counted below come from the database and not
    // from the handler that saved them.
    auto loader = InvoiceHandler::create();
    for (auto _ : state) {
        loader->_setData(id);
        if (!runUntilEvent(*loader, "invoiceReady", "invoiceLoadError") ||
            loader->_getData()->content.size() != 20) {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.counters["loads/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InvoiceLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::widgetMain(argc, argv);
}
