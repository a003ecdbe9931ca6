/*
 * Sends print jobs through the service to a sink process and checks both sides: the events the
 * service reports, and the bytes and decoded text the sink received. The two sides are not in
 * step, so a test waits for the event and, separately, for the sink's report before it reads a
 * job. Jobs are numbered from 1 for each sink. Network traffic runs in real time, while the
 * service's own delays pass only when the test advances the fake clock.
 */
#include "PrintingServiceFixture.h"

#include "peripherals/Printing/CharSets.h"
#include "peripherals/Printing/Commands.h"
#include "peripherals/Printing/LanDelivery.h"

#include <QRegularExpression>

namespace {

// Recording more than the expected type lets a test also show that an event has not come, such as
// testSuccess before its time.
const QStringList kOutcomes = {"printComplete",   "printError",   "testSuccess",       "testError",
                               "connectComplete", "connectError", "disconnectComplete"};

class PrintingService : public PrintingServiceFixture
{
};

// Digits of every Code 128 command in a decoding, joined, without the part prefixes.
QString code128Digits(const QString& text)
{
    static const QRegularExpression cmd(QStringLiteral("\\{barcode code128 ([^}]*)\\}"));
    // One part can switch code sets and so hold several quoted runs. They are joined first, and
    // the two-digit prefix is cut once from the whole part, not from each run.
    static const QRegularExpression run(QStringLiteral("set [ABC] \"([^\"]*)\""));
    QString all;
    auto it = cmd.globalMatch(text);
    while (it.hasNext()) {
        QString part;
        auto r = run.globalMatch(it.next().captured(1));
        while (r.hasNext())
            part += r.next().captured(1);
        all += part.mid(2); // "41", "42", "43" for 42 columns
    }
    return all;
}

} // namespace

TEST_F(PrintingService, DemoInvoiceReadsRightInEveryEncoding)
{
    struct Case
    {
        const char* encoding;
        bool folded;
        const char* eAcute; // how the printer shows é
    };
    // In UTF-8 é is the bytes C3 A9. Read as cp852 they show as ├ę, as ISO 8859-2 they show as ĂŠ,
    // and the generic sink prints them as escapes. The windows-1250 row expects a plain é.
    const Case cases[] = {{"utf-8", false, "é"},
                          {"windows-1250", false, "é"},
                          {"cp852", false, "├ę"},
                          {"iso8859-2", false, "ĂŠ"},
                          {"generic", true, "\\xC3\\xA9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        PrintingSink sink(QString::fromLatin1(c.encoding));
        ASSERT_TRUE(sink.start()) << sink.errorText().toStdString();
        useLan(sink, QString::fromLatin1(c.encoding));
        set(SettingsKeys::printing_cut_paper, "1");
        set(SettingsKeys::printing_open_drawer, "1");
        EventRecorder rec(Printing::dispatcher(), kOutcomes);
        // An ASSERT inside the helper only leaves the helper; this wrapper makes its failure end
        // the test as well.
        ASSERT_NO_FATAL_FAILURE(printDemoInvoice(rec));
        // printComplete tells only what the sending side knows. The sink's files are read after
        // its own report.
        ASSERT_TRUE(sink.waitJob(1));
        const QString text = sink.text(1);

        QStringList expected = PrintingDemo::names().mid(0, 2);
        expected << "Łódź Żółć d.o.o."
                 << "Želvik d.o.o."
                 << "Šmartinska 1"
                 << "RAČUN P1-B1-17"
                 << "Davčna blagajna";
        for (QString name : expected) {
            if (c.folded) {
                name = TemplateHelper::clearSpecialChars(name);
                // Replaced separately, so the expected name has plain D and d whatever
                // clearSpecialChars() does with these two letters.
                name.replace("Đ", "D").replace("đ", "d");
            }
            EXPECT_TRUE(text.contains(name)) << name.toStdString() << "\n" << text.toStdString();
        }
        // The space or line end that must follow shows that no stray byte trails the character.
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.eAcute) + "\n") ||
                    text.contains(QString::fromUtf8(c.eAcute) + " "))
            << text.toStdString();
        EXPECT_TRUE(text.contains("{qr data \"" + PrintingDemo::qrValue() + "\"}"));
        EXPECT_TRUE(text.contains("www.zelvik.example"));
        EXPECT_TRUE(sink.summary(1).contains("cuts=1 drawer=1 qr=1"))
            << sink.summary(1).toStdString();
        // The end of the job is the paper cut, 1D 56 42 00, and then the drawer pulse, 1B 70 00 19
        // FF, in that order.
        EXPECT_TRUE(sink.bin(1).endsWith(QByteArray::fromHex("1D5642001B700019FF")));
        EXPECT_TRUE(sink.bin(1).startsWith(QByteArray::fromHex("1B401B3318")));
        EXPECT_EQ(rec.count("printComplete"), 1);
    }
}

TEST_F(PrintingService, JobsQueueAndDrawerPulseComesAfterTheDocument)
{
    PrintingSink sink;
    ASSERT_TRUE(sink.start());
    useLan(sink);
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    // The three calls are made without running the event loop in between, so the later ones have
    // to wait their turn and must still arrive in call order.
    Printing::_printExec(invoiceTemplate(), PrintingDemo::invoiceData());
    Printing::_openDrawer();
    Printing::_printExec(QStringLiteral("<text>second</text>"), {}, true, false);
    settle(rec, 3);
    EXPECT_EQ(rec.count("printComplete"), 3);
    EXPECT_EQ(rec.count("printError"), 0);
    ASSERT_TRUE(sink.waitJob(3));
    EXPECT_EQ(sink.jobCount(), 3);
    EXPECT_TRUE(sink.text(1).contains("RAČUN"));
    EXPECT_FALSE(sink.bin(1).contains(QByteArray::fromHex("1B700019FF")));
    // The pulse travels as a job of its own: initialise, then pulse, with no line spacing command
    // and no text.
    EXPECT_EQ(sink.bin(2).toHex(' '), QByteArray("1b 40 1b 70 00 19 ff"));
    // Exact equality also shows that no footer follows the text in this call.
    EXPECT_EQ(sink.bin(3), QByteArray::fromHex("1B401B3318") + "second");

    // Cut and drawer only when their setting is a number other than 0.
    const std::pair<const char*, bool> flags[] = {
        {"1", true}, {"0", false}, {"", false}, {"2", true}};
    // Numbering goes on from the three jobs above, so the four flag values give jobs 4 to 7.
    int job = 3;
    for (const auto& [value, on] : flags) {
        set(SettingsKeys::printing_cut_paper, value);
        set(SettingsKeys::printing_open_drawer, value);
        Printing::_printExec(QStringLiteral("<text>x</text>"), {}, false, false);
        ASSERT_TRUE(sink.waitJob(++job));
        // The leading 78 is the letter x itself, so the match requires the cut and the pulse to
        // come straight after the text.
        const QByteArray tail = QByteArray::fromHex("781D5642001B700019FF");
        EXPECT_EQ(sink.bin(job).endsWith(tail), on) << value;
        if (!on) {
            EXPECT_TRUE(sink.bin(job).endsWith("x"));
        }
    }
}

TEST_F(PrintingService, TestPageAndFooters)
{
    PrintingSink sink;
    ASSERT_TRUE(sink.start());
    useLan(sink);
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    Printing::_testPrint();
    ASSERT_TRUE(rec.waitFor({"printComplete"}));
    // Lets the work that follows printComplete run, so that the two-second delay is already
    // counting before the clock is moved.
    testloop::runUntilIdle();
    EXPECT_EQ(rec.count("testSuccess"), 0) << "only 2 s after the job";
    // 1999 ms is just short of the delay and the next 1 ms completes it, which pins the delay at
    // exactly 2000 ms.
    m_clock->advance(1999);
    EXPECT_EQ(rec.count("testSuccess"), 0);
    m_clock->advance(1);
    EXPECT_EQ(rec.count("testSuccess"), 1);

    ASSERT_TRUE(sink.waitJob(1));
    const QString text = sink.text(1);
    const QString sample = Printing::testSampleValue();
    ASSERT_EQ(sample.size(), 60);
    const QStringList lines = text.split('\n');
    // Guards the at() calls below, which need indexes up to 8.
    ASSERT_GT(lines.size(), 9);
    // The frame is 42 columns wide: a corner, 40 dashes and a corner.
    EXPECT_EQ(lines.at(0), "{init}{line spacing 24}*" + QString(40, '-') + "*");
    EXPECT_EQ(lines.at(1), "|" + QString(40, ' ') + "|");
    // The inner width of 40 is 11 spaces, 12 characters of title, the version and 12 spaces. That
    // adds up for a version of five characters, so a longer or shorter one needs other padding
    // here.
    EXPECT_EQ(lines.at(3), "|" + QString(11, ' ') + "Zelvik POS v" + Settings::_appVer() +
                               QString(12, ' ') + "|");
    EXPECT_EQ(lines.at(5), "|" + QString(15, ' ') + "Print Test" + QString(15, ' ') + "|");
    EXPECT_EQ(lines.at(8), "*" + QString(40, '-') + "*");
    for (const char* s :
         {"Encoding Test:", "ČĆŽŠĐčćžšđ", "ĄĆĘŁŃÓŚŹŻąćęłńóśźż", "äëöüÄËÖÜ",
          "QRcode Test (type 1):", "Code128 Test (type 2):", "QRcode 2 Test (type 3):"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
    EXPECT_TRUE(text.contains("{qr data \"" + sample + "\"}"));
    // The type 3 code carries the same value as type 1 but goes out as a different command, which
    // the sink marks with 1F1C.
    EXPECT_TRUE(text.contains("{qr 1F1C \"" + sample + "\"}"));
    EXPECT_EQ(code128Digits(text), sample);
    EXPECT_FALSE(text.contains("www.zelvik.example")) << "the test page has no footer";
    // The sample is a valid fiscal QR value: the last digit is the sum of the others mod 10.
    int sum = 0;
    for (int i = 0; i < 59; ++i)
        sum += sample.at(i).digitValue();
    EXPECT_EQ(sample.at(59).digitValue(), sum % 10);
    EXPECT_EQ(sample.mid(39, 8), "12345678");

    // A value whose parts are of odd length scans whole: the last digit of a part in code
    // set B.
    const QString fiftyNine = sample.left(59);
    // Code set C packs digits in pairs. With 59 digits at least one part has an odd count however
    // they are split, and the two-digit prefix does not change that.
    Printing::_printExec("<barcode type=\"2\">" + fiftyNine + "</barcode>", {}, false, false);
    ASSERT_TRUE(sink.waitJob(2));
    EXPECT_TRUE(sink.text(2).contains(" set B \"")) << sink.text(2).toStdString();
    EXPECT_EQ(code128Digits(sink.text(2)), fiftyNine);

    // Footers by language.
    const std::pair<const char*, bool> langs[] = {
        {"pl", false}, {"si", true}, {"en", true}, {"", true}};
    // Only "pl" selects the Polish footer; the other values, an empty one included, give the
    // Slovene one.
    for (const auto& [lang, slovene] : langs) {
        set(SettingsKeys::device_lang, lang);
        const QString footer = QString::fromUtf8(bytes(Printing::footerMarkup()));
        EXPECT_EQ(footer.contains("Davčna blagajna"), slovene) << lang;
        EXPECT_EQ(footer.contains("www.zelvik.example/pl"), !slovene) << lang;
        EXPECT_TRUE(footer.contains("www.zelvik.example")) << lang;
        EXPECT_TRUE(footer.endsWith("\n\n\n")) << lang;
    }

    // A failed test page gives testError with the failure.
    set(SettingsKeys::printing_LAN_port, "0");
    // Drops the events of the earlier jobs, so that what is found below belongs to the failing
    // page.
    rec.clear();
    Printing::_testPrint();
    ASSERT_TRUE(rec.waitFor({"testError"}));
    EXPECT_EQ(rec.last("testError")->params(), error("LAN", 2, "Connection failed"));
}

TEST_F(PrintingService, MegabyteJobArrivesByteForByte)
{
    PrintingSink sink(QStringLiteral("cp852"));
    ASSERT_TRUE(sink.start());
    useLan(sink, "cp852");
    QString markup;
    // The limit counts markup characters. A line has about 79, of which 34 are tags, and prints as
    // about 46 bytes in cp852, so 1.8 million characters give a little over a million bytes.
    for (int i = 0; markup.size() < 1800000; ++i)
        markup += QStringLiteral("<text>Vrstica %1 čćžšđ ąęłńóśźż ČĆŽŠĐ 0123456789</text>"
                                 "<new_line></new_line>")
                      .arg(i);
    // Built with the same parser the service uses, footer included. This compares queueing and
    // transport, and would not notice a wrong encoding.
    const QByteArray expected =
        Commands::INITIALIZE_PRINTER + Commands::SET_LINE_SPACING_24 +
        TemplateHelper::_parsePrintTemplate(markup + Printing::footerMarkup(), {}, "cp852", "bytes")
            .bytes;
    ASSERT_GT(expected.size(), 1000000);
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    Printing::_printExec(markup, {});
    const auto done = outcome(rec, 30000);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->type(), "printComplete");
    ASSERT_TRUE(sink.waitJob(1, 30000));
    EXPECT_TRUE(sink.summary(1).contains("status=complete"));
    // Compared inside EXPECT_TRUE so that a mismatch prints two sizes and not two dumps of a
    // megabyte each.
    EXPECT_TRUE(sink.bin(1) == expected) << sink.bin(1).size() << " of " << expected.size();
}

TEST_F(PrintingService, RefusedAndClosedConnectionsGiveOneOutcome)
{
    QString big;
    for (int i = 0; big.size() < 600000; ++i)
        big += QStringLiteral("<text cols=\"42\">%1</text><new_line></new_line>").arg(i);
    struct Case
    {
        const char* mode;
        QString markup;
        // When true, either outcome passes, as long as there is exactly one. When false, the job
        // must fail with the connection error.
        bool mayComplete;
    };
    // A printer that closes early may still have let the system take every byte.
    const Case cases[] = {{"refuse", "<text>a</text>", false},
                          {"close-early", big, true},
                          {"close-early:10", "<text>a</text>", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PrintingSink sink(QStringLiteral("utf-8"), QString::fromLatin1(c.mode));
        ASSERT_TRUE(sink.start());
        useLan(sink);
        EventRecorder rec(Printing::dispatcher(), kOutcomes);
        Printing::_printExec(c.markup, {});
        // Waits on past the first outcome; a second one for the same job would make the count
        // below 2.
        settle(rec, 1);
        EXPECT_EQ(rec.count("printComplete") + rec.count("printError"), 1);
        if (!c.mayComplete) {
            ASSERT_EQ(rec.count("printError"), 1);
            EXPECT_EQ(rec.last("printError")->params(), error("LAN", 2, "Connection failed"));
        }
        // A failed job must also free the service, or the next case would queue behind it.
        EXPECT_FALSE(Printing::busy());
    }
    // A port that cannot be used fails after the call, once.
    set(SettingsKeys::printing_LAN_port, "70000");
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    Printing::_printExec("<text>a</text>", {});
    // The recorder is read before the event loop runs again, so an error raised inside
    // _printExec() would already be counted.
    EXPECT_EQ(rec.count("printError"), 0) << "posted, not within the call";
    settle(rec, 1);
    EXPECT_EQ(rec.count("printError"), 1);
}

// A printer that closes before the system has taken every byte: a failed job, reported once.
TEST_F(PrintingService, WriteErrorBeforeEveryByteIsTakenFails)
{
    PrintingSink sink(QStringLiteral("utf-8"), QStringLiteral("close-early"));
    ASSERT_TRUE(sink.start());
    useLan(sink);
    QList<QPair<QString, QVariantMap>> outcomes;
    // Far more than the system's socket buffers hold.
    LanDelivery::send(QByteArray(48 * 1024 * 1024, 'x'),
                      [&](const QString& type, const QVariantMap& params) {
                          outcomes.append({type, params});
                      });
    testloop::runUntil([&] { return !outcomes.isEmpty(); }, 20000);
    // Gives a second callback time to come while outcomes, which the lambda holds by reference, is
    // still alive.
    testloop::runUntil([] { return false; }, 300);
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_EQ(outcomes[0].first, "printError");
    EXPECT_EQ(outcomes[0].second, error("LAN", 2, "Connection failed"));
}

TEST_F(PrintingService, PrinterThatNeverAnswersFailsAfterTenSeconds)
{
    PrintingSink sink(QStringLiteral("utf-8"), QStringLiteral("no-accept"));
    ASSERT_TRUE(sink.start());
    useLan(sink);
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    Printing::_printExec("<text>a</text>", {});
    // Half a second of real time lets the connection attempt begin. The fake clock stands still
    // meanwhile, so the ten seconds are measured by the advances alone: 9999 ms without an
    // outcome, then 1 ms more.
    testloop::runUntil([] { return false; }, 500);
    m_clock->advance(9999);
    testloop::runUntilIdle();
    EXPECT_EQ(rec.count("printError") + rec.count("printComplete"), 0);
    m_clock->advance(1);
    testloop::runUntilIdle();
    ASSERT_EQ(rec.count("printError"), 1);
    EXPECT_EQ(rec.last("printError")->params(), error("LAN", 2, "Connection failed"));
    EXPECT_EQ(rec.count("printComplete"), 0);
    EXPECT_EQ(sink.jobCount(), 0);
}

TEST_F(PrintingService, NoPrinterAnswersWithinTheCall)
{
    // "dot-matrix" stands for a type the service does not know; printing and the drawer must treat
    // it like no printer.
    for (const char* type : {"", "noprinter", "dot-matrix"}) {
        set(SettingsKeys::printing_type, type);
        EventRecorder rec(Printing::dispatcher(), kOutcomes);
        Printing::_printExec(invoiceTemplate(), PrintingDemo::invoiceData());
        // Nothing runs the event loop between the call and this check, so the error has to be sent
        // within the call, unlike a LAN failure.
        ASSERT_EQ(rec.count("printError"), 1) << type;
        EXPECT_EQ(rec.last("printError")->params(), QVariantMap({{"type", "noprinter"}}));
        Printing::_openDrawer();
        ASSERT_EQ(rec.count("printError"), 2);
        // The drawer's error has no parameters, whereas the print error above names the type.
        EXPECT_TRUE(rec.last("printError")->params().isEmpty());
        Printing::_testPrint();
        // The unknown type is left out, so nothing is laid down here about its test page.
        if (QString::fromLatin1(type) != "dot-matrix") {
            ASSERT_EQ(rec.count("testError"), 1) << type;
            EXPECT_TRUE(rec.last("testError")->params().isEmpty());
        }
    }
    set(SettingsKeys::printing_type, "pos_terminal");
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    Printing::_openDrawer();
    ASSERT_EQ(rec.count("printError"), 1);
    EXPECT_TRUE(rec.last("printError")->params().isEmpty());
}
