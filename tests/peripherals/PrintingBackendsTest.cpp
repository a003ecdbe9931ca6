/*
 * Runs the printing service against its Bluetooth, system print job and payment terminal back-ends
 * and compares the events, bytes and pages that come out. Each group has a fixture that selects
 * the back-end through settings and puts a fake or a simulator behind it. A test attaches an
 * EventRecorder to the dispatcher, starts a job through Printing, lets the event loop run and then
 * reads both the recorder and the far end. Delays and timeouts run on m_clock, so a test has to
 * advance it, and pending events must be handled first or the timer is not yet running when the
 * clock jumps.
 */
#include "PrintingServiceFixture.h"

#include "peripherals/Printing/BtDelivery.h"
#include "peripherals/Printing/DriverDelivery.h"
#include "peripherals/Printing/PageImage.h"
#include "platform/BluetoothSerial.h"
#include "platform/PrintJob.h"

#include "support/ClosedPort.h"
#include "support/FakeBluetoothSerial.h"
#include "support/PdfPrintJobs.h"
#include "support/PeerProcess.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinterInfo>

namespace {

// Connection events are recorded next to the print outcomes, so a test can tell a connectError
// that accompanies a failed job from the printError that ends it.
const QStringList kOutcomes = {"printComplete",   "printError",   "testSuccess",       "testError",
                               "connectComplete", "connectError", "disconnectComplete"};
// Expected as the last bytes of a Bluetooth job; the byte strings written out in the first test
// end with the same three.
const QByteArray kTrailer = QByteArray::fromHex("1B4501");

// Puts a fake serial link in front of a real local sink, so a test sees both the calls made on the
// link and the bytes that came through it.
class PrintingBluetooth : public PrintingServiceFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because m_clock and the settings used below come from it.
        PrintingServiceFixture::SetUp();
        // The sink decodes with the same character set that printing_encoding selects below; if
        // the two differed, the text comparisons would fail on accented letters.
        m_sink = std::make_unique<PrintingSink>(QStringLiteral("cp852"));
        // The sink must be listening before the fake is built, as the fake takes its port. A
        // failure here leaves m_bt null; gtest then skips the test body but still runs TearDown,
        // where resetting a null pointer does nothing.
        ASSERT_TRUE(m_sink->start());
        m_bt = std::make_unique<FakeBluetoothSerial>(m_sink->port());
        set(SettingsKeys::printing_type, "BT");
        set(SettingsKeys::printing_BT_title, "Tiskalnik");
        set(SettingsKeys::printing_BT_mac, "00:11:22:33:44:55");
        set(SettingsKeys::printing_encoding, "cp852");
    }
    void TearDown() override
    {
        // The link is dropped while the fake still exists, because its state is reached through
        // static calls and does not belong to this fixture. The fake goes before the sink whose
        // port it was given.
        Printing::_btPrinterDisconnect();
        PrintingServiceFixture::TearDown();
        m_bt.reset();
        m_sink.reset();
    }
    // Runs one job to its outcome, advancing the fake clock through a settle delay.
    std::optional<CustomEvent> printAndSettle(EventRecorder& rec,
                                              const std::function<void()>& start)
    {
        // Outcomes already in the recorder are counted first, so the wait below ends on this job's
        // result and not on an earlier one.
        const int before = rec.count("printComplete") + rec.count("printError");
        start();
        // Lets the connect report arrive, which starts the settle delay; advancing the clock
        // before that would not shorten the delay.
        testloop::runUntilIdle();
        m_clock->advance(Printing::btSettleDelay);
        // The bytes travel over a real socket, so even after the clock has moved the outcome needs
        // some turns of the event loop.
        testloop::runUntil(
            [&] { return rec.count("printComplete") + rec.count("printError") > before; });
        // Searched from the newest event backwards, so that a recorder holding several outcomes
        // yields the latest. With none recorded the result is nullopt, which callers check before
        // using it.
        for (auto it = rec.events().rbegin(); it != rec.events().rend(); ++it) {
            if (it->type() == "printComplete" || it->type() == "printError")
                return *it;
        }
        return std::nullopt;
    }

    // Jobs are read back by number, starting at 1, in the order in which they arrived.
    std::unique_ptr<PrintingSink> m_sink;
    std::unique_ptr<FakeBluetoothSerial> m_bt;
};

} // namespace

// Three jobs follow the life of one link: the first connects and waits, the second reuses the
// link, the third has to connect again. The connects counter tells reuse from a new connection.
TEST_F(PrintingBluetooth, JobsGoOverOneLinkWithTrailer)
{
    set(SettingsKeys::printing_cut_paper, "1");
    set(SettingsKeys::printing_open_drawer, "1");
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    Printing::_printExec(invoiceTemplate(), PrintingDemo::invoiceData());
    testloop::runUntilIdle();
    EXPECT_EQ(m_bt->connects, 1);
    ASSERT_EQ(m_bt->connectedTo.size(), 1);
    EXPECT_EQ(m_bt->connectedTo[0].address, "00:11:22:33:44:55");
    EXPECT_EQ(m_bt->connectedTo[0].name, "Tiskalnik");
    // The fresh link settles 2 s before the first write.
    m_clock->advance(Printing::btSettleDelay - 1);
    // One millisecond short of the delay nothing may have been written; the single millisecond
    // added next releases the job.
    testloop::runUntilIdle();
    EXPECT_TRUE(m_bt->writes.isEmpty());
    m_clock->advance(1);
    ASSERT_TRUE(rec.waitFor({"printComplete"}));
    ASSERT_TRUE(m_sink->waitJob(1));
    // With both settings on, the job ends with the cut 1D564200, the drawer pulse 1B700019FF and
    // the trailer 1B4501, in this order.
    EXPECT_TRUE(m_sink->bin(1).endsWith(QByteArray::fromHex("1D5642001B700019FF1B4501")));
    EXPECT_TRUE(m_sink->text(1).contains("Čokolada Ćevapčići Žganci Šumi Đuveč"));

    // A ready link writes at once.
    rec.clear();
    Printing::_openDrawer();
    ASSERT_TRUE(rec.waitFor({"printComplete"}));
    EXPECT_EQ(m_bt->connects, 1);
    ASSERT_TRUE(m_sink->waitJob(2));
    // A drawer job has no text and no cut, although cutting is still switched on: just the
    // initialisation 1b 40, the pulse and the trailer.
    EXPECT_EQ(m_sink->bin(2).toHex(' '), QByteArray("1b 40 1b 70 00 19 ff 1b 45 01"));

    // The printer drops the link: the next job connects again and settles again.
    set(SettingsKeys::printing_cut_paper, "0");
    set(SettingsKeys::printing_open_drawer, "");
    m_bt->dropLink();
    rec.clear();
    Printing::_printExec("<text>b</text>", {}, false, false);
    testloop::runUntilIdle();
    EXPECT_EQ(m_bt->connects, 2);
    // The new connection is up, but the job is still held back by the settle delay.
    EXPECT_EQ(rec.count("printComplete"), 0);
    m_clock->advance(Printing::btSettleDelay);
    ASSERT_TRUE(rec.waitFor({"printComplete"}));
    ASSERT_TRUE(m_sink->waitJob(3));
    // With cut and drawer switched off, only the text stands between the opening commands and the
    // trailer, so the whole job can be compared byte for byte.
    EXPECT_EQ(m_sink->bin(3), QByteArray::fromHex("1B401B3318") + "b" + kTrailer);
}

// One table row per way the link can fail. The knob breaks one thing, then a one-letter job must
// end in a single printError and send nothing.
TEST_F(PrintingBluetooth, EveryFailureOfTheLink)
{
    using CR = FakeBluetoothSerial::ConnectReport;
    using WR = FakeBluetoothSerial::WriteReport;
    struct Case
    {
        const char* name;
        // Called after the fake and the settings have been put back to a working state, so each
        // row changes just its own condition.
        std::function<void(FakeBluetoothSerial&)> knob;
        QVariantMap printError;
        QVariantMap connectError; // empty: none expected
    };
    const QVariantMap noSupport{{"error", 1}, {"msg", "No bluetooth support"}};
    // The stage that fails picks the printError code: 1 for an adapter that is absent or off, 2
    // for a link that cannot be made, 3 for a failed write. A failed link also raises connectError
    // with a code of its own, so a missing address gives connectError 2 and a refused connection
    // connectError 3, while both give printError 2.
    const Case cases[] = {
        {"no adapter",
         [](auto& bt) { bt.supported = false; },
         error("BT", 1, "No bluetooth support"),
         {}},
        {"switched off",
         [](auto& bt) { bt.enabled = false; },
         error("BT", 1, "No bluetooth support"),
         {}},
        {"no address",
         [](auto&) { Settings::_writeLocalSettings(SettingsKeys::printing_BT_mac, ""); },
         error("BT", 2, "Connection failed"),
         {{"error", 2}, {"msg", "Mac address missing"}}},
        {"connect refused at once",
         [](auto& bt) { bt.connectReport = CR::Refused; },
         error("BT", 2, "Connection failed"),
         {{"error", 3}, {"msg", "Cannot connect to device"}}},
        {"connect error",
         [](auto& bt) { bt.connectReport = CR::ConnectError; },
         error("BT", 2, "Connection failed"),
         {{"error", 3}, {"msg", "Cannot connect to device"}}},
        {"connect failed",
         [](auto& bt) { bt.connectReport = CR::ConnectFailed; },
         error("BT", 2, "Connection failed"),
         {{"error", 3}, {"msg", "Cannot connect to device"}}},
        {"close error",
         [](auto& bt) { bt.connectReport = CR::CloseError; },
         error("BT", 2, "Connection failed"),
         {{"error", 3}, {"msg", "Cannot connect to device"}}},
        {"write refused",
         [](auto& bt) { bt.writeReport = WR::Refused; },
         error("BT", 3, "Sending data failed"),
         {}},
        {"write error",
         [](auto& bt) { bt.writeReport = WR::Error; },
         error("BT", 3, "Sending data failed"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the link of the previous row on the fake that carried it, before that fake is
        // destroyed.
        Printing::_btPrinterDisconnect();
        // Emptied first, because a plain assignment would construct the new fake while the old one
        // still exists.
        m_bt.reset();
        m_bt = std::make_unique<FakeBluetoothSerial>(m_sink->port());
        set(SettingsKeys::printing_BT_mac, "00:11:22:33:44:55");
        // Has to follow the restored address: the "no address" row blanks that setting, and the
        // other order would undo it.
        c.knob(*m_bt);
        EventRecorder rec(Printing::dispatcher(), kOutcomes);
        const auto done = printAndSettle(rec, [] { Printing::_printExec("<text>a</text>", {}); });
        ASSERT_TRUE(done);
        EXPECT_EQ(done->type(), "printError");
        EXPECT_EQ(done->params(), c.printError);
        // Link errors and print outcomes arrive on the same dispatcher; however the link reports
        // its trouble, the job itself must end exactly once.
        EXPECT_EQ(rec.count("printError") + rec.count("printComplete"), 1);
        if (!c.connectError.isEmpty()) {
            ASSERT_EQ(rec.count("connectError"), 1);
            EXPECT_EQ(rec.last("connectError")->params(), c.connectError);
        }
    }
    // Checked once after all rows, since the same sink serves every one of them and a single stray
    // job would show here.
    EXPECT_EQ(m_sink->jobCount(), 0);
}

// Separates a failed write, after which the connection is still usable, from an explicit
// disconnect, after which the next job must connect again.
TEST_F(PrintingBluetooth, FailedWriteKeepsTheLinkAndDisconnectDropsIt)
{
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    m_bt->writeReport = FakeBluetoothSerial::WriteReport::Error;
    auto done = printAndSettle(rec, [] { Printing::_printExec("<text>a</text>", {}); });
    ASSERT_TRUE(done && done->type() == "printError");
    EXPECT_TRUE(BtDelivery::linkReady());
    m_bt->writeReport = FakeBluetoothSerial::WriteReport::Success;
    rec.clear();
    // Started without advancing the clock, so it can complete only if the link is still ready; a
    // new connection would sit in its settle delay and the wait would fail.
    Printing::_printExec("<text>a</text>", {});
    ASSERT_TRUE(rec.waitFor({"printComplete"}));
    EXPECT_EQ(m_bt->connects, 1);

    rec.clear();
    Printing::_btPrinterDisconnect();
    // Counted straight after the call with no event loop turn between, so the event has to be
    // dispatched from inside the disconnect.
    EXPECT_EQ(rec.count("disconnectComplete"), 1);
    EXPECT_EQ(m_bt->disconnectCalls, 1);
    EXPECT_FALSE(BtDelivery::linkReady());
    // The link is gone, so this job needs the clock moved through a new settle delay, and connects
    // rises from 1 to 2.
    done = printAndSettle(rec, [] { Printing::_printExec("<text>a</text>", {}); });
    ASSERT_TRUE(done && done->type() == "printComplete");
    EXPECT_EQ(m_bt->connects, 2);

    // Without adapter support a disconnect is answered with connectError 1 in place of
    // disconnectComplete.
    m_bt->supported = false;
    rec.clear();
    Printing::_btPrinterDisconnect();
    EXPECT_EQ(rec.count("disconnectComplete"), 0);
    ASSERT_EQ(rec.count("connectError"), 1);
    EXPECT_EQ(rec.last("connectError")->params(),
              QVariantMap({{"error", 1}, {"msg", "No bluetooth support"}}));
}

// Each paired device becomes a map with its address under "mac" and its name under "device", in
// the order the adapter lists them.
TEST_F(PrintingBluetooth, PairedDevices)
{
    m_bt->paired = {{"Tiskalnik", "00:11:22:33:44:55"}, {"Druga", "66:77:88:99:AA:BB"}};
    EXPECT_EQ(Printing::_bluetoothGetPairedDevices(),
              QVariantList({QVariantMap{{"mac", "00:11:22:33:44:55"}, {"device", "Tiskalnik"}},
                            QVariantMap{{"mac", "66:77:88:99:AA:BB"}, {"device", "Druga"}}}));
    // The paired list of the fake is left as it is, so the empty result comes from the adapter
    // being switched off.
    m_bt->enabled = false;
    EXPECT_TRUE(Printing::_bluetoothGetPairedDevices().isEmpty());
}

namespace {

// Sends jobs of the system driver to PDF files and gives the service a display root of its own,
// where the page image can be counted during and after a job.
class PrintingOsJob : public PrintingServiceFixture
{
protected:
    void SetUp() override
    {
        PrintingServiceFixture::SetUp();
        set(SettingsKeys::printing_type, "os_driver");
        m_jobs = std::make_unique<PdfPrintJobs>(m_out.path());
        Printing::_init(&m_root);
    }
    void TearDown() override
    {
        // The service is shut down before the print jobs it may still refer to are destroyed. The
        // display root is withdrawn last, as m_root dies with the fixture and must not stay
        // registered.
        PrintingServiceFixture::TearDown();
        m_jobs.reset();
        Printing::_init(nullptr);
    }
    // Looks only at direct children of the root and counts those that are page images, so other
    // items placed there would not disturb the result.
    int pageImagesOnRoot() const
    {
        int n = 0;
        for (QGraphicsItem* item : m_root.childItems())
            n += dynamic_cast<PageImage*>(item) ? 1 : 0;
        return n;
    }

    // Declared before m_jobs and so destroyed after it; the directory with the PDF files is
    // deleted at that point.
    QTemporaryDir m_out;
    DisplayObject m_root;
    std::unique_ptr<PdfPrintJobs> m_jobs;
};

} // namespace

TEST_F(PrintingOsJob, DemoInvoicePrintsAsPages)
{
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    int onRootDuringJob = -1;
    // Low enough for the demo invoice to need at least two pages, which the page count below
    // relies on.
    m_jobs->pageHeight = 400;
    Printing::_printExec(invoiceTemplate(), PrintingDemo::invoiceData());
    // Read before the event loop runs again: the image is already on the root when _printExec
    // returns, and the job is still open.
    onRootDuringJob = pageImagesOnRoot();
    ASSERT_TRUE(rec.waitFor({"printComplete"}));
    EXPECT_EQ(onRootDuringJob, 1) << "the image is on the display root until the job is sent";
    EXPECT_EQ(pageImagesOnRoot(), 0);
    ASSERT_EQ(m_jobs->records.size(), 1);
    const PdfPrintJobs::Record& job = m_jobs->records.first();
    EXPECT_EQ(job.name, "Račun P1-B1-17");
    EXPECT_TRUE(job.sent);
    ASSERT_GE(job.pages.size(), 2);
    EXPECT_TRUE(QFile::exists(job.pdf));
    EXPECT_GT(QFile(job.pdf).size(), 1000);
    // Kept for a look.
    const QString shots = QStringLiteral(ZELVIK_BINARY_DIR "/screens");
    // The job's own files lie in the temporary directory and vanish with the fixture, so copies go
    // to the build directory.
    QDir().mkpath(shots);
    for (int i = 0; i < job.pngs.size(); ++i) {
        const QImage page(job.pngs[i]);
        ASSERT_FALSE(page.isNull());
        page.save(shots + QStringLiteral("/print-invoice-page-%1.png").arg(i + 1));
    }
    // QFile::copy does not overwrite an existing file, so the copy of an earlier run has to be
    // removed first.
    QFile::remove(shots + "/print-invoice.pdf");
    QFile::copy(job.pdf, shots + "/print-invoice.pdf");
    // Text is drawn as text: the PDF carries the font, not a picture of the page.
    QFile pdf(job.pdf);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The font's name is looked for in the raw bytes of the file, without parsing the PDF.
    EXPECT_TRUE(pdf.readAll().contains("Cousine"));
}

TEST_F(PrintingOsJob, PagesAreCutWhileTheyCoverTheImage)
{
    // Pairs of image height and expected page count for pages 400 high. The count is the height
    // divided by 400 and rounded up, but at least 1: 800 fills two pages exactly and adds no blank
    // third, 801 needs a third, and 0 still gives one page.
    const std::pair<qreal, int> table[] = {{0, 1},   {1, 1},   {399, 1}, {400, 1},
                                           {401, 2}, {800, 2}, {801, 3}};
    for (const auto& [height, pages] : table) {
        const QList<QRectF> rects = DriverDelivery::pageRects(height, 226, 400);
        ASSERT_EQ(rects.size(), pages) << height;
        // The last page keeps its full size even if the image ends inside it: for 801 it starts at
        // 800 and reaches to 1200.
        EXPECT_EQ(rects.last(), QRectF(0, (pages - 1) * 400, 226, 400)) << height;
    }
    // A real page image against its page count, and the drawer as one empty page.
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    m_jobs->pageHeight = 100;
    Printing::_printExec(invoiceTemplate(), PrintingDemo::invoiceData(1));
    ASSERT_TRUE(rec.waitFor({"printComplete"}));
    // Parses the same template and data once more, with the footer appended as the job has it;
    // without the footer the height could come out a page short.
    auto page = TemplateHelper::_parsePrintTemplate(invoiceTemplate() + Printing::footerMarkup(),
                                                    PrintingDemo::invoiceData(1), "utf-8", "sprite")
                    .page;
    EXPECT_EQ(m_jobs->records.last().pages.size(),
              DriverDelivery::pageRects(page->contentHeight(), 226, 100).size());
    rec.clear();
    Printing::_openDrawer();
    ASSERT_TRUE(rec.waitFor({"printComplete"}));
    EXPECT_EQ(m_jobs->records.last().pages.size(), 1);
}

// Three rows fail while the job is being produced and one gets no answer. Each must end in one
// printError and leave the service ready for the next row.
TEST_F(PrintingOsJob, FailuresOfTheJob)
{
    struct Case
    {
        const char* name;
        std::function<void(PdfPrintJobs&)> knob;
        // 0 for a failure that shows without moving the clock; otherwise the time after which the
        // guard must fire.
        int advanceMs;
        QVariantMap params;
    };
    // A page that fails gives the same error as a job that never starts, whichever page it is.
    // failPage counts from 0, so 1 is the second page.
    const Case cases[] = {
        {"not started", [](auto& j) { j.notStarted = true; }, 0,
         error("os_driver", 1, "Printjob start failed!")},
        {"first page fails", [](auto& j) { j.failPage = 0; }, 0,
         error("os_driver", 1, "Printjob start failed!")},
        {"second page fails", [](auto& j) { j.failPage = 1; }, 0,
         error("os_driver", 1, "Printjob start failed!")},
        {"never sent", [](auto& j) { j.neverSend = true; }, Printing::_printTimeout,
         error("os_driver", 1, "No printer response")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Destroyed before the next one is built, so two instances never exist side by side.
        m_jobs.reset();
        m_jobs = std::make_unique<PdfPrintJobs>(m_out.path());
        // Makes the invoice run over several pages; on a single page the second-page failure would
        // never be reached.
        m_jobs->pageHeight = 100;
        c.knob(*m_jobs);
        EventRecorder rec(Printing::dispatcher(), kOutcomes);
        Printing::_printExec(invoiceTemplate(), PrintingDemo::invoiceData());
        testloop::runUntilIdle();
        if (c.advanceMs > 0) {
            EXPECT_EQ(rec.count("printError"), 0);
            // Pins the guard to the millisecond: silent at one before the timeout, fired at the
            // timeout itself.
            m_clock->advance(c.advanceMs - 1);
            EXPECT_EQ(rec.count("printError"), 0);
            m_clock->advance(1);
        }
        testloop::runUntilIdle();
        ASSERT_EQ(rec.count("printError"), 1);
        EXPECT_EQ(rec.count("printComplete"), 0);
        EXPECT_EQ(rec.last("printError")->params(), c.params);
        // A failed job has to clean up like a finished one: its image leaves the root and the
        // service accepts work again.
        EXPECT_EQ(pageImagesOnRoot(), 0);
        EXPECT_FALSE(Printing::busy());
    }
}

// A job that reports sent after the guard has fired has had its outcome: the late one is
// dropped, and the next job is not disturbed by it.
TEST_F(PrintingOsJob, ResultAfterTheGuardIsDropped)
{
    // The first job would report sent 5000 ms after its guard fires.
    m_jobs->lateSendMs = Printing::_printTimeout + 5000;
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    Printing::_printExec("<text>a</text>", {});
    m_clock->advance(Printing::_printTimeout);
    ASSERT_EQ(rec.count("printError"), 1);
    EXPECT_EQ(rec.last("printError")->params(), error("os_driver", 1, "No printer response"));
    // Applies to the second job, which should complete without the clock being moved.
    m_jobs->lateSendMs = 0;
    Printing::_printExec("<text>b</text>", {});
    ASSERT_TRUE(rec.waitFor({"printComplete"}));
    // The clock stood still during the second job, so this step lands exactly on the first job's
    // late report. If that were let through, a second printComplete would be counted below.
    m_clock->advance(5000);
    testloop::runUntilIdle();
    EXPECT_EQ(rec.count("printComplete"), 1);
    EXPECT_EQ(rec.count("printError"), 1);
    EXPECT_EQ(pageImagesOnRoot(), 0);
}

// No print service and no Bluetooth adapter run here: the real back-ends refuse.
TEST_F(PrintingOsJob, RealBackEndsRefuseWithoutPrinterOrAdapter)
{
    m_jobs.reset();
    // With a default printer the job would come out on paper, so the test stops before starting
    // one.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    Printing::_printExec("<text>a</text>", {});
    testloop::runUntilIdle();
    ASSERT_EQ(rec.count("printError"), 1);
    EXPECT_EQ(rec.last("printError")->params(), error("os_driver", 1, "Printjob start failed!"));
    EXPECT_EQ(pageImagesOnRoot(), 0);

    // Skips only the Bluetooth half; the checks on the print job above have been made by then.
    if (BluetoothSerial::instance().isSupported())
        GTEST_SKIP() << "this machine has a Bluetooth adapter";
    set(SettingsKeys::printing_type, "BT");
    set(SettingsKeys::printing_BT_mac, "00:11:22:33:44:55");
    rec.clear();
    Printing::_printExec("<text>a</text>", {});
    ASSERT_EQ(rec.count("printError"), 1) << "within the call";
    EXPECT_EQ(rec.last("printError")->params(), error("BT", 1, "No bluetooth support"));
    EXPECT_TRUE(Printing::_bluetoothGetPairedDevices().isEmpty());
}

namespace {

// Runs a terminal simulator as a separate process and reads what it received from its log file and
// its output.
class PrintingTerminal : public PrintingServiceFixture
{
protected:
    // Starts the simulator in the given mode and, once it runs, points the settings at it. On
    // failure it returns false and leaves the settings as they were.
    bool startTerminal(const QString& mode = QStringLiteral("approve"))
    {
        m_terminal = std::make_unique<PeerProcess>(
            QStringLiteral("terminal-sim"),
            QStringList{"--log", m_log.filePath("terminal.log"), "--mode", mode, "--charset",
                        "cp852", "--delay", "5"});
        // The port is known only from the running process, so it must start before the port
        // setting is written.
        if (!m_terminal->start())
            return false;
        set(SettingsKeys::printing_type, "pos_terminal");
        set(SettingsKeys::printing_encoding, "cp852");
        set(SettingsKeys::pos_terminal_type, "LAN");
        set(SettingsKeys::pos_terminal_LAN_address, "127.0.0.1");
        set(SettingsKeys::pos_terminal_LAN_port, QString::number(m_terminal->port()));
        return true;
    }
    // Returns an empty string when the log cannot be opened, so a missing log shows up as a failed
    // text comparison.
    QString log() const
    {
        QFile f(m_log.filePath("terminal.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir m_log;
    std::unique_ptr<PeerProcess> m_terminal;
};

} // namespace

TEST_F(PrintingTerminal, LinesReachTheTerminalInThePrintCharacterSet)
{
    ASSERT_TRUE(startTerminal());
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    // A fatal assertion inside a helper leaves just the helper; the wrapper makes it end this test
    // as well.
    ASSERT_NO_FATAL_FAILURE(printDemoInvoice(rec, 20000));
    const QString text = log();
    // The third article name holds letters that cp852 lacks, and its text arrives as UTF-8 bytes
    // read as cp852: è is C3 A8, which shows as ├ and Ę. This affects the whole text, so é, which
    // cp852 does have, shows as ├ę too. The other names arrive unchanged.
    for (const char* line : {"| 1A002 čćžšđ ąęłńóśźż ĄĘŁŃÓŚŹŻ", "| 1Łódź Żółć d.o.o.",
                             "| 1              Želvik d.o.o.", "| 1A003 Cr├Ęme br├╗l├ęe ├ę",
                             "             Davčna blagajna", "<FF> end of the print job"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    EXPECT_TRUE(text.contains("| 5" + PrintingDemo::qrValue()));
}

TEST_F(PrintingTerminal, ThirtySixLinesMakeThreeRequests)
{
    ASSERT_TRUE(startTerminal());
    QString markup;
    // 35 lines end in a line break and the last one does not, which gives 36 lines with no empty
    // one after them.
    for (int i = 1; i <= 35; ++i)
        markup += QStringLiteral("<text>line %1</text><new_line></new_line>").arg(i);
    markup += QStringLiteral("<text>line 36</text>");
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    Printing::_printExec(markup, {}, false, false);
    const auto done = outcome(rec, 20000);
    ASSERT_TRUE(done && done->type() == "printComplete");
    // The simulator's output comes from another process and can lag behind printComplete, so the
    // test waits for three results before counting the printed ones.
    testloop::runUntil([&] { return m_terminal->output().count("print result=") >= 3; }, 5000);
    EXPECT_EQ(m_terminal->output().count("print result=printed"), 3)
        << m_terminal->output().toStdString();
    EXPECT_TRUE(log().contains("| 1line 36"));
}

// Both setup problems end in error 2, whether no terminal type is chosen or nothing listens on the
// port; a terminal that answers but cannot print gives error 1.
TEST_F(PrintingTerminal, TerminalFailures)
{
    // No terminal set up, or none on the port: one printError, although the client reports
    // a failed link twice.
    const quint16 port = closedLoopbackPort();
    // 0 means no closed port was found, and the connection case would then prove nothing.
    ASSERT_NE(port, 0);
    set(SettingsKeys::printing_type, "pos_terminal");
    set(SettingsKeys::pos_terminal_LAN_port, QString::number(port));
    for (const char* terminalType : {"", "LAN"}) {
        SCOPED_TRACE(terminalType);
        set(SettingsKeys::pos_terminal_type, terminalType);
        EventRecorder rec(Printing::dispatcher(), kOutcomes);
        Printing::_printExec("<text>a</text>", {});
        settle(rec, 1);
        ASSERT_EQ(rec.count("printError"), 1);
        EXPECT_EQ(rec.count("printComplete"), 0);
        EXPECT_EQ(rec.last("printError")->params(), error("pos_terminal", 2, "Connection error"));
    }

    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    // The terminal's printer fails: "22" answers the print part.
    ASSERT_TRUE(startTerminal(QStringLiteral("print-error")));
    // startTerminal has replaced the terminal type and port left by the loop above, so this job
    // does reach a terminal.
    Printing::_printExec("<text>a</text>", {});
    settle(rec, 1);
    ASSERT_EQ(rec.count("printError"), 1);
    EXPECT_EQ(rec.last("printError")->params(), error("pos_terminal", 1, "Print error"));
    EXPECT_EQ(rec.count("printComplete"), 0);
}
