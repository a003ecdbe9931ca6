/*
 * Runs the real print service against a printer sink, with its timers on a fake clock that a test
 * moves by hand. The path is useLan() to point the settings at a sink, then a print call, then
 * outcome() or settle() to wait for the events in a recorder.
 */
#pragma once

#include "PrintingDemo.h"
#include "PrintingFixture.h"
#include "PrintingSink.h"

#include "peripherals/Printing/Printing.h"

#include "support/EventLoop.h"
#include "support/FakeClockScope.h"

#include <optional>

// The print service on the fake clock, with the demo invoice template stored.
class PrintingServiceFixture : public PrintingFixture
{
protected:
    void SetUp() override
    {
        PrintingFixture::SetUp();
        m_templates = PrintingDemo::templates();
        // A failure here leaves SetUp early and the test body is skipped, but TearDown still runs,
        // with m_clock null.
        ASSERT_FALSE(m_templates.isEmpty()) << "the back-office simulator gave no templates";
        setInvoiceTemplate(invoiceTemplate());
        // In place before Printing::_init(), so that no timer of the service starts on the real
        // clock.
        m_clock = std::make_unique<FakeClockScope>();
        Printing::_init(nullptr);
    }
    void TearDown() override
    {
        // Let running jobs finish while the fake clock is still there; resetting it first would
        // pull it from under the service.
        testloop::runUntil([] { return !Printing::busy(); }, 20000);
        testloop::runUntilIdle();
        m_clock.reset();
        PrintingFixture::TearDown();
    }

    QString invoiceTemplate() const { return m_templates.value("invoice").toString(); }

    void useLan(const PrintingSink& sink, const QString& encoding = QStringLiteral("utf-8"))
    {
        set(SettingsKeys::printing_type, "LAN");
        set(SettingsKeys::printing_LAN_address, "127.0.0.1");
        set(SettingsKeys::printing_LAN_port, QString::number(sink.port()));
        set(SettingsKeys::printing_encoding, encoding);
    }

    static std::optional<CustomEvent> outcome(EventRecorder& rec, int timeoutMs = 15000)
    {
        // Waiting for either type ends the wait at once on a failure. An empty result means that
        // neither came in time.
        return rec.waitFor({"printComplete", "printError"}, timeoutMs);
    }
    // Prints the demo invoice and waits until `rec` has seen it printed.
    void printDemoInvoice(EventRecorder& rec, int timeoutMs = 15000)
    {
        Printing::_printExec(invoiceTemplate(), PrintingDemo::invoiceData());
        const auto done = outcome(rec, timeoutMs);
        ASSERT_TRUE(done);
        ASSERT_EQ(done->type(), "printComplete")
            << done->params().value("msg").toString().toStdString();
    }
    // Waits until `n` outcomes have arrived, then a little longer for any extra one.
    static void settle(EventRecorder& rec, int n)
    {
        testloop::runUntil(
            [&] { return rec.count("printComplete") + rec.count("printError") >= n; }, 15000);
        // The condition is never true, so this runs the loop for the whole 300 ms and a duplicate
        // outcome gets its chance to arrive.
        testloop::runUntil([] { return false; }, 300);
    }
    static QVariantMap error(const QString& type, int error, const QString& msg)
    {
        return {{"type", type}, {"error", error}, {"msg", msg}};
    }

    QVariantMap m_templates;
    std::unique_ptr<FakeClockScope> m_clock;
};
