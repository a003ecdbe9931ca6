/*
 * Each test gets a fresh data directory, and then the settings are initialised and both device
 * addresses written. Helpers write single settings or the invoice template, and run markup through
 * the template parser for comparison. TearDown checks the two addresses as the test left them, and
 * only then gives the directory up.
 */
#pragma once

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "peripherals/Printing/TemplateHelper.h"

#include "support/TempDataDir.h"

#include <gtest/gtest.h>

#include <memory>

// A private data directory with the settings a printing test starts from. Printer and
// terminal point at the loopback address before anything else; a test that names another
// host fails.
class PrintingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before Settings::_init() and never unset, so it holds for the rest of the process.
        qputenv("ZELVIK_SECRET_STORE", "file");
        m_dir = std::make_unique<TempDataDir>();
        Settings::_init();
        set(SettingsKeys::printing_LAN_address, QStringLiteral("127.0.0.1"));
        set(SettingsKeys::pos_terminal_LAN_address, QStringLiteral("127.0.0.1"));
    }
    void TearDown() override
    {
        // Has to come before the reset, while the data directory still exists.
        checkLoopbackOnly();
        m_dir.reset();
    }

    static void checkLoopbackOnly()
    {
        for (const QString& key :
             {SettingsKeys::printing_LAN_address, SettingsKeys::pos_terminal_LAN_address}) {
            const QString host = Settings::text(key);
            // An empty host passes too, so a test may clear an address. EXPECT keeps the loop
            // going, so both keys are reported.
            EXPECT_TRUE(host.isEmpty() || host == QLatin1String("127.0.0.1") ||
                        host == QLatin1String("::1"))
                << key.toStdString() << " names " << host.toStdString()
                << ": tests talk to loopback only";
        }
    }

    static void set(const QString& key, const QVariant& value)
    {
        Settings::_writeLocalSettings(key, value);
    }
    static void setInvoiceTemplate(const QString& markup)
    {
        Settings::_writeLocalPrintTemplates(SettingsKeys::PrintTemplate::invoice, markup);
    }

    static QByteArray bytes(const QString& markup, const QVariantMap& data = {},
                            const QString& encoding = QStringLiteral("utf-8"))
    {
        return TemplateHelper::_parsePrintTemplate(markup, data, encoding, QStringLiteral("bytes"))
            .bytes;
    }
    static QString ecr(const QString& markup, const QVariantMap& data = {})
    {
        return TemplateHelper::_parsePrintTemplate(markup, data, QStringLiteral("utf-8"),
                                                   QStringLiteral("ecr"))
            .text;
    }
    static QByteArray hex(const char* text)
    {
        // Spaces are only for reading: "1B 40" becomes the two bytes 1B and 40.
        return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    }

    std::unique_ptr<TempDataDir> m_dir;
};
