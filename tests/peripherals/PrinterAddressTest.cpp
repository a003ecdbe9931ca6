/*
 * Checks that the command line can set up the network printer and that a receipt then prints as
 * configured. applyArguments() writes its result into the settings, and the tests read it back
 * from there. The last test also prints a demo invoice to a local sink, so the stored cut and
 * drawer choices are compared with what the printer really receives.
 */
#include "PrintingServiceFixture.h"

#include "peripherals/Printing/PrinterAddress.h"

#include <gtest/gtest-spi.h>

namespace {
// The tests on this fixture need just the settings; the receipt test below needs the printing
// service as well.
class PrinterAddressArgs : public PrintingFixture
{
};
class PrinterAddressReceipt : public PrintingServiceFixture
{
};
} // namespace

TEST_F(PrinterAddressArgs, CommandLineSetsTheNetworkPrinter)
{
    // Covers both spellings of an option, the value as the next argument and the value after "=".
    PrinterAddress::applyArguments(
        {"zelvik-pos", "--printer", "127.0.0.1:9100", "--printer-charset=cp852"});
    EXPECT_EQ(Settings::text(SettingsKeys::printing_type), "LAN");
    EXPECT_EQ(Settings::text(SettingsKeys::printing_LAN_address), "127.0.0.1");
    EXPECT_EQ(Settings::text(SettingsKeys::printing_LAN_port), "9100");
    EXPECT_EQ(Settings::text(SettingsKeys::printing_encoding), "cp852");

    // No port, port 0, a port above 65535 and an empty host. The type is put back to "noprinter"
    // before each one, so an address wrongly accepted would show as "LAN".
    for (const char* bad : {"127.0.0.1", "127.0.0.1:0", "127.0.0.1:70000", ":9100"}) {
        set(SettingsKeys::printing_type, "noprinter");
        PrinterAddress::applyArguments({"zelvik-pos", "--printer", bad});
        EXPECT_EQ(Settings::text(SettingsKeys::printing_type), "noprinter") << bad;
    }
}

TEST_F(PrinterAddressArgs, FixtureFailsATestNamingAnotherHost)
{
    for (const QString& key :
         {SettingsKeys::printing_LAN_address, SettingsKeys::pos_terminal_LAN_address}) {
        set(key, "192.0.2.10");
        // The expected failure is caught here and doesn't fail this test. The address is then set
        // back so that the next key is tested by itself.
        EXPECT_NONFATAL_FAILURE(checkLoopbackOnly(), "tests talk to loopback only");
        set(key, "127.0.0.1");
    }
}

// A receipt printed after the command-line setup that scripts/run.sh gives cuts as the setup
// tab shows; a choice already made on the tab is kept by a later command line.
TEST_F(PrinterAddressReceipt, TheCommandLinePrinterCutsAsTheTabShows)
{
    struct Case
    {
        const char* name;
        const char* storedCut; // nullptr: never set
        const char* storedDrawer;
        const char* cut;
        const char* drawer;
        const char* counts;
    };
    // With nothing stored, the command line turns cutting on and leaves the drawer off. Stored
    // choices win, as in the second case, where "0" and "1" stay and the job has no cut and one
    // drawer pulse.
    const Case cases[] = {
        {"first start", nullptr, nullptr, "1", "0", "cuts=1 drawer=0"},
        {"tab chose no cut and the drawer", "0", "1", "0", "1", "cuts=0 drawer=1"},
        {"tab chose both", "1", "1", "1", "1", "cuts=1 drawer=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null value reads as an absent key.
        set(SettingsKeys::printing_cut_paper, c.storedCut ? QVariant(c.storedCut) : QVariant());
        set(SettingsKeys::printing_open_drawer,
            c.storedDrawer ? QVariant(c.storedDrawer) : QVariant());
        // A new sink for each case makes its receipt job 1. It reads the same charset as the
        // command line sets, which the "RAČUN" check needs.
        PrintingSink sink(QStringLiteral("windows-1250"));
        ASSERT_TRUE(sink.start()) << sink.errorText().toStdString();
        PrinterAddress::applyArguments({"zelvik-pos", "--printer",
                                        QStringLiteral("127.0.0.1:%1").arg(sink.port()),
                                        "--printer-charset", "windows-1250"});
        EXPECT_EQ(Settings::text(SettingsKeys::printing_cut_paper), QLatin1String(c.cut));
        EXPECT_EQ(Settings::text(SettingsKeys::printing_open_drawer), QLatin1String(c.drawer));

        // Listens before the invoice is printed, so the result can't be missed.
        EventRecorder rec(Printing::dispatcher(), {"printComplete", "printError"});
        ASSERT_NO_FATAL_FAILURE(printDemoInvoice(rec));
        ASSERT_TRUE(sink.waitJob(1));
        EXPECT_TRUE(sink.summary(1).contains(QLatin1String(c.counts)))
            << sink.summary(1).toStdString();
        EXPECT_TRUE(sink.text(1).contains("RAČUN")) << sink.text(1).toStdString();
    }
}
