#include "PrintingServiceFixture.h"

#include "support/PdfPrintJobs.h"
#include "support/PeakMemory.h"
#include "support/QtPrinters.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

// Print data the printer's commands cannot carry, or a document far larger than any receipt:
// what reaches the printer (the sink decodes it as a printer would) stays what the template
// meant, and an oversized job is refused before anything is sent.

namespace {

const QStringList kOutcomes = {"printComplete", "printError"};

class PrintingBounds : public PrintingServiceFixture
{
protected:
    // A document of `rows` article rows whose one text block has `cols` columns.
    static QString wideRows(const QString& cols)
    {
        return QStringLiteral("<art_row><text cols=\"%1\">{%name%}</text></art_row>").arg(cols);
    }
    static QVariantMap articles(int rows)
    {
        QVariantList list;
        for (int i = 0; i < rows; ++i) {
            list << QVariantMap{{"name", QStringLiteral("Kava %1").arg(i)}};
        }
        return {{"art_row", list}};
    }

    // The sale's document of 200 rows of a million columns, in this process: 0 when it was
    // refused unsent within 5 s and in bounded memory; what it saw goes to standard error.
    int wideJobInBoundedMemory()
    {
        PrintingSink sink;
        if (!sink.start()) {
            std::fprintf(stderr, "printer-sink: %s\n", qPrintable(sink.errorText()));
            return 1;
        }
        useLan(sink);
        const QString markup = wideRows(QStringLiteral("1000000"));
        const QVariantMap data = articles(200);
        EventRecorder rec(Printing::dispatcher(), kOutcomes);
        const qint64 before = peakRssKiB();
        QElapsedTimer clock;
        clock.start();
        Printing::_printExec(markup, data);
        const auto done = outcome(rec, 20000);
        const qint64 elapsed = clock.elapsed();
        const qint64 grown = peakRssKiB() - before;
        QString failure;
        if (!done) {
            failure = QStringLiteral("no outcome within 20 s");
        } else if (done->type() != QLatin1String("printError") ||
                   done->params().value("error").toInt() != 4) {
            failure = QStringLiteral("ended with %1 error %2")
                          .arg(done->type(), done->params().value("error").toString());
        } else if (elapsed >= 5000) {
            failure = QStringLiteral("refused only after %1 ms").arg(elapsed);
        } else if (grown > 32 * 1024) {
            failure = QStringLiteral("peak memory grew by %1 KiB").arg(grown);
        }
        std::fprintf(stderr, "%s: refused after %lld ms, peak grew by %lld KiB\n",
                     failure.isEmpty() ? "ok" : qPrintable(QStringLiteral("FAILED ") + failure),
                     static_cast<long long>(elapsed), static_cast<long long>(grown));
        return failure.isEmpty() ? 0 : 1;
    }
};

// The length byte of a Code 128 command counts to 255 and the two of a QR command to 65535.
// Data beyond that used to wrap the count, and the rest of the digits reached the printer as
// commands (a 3072-digit value decoded as six cuts and initialisations). Such a value now
// prints as text, and nothing of it is read as a command.
TEST_F(PrintingBounds, CodeValuesTooLongForTheirCommandPrintAsText)
{
    struct Case
    {
        int type;
        int length;
        bool coded; // printed as its code
    };
    const Case cases[] = {
        // 42 columns: three parts, each "4n" and a third of the digits, 255 bytes at most.
        {2, 1512, true},
        {2, 1513, false},
        {2, 3072, false},
        // The QR data count includes three bytes of the command.
        {1, 65532, true},
        {1, 65533, false},
        {3, 70000, false}, // longer than its own command takes, sent as type 1: too long too
    };
    PrintingSink sink;
    ASSERT_TRUE(sink.start()) << sink.errorText().toStdString();
    useLan(sink);
    set(SettingsKeys::printing_cut_paper, "1");
    int job = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.length << " digits");
        QString value;
        for (int i = 0; i < c.length; ++i) {
            value += QChar(u'0' + (i * 7 + i / 10) % 10);
        }
        EventRecorder rec(Printing::dispatcher(), kOutcomes);
        Printing::_printExec(
            QStringLiteral("<barcode type=\"%1\" size=\"4\" align=\"center\">%2</barcode>")
                .arg(c.type)
                .arg(value),
            {}, false, false);
        const auto done = outcome(rec);
        ASSERT_TRUE(done && done->type() == "printComplete");
        ASSERT_TRUE(sink.waitJob(++job));
        const QString summary = sink.summary(job);
        // One cut, the job's own, and no command the printer does not know.
        EXPECT_TRUE(summary.contains(" cuts=1 ")) << summary.toStdString();
        EXPECT_TRUE(summary.contains(" unknown=0 ")) << summary.toStdString();
        const QString text = sink.text(job);
        EXPECT_EQ(text.count("{init}"), 1);
        const bool qr = c.type != 2;
        EXPECT_TRUE(summary.contains(QStringLiteral(" qr=%1 ").arg(qr && c.coded ? 1 : 0)))
            << summary.toStdString();
        EXPECT_TRUE(summary.contains(QStringLiteral(" barcodes=%1 ").arg(!qr && c.coded ? 3 : 0)))
            << summary.toStdString();
        if (c.coded && qr) {
            EXPECT_TRUE(text.contains("{qr data \"" + value + "\"}"));
        } else if (!c.coded) {
            // The value whole, as one run of text after its alignment (a Code 128 on a line of
            // its own, as its code would be) and ended by a line feed.
            const QString run = "{align center}" + QString(c.type == 2 ? "\n" : "") + value + "\n";
            EXPECT_TRUE(text.contains(run)) << text.left(300).toStdString();
        }
    }
}

// A column count of a million in an article row used to make a job of hundreds of megabytes,
// rendered and sent over seconds. A job beyond the cap is refused with printError, and nothing
// reaches the printer; the terminal's printer and the system print job are refused the same
// way, without a link or a page.
TEST_F(PrintingBounds, OversizedJobIsRefusedUnsent)
{
    struct Case
    {
        const char* name;
        const char* printingType;
        QString markup;
        QVariantMap data;
    };
    const Case cases[] = {
        {"a million columns in 200 rows", "LAN", wideRows("1000000"), articles(200)},
        // Ten million columns, about the most a column count is read as: one block alone.
        {"ten million columns in one row", "LAN", wideRows("99999999"), articles(1)},
        {"11 000 rows of 400 columns", "LAN", wideRows("400"), articles(11000)},
        {"a million columns on the terminal", "pos_terminal", wideRows("1000000"), articles(200)},
        // The page image counts the characters it lays out.
        {"a million columns to the system printer", "os_driver", wideRows("1000000"),
         articles(200)},
    };
    PrintingSink sink;
    ASSERT_TRUE(sink.start()) << sink.errorText().toStdString();
    // The system print job writes PDF files, onto a page image on a display root.
    QTemporaryDir pdfs;
    PdfPrintJobs jobs(pdfs.path());
    DisplayObject root;
    Printing::_init(&root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useLan(sink);
        set(SettingsKeys::printing_type, c.printingType);
        set(SettingsKeys::pos_terminal_type, "LAN");
        set(SettingsKeys::pos_terminal_LAN_port, QString::number(sink.port()));
        EventRecorder rec(Printing::dispatcher(), kOutcomes);
        QElapsedTimer clock;
        clock.start();
        Printing::_printExec(c.markup, c.data);
        const auto done = outcome(rec, 20000);
        ASSERT_TRUE(done.has_value());
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(done->type(), "printError");
        EXPECT_EQ(done->params(), error(c.printingType, 4, "Print job too large"));
        testloop::runUntil([] { return false; }, 300);
        EXPECT_EQ(sink.jobCount(), 0) << sink.summary(1).toStdString();
        EXPECT_TRUE(jobs.records.isEmpty());
        EXPECT_TRUE(root.childItems().isEmpty());
    }
    Printing::_init(nullptr);
    // Just under the cap (4 000 000 bytes of rows and the footer) a job still prints whole.
    set(SettingsKeys::printing_type, "LAN");
    EventRecorder rec(Printing::dispatcher(), kOutcomes);
    Printing::_printExec(wideRows("400"), articles(10000));
    const auto done = outcome(rec, 20000);
    ASSERT_TRUE(done && done->type() == "printComplete");
    ASSERT_TRUE(sink.waitJob(1, 20000));
    EXPECT_TRUE(sink.summary(1).contains("status=complete"));
    EXPECT_GT(sink.bin(1).size(), 4000000);
    EXPECT_LE(sink.bin(1).size(), TemplateHelper::kMaxJobSize);
}

// The first case above in a process of its own, for its peak memory: the refused job's
// rendering stops at the cap, so the peak grows by less than 32 MiB (it grew by 200 MB).
TEST_F(PrintingBounds, OversizedJobStopsInBoundedMemory)
{
    expectInOwnProcess([this] { return wideJobInBoundedMemory(); }, [this] { TearDown(); },
                       "ok: refused after");
}

} // namespace
