#include "PrintingFixture.h"

#include "peripherals/Printing/PrinterAddress.h"

#include <gtest/gtest-spi.h>

namespace {
class PrinterAddressArgs : public PrintingFixture
{
};
} // namespace

TEST_F(PrinterAddressArgs, CommandLineSetsTheNetworkPrinter)
{
    PrinterAddress::applyArguments(
        {"zelvik-pos", "--printer", "127.0.0.1:9100", "--printer-charset=cp852"});
    EXPECT_EQ(Settings::text(SettingsKeys::printing_type), "LAN");
    EXPECT_EQ(Settings::text(SettingsKeys::printing_LAN_address), "127.0.0.1");
    EXPECT_EQ(Settings::text(SettingsKeys::printing_LAN_port), "9100");
    EXPECT_EQ(Settings::text(SettingsKeys::printing_encoding), "cp852");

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
        EXPECT_NONFATAL_FAILURE(checkLoopbackOnly(), "tests talk to loopback only");
        set(key, "127.0.0.1");
    }
}
