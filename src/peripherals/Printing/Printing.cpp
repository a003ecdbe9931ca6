/*
 * Runs print jobs one after another and reports how they ended as events. enqueue() appends a job
 * and startNext() hands it to run(), which picks runDocument() or runDrawer(); these build the
 * output for the stored printer type and pass it, with a callback, to a delivery class. That
 * callback leads to finish(), which sends the events and starts the next job. Queue, busy flag and
 * job number are static and unlocked, so calls have to come from one thread. _init() belongs
 * before the first job, because it also initialises Commands.
 */
#include "peripherals/Printing/Printing.h"

#include "core/NumberText.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "peripherals/Printing/BtDelivery.h"
#include "peripherals/Printing/Commands.h"
#include "peripherals/Printing/DriverDelivery.h"
#include "peripherals/Printing/EcrDelivery.h"
#include "peripherals/Printing/LanDelivery.h"
#include "peripherals/Printing/PrintBytes.h"
#include "peripherals/Printing/TemplateHelper.h"
#include "platform/BluetoothSerial.h"
#include "platform/Clock.h"

#include <optional>

namespace {

const QString kComplete = QStringLiteral("printComplete");
const QString kError = QStringLiteral("printError");

QString nl()
{
    return QStringLiteral("<new_line></new_line>");
}

// Leaves out an attribute whose argument is empty or not above 0, so the defaults in TemplateBlock
// apply. Nothing is escaped: a line break in value, or a slash in align or fill, would keep
// TemplateHelper from recognising the block.
QString textBlock(const QString& value, int cols = 0, const QString& align = {},
                  const QString& fill = {})
{
    QString open = QStringLiteral("<text");
    if (cols > 0)
        open += QStringLiteral(" cols=\"%1\"").arg(cols);
    if (!align.isEmpty())
        open += QStringLiteral(" align=\"%1\"").arg(align);
    if (!fill.isEmpty())
        open += QStringLiteral(" space_value=\"%1\"").arg(fill);
    return open + QLatin1Char('>') + value + QStringLiteral("</text>");
}

} // namespace

void Printing::_init(DisplayObject* root)
{
    s_root = root;
    Commands::_init();
}

QByteArray Printing::wrapperSend2dCodeData(const QString& fn, const QString& cn,
                                           const QString& data, const QString& m)
{
    return PrintBytes::wrapperSend2dCodeData(fn, cn, data, m);
}

QByteArray Printing::intLowHigh(qint64 number, int count)
{
    return PrintBytes::intLowHigh(number, count);
}

QString Printing::bytes2Hex(const QByteArray& bytes, bool colon)
{
    return PrintBytes::bytes2Hex(bytes, colon);
}

QString Printing::footerMarkup()
{
    const int n = TemplateHelper::_getColMax();
    const QString center = QStringLiteral("center");
    QString out = nl();
    if (Settings::text(SettingsKeys::device_lang) == QLatin1String("pl")) {
        out += textBlock(footerAddressPl, n, center);
    } else {
        out += textBlock(QStringLiteral("Davčna blagajna"), n, center) + nl();
        out += textBlock(footerAddress, n, center);
    }
    return out + nl() + nl() + nl();
}

QString Printing::testSampleValue()
{
    // The QR value of the protection code of invoice 1 of premise P1, device B1, total 1, issued
    // 2026-01-01 12:00:00 by tax number 12345678; fixed here because printing knows no fiscal
    // rules (a documents test recomputes it).
    return QStringLiteral("019455623001238216827524156460182571919123456782601011200000");
}

QString Printing::testPageMarkup()
{
    const int n = TemplateHelper::_getColMax();
    // With 42 columns inner is 40, and a line of the frame is 1 + 40 + 1. If the invoice template
    // names no columns, n is 0 and inner -2, and textBlock() then omits the width.
    const int inner = n - 2;
    const QString center = QStringLiteral("center");
    QString out;
    for (int line = 1; line <= 9; ++line) {
        const bool edge = line == 1 || line == 9;
        const QString side = edge ? QStringLiteral("*") : QStringLiteral("|");
        QString middle;
        if (edge)
            middle = textBlock(QString(), inner, {}, QStringLiteral("-"));
        else if (line == 4)
            middle = textBlock(QStringLiteral("Zelvik POS v") + Settings::_appVer(), inner, center);
        else if (line == 6)
            middle = textBlock(QStringLiteral("Print Test"), inner, center);
        else
            middle = textBlock(QString(), inner);
        out += textBlock(side, 1) + middle + textBlock(side, 1) + nl();
    }
    out += nl() + nl();
    for (const QString& sample : {QStringLiteral("Encoding Test:"), QStringLiteral("ČĆŽŠĐčćžšđ"),
                                  QStringLiteral("ĄĆĘŁŃÓŚŹŻąćęłńóśźż"), QStringLiteral("äëöüÄËÖÜ")})
        out += textBlock(sample) + nl();
    out += nl();
    const QString value = testSampleValue();
    const std::pair<int, const char*> codes[] = {{1, "QRcode Test (type 1):"},
                                                 {2, "Code128 Test (type 2):"},
                                                 {3, "QRcode 2 Test (type 3):"}};
    for (const auto& [type, caption] : codes) {
        out += textBlock(QString::fromLatin1(caption)) + nl();
        out += QStringLiteral("<barcode cols=\"%1\" type=\"%2\" size=\"4\">%3</barcode>")
                   .arg(n)
                   .arg(type)
                   .arg(value) +
               nl() + nl();
    }
    return out;
}

void Printing::_printExec(const QString& markup, const QVariantMap& data, bool, bool footer)
{
    // The copy flag changes nothing in what is printed.
    enqueue({Kind::Document, markup, data, footer});
}

bool Printing::printerSetUp()
{
    const QString type = Settings::text(SettingsKeys::printing_type);
    return !type.isEmpty() && type != QLatin1String("noprinter");
}

void Printing::_testPrint()
{
    // Without a printer testError goes out at once and nothing is queued, so no printError comes
    // with it. A queued test page sends printComplete or printError first and its test event
    // afterwards.
    if (!printerSetUp()) {
        dispatchEvent(QStringLiteral("testError"));
        return;
    }
    enqueue({Kind::TestPage, QString(), QVariantMap(), false});
}

void Printing::_openDrawer()
{
    enqueue({Kind::Drawer, QString(), QVariantMap(), false});
}

QVariantList Printing::_bluetoothGetPairedDevices()
{
    QVariantList list;
    BluetoothSerial& bt = BluetoothSerial::instance();
    if (!bt.isSupported() || !bt.isEnabled())
        return list;
    for (const BluetoothSerial::Device& d : bt.pairedDevices())
        list.append(
            QVariantMap{{QStringLiteral("mac"), d.address}, {QStringLiteral("device"), d.name}});
    return list;
}

void Printing::_btPrinterDisconnect()
{
    BtDelivery::disconnect();
}

void Printing::enqueue(Job job)
{
    s_queue.append(std::move(job));
    startNext();
}

void Printing::startNext()
{
    // A job that ends within its own start lets the loop take the next one.
    if (s_starting)
        return;
    // A job that ends inside run() makes finish() call startNext() again, which returns because of
    // this flag; a row of jobs failing at once therefore doesn't nest calls. When a delivery ends
    // later the flag is false, and finish() restarts the loop itself.
    s_starting = true;
    while (!s_busy && !s_queue.isEmpty()) {
        const Job job = s_queue.takeFirst();
        // Set before run(), because a job can end inside it, for instance with no printer
        // configured; finish() would otherwise take that outcome for a stale one and drop it.
        s_busy = true;
        const quint64 id = ++s_current;
        const Kind kind = job.kind;
        run(job, [id, kind](const QString& type, const QVariantMap& params) {
            finish(id, kind, type, params);
        });
    }
    s_starting = false;
}

void Printing::finish(quint64 id, Kind kind, const QString& type, const QVariantMap& params)
{
    // Only the first outcome of the running job counts. If job 7 reports twice, the second call
    // finds s_busy false, or s_current at 8 because the next job has started, and is ignored.
    if (id != s_current || !s_busy)
        return;
    // Cleared before the events go out, so a handler sees busy() as false and a job it enqueues
    // can start.
    s_busy = false;
    dispatchEvent(type, params);
    if (kind == Kind::TestPage) {
        if (type == kComplete) {
            // Success is announced after a delay, failure at once with the same parameters. The
            // queue doesn't wait for the delay.
            Clock::setTimeout(testSuccessDelay,
                              [] { dispatchEvent(QStringLiteral("testSuccess")); });
        } else {
            dispatchEvent(QStringLiteral("testError"), params);
        }
    }
    startNext();
}

void Printing::run(const Job& job, const Outcome& done)
{
    if (job.kind == Kind::Drawer) {
        runDrawer(done);
        return;
    }
    Job document = job;
    if (job.kind == Kind::TestPage)
        document.markup = testPageMarkup();
    runDocument(document, done);
}

void Printing::runDocument(const Job& job, const Outcome& done)
{
    // Type and encoding are read when the job runs, not when it is queued, so a change of settings
    // applies to waiting jobs too.
    const QString type = Settings::text(SettingsKeys::printing_type);
    const QString encoding = Settings::text(SettingsKeys::printing_encoding);
    const QString markup = job.footer ? job.markup + footerMarkup() : job.markup;
    // A document far larger than any receipt comes from print data gone wrong: nothing of it
    // is sent.
    const auto render = [&](const QString& charset,
                            const QString& mode) -> std::optional<TemplateHelper::Result> {
        TemplateHelper::Result body =
            TemplateHelper::_parsePrintTemplate(markup, job.data, charset, mode);
        // done() ends the job here, so a caller that receives nullopt has only to leave.
        if (body.tooLarge) {
            done(kError, {{QStringLiteral("type"), type},
                          {QStringLiteral("error"), 4},
                          {QStringLiteral("msg"), QStringLiteral("Print job too large")}});
            return std::nullopt;
        }
        return body;
    };
    if (type == QLatin1String("LAN") || type == QLatin1String("BT")) {
        const std::optional<TemplateHelper::Result> body =
            render(encoding, QStringLiteral("bytes"));
        if (!body) {
            return;
        }
        // Set-up commands precede the rendered body, and cut and drawer follow it, so the paper is
        // cut after the content. The terminal and driver branches add no command bytes, so neither
        // switch has an effect there.
        QByteArray bytes = Commands::INITIALIZE_PRINTER + Commands::SET_LINE_SPACING_24;
        bytes += body->bytes;
        if (Settings::isNonZero(SettingsKeys::printing_cut_paper))
            bytes += Commands::PAPER_CUT;
        if (Settings::isNonZero(SettingsKeys::printing_open_drawer))
            bytes += Commands::OPEN_DRAWER;
        if (type == QLatin1String("LAN"))
            LanDelivery::send(bytes, done);
        else
            BtDelivery::send(bytes, done);
    } else if (type == QLatin1String("pos_terminal")) {
        if (const auto body = render(encoding, QStringLiteral("ecr"))) {
            EcrDelivery::send(body->text, encoding, done);
        }
    } else if (type == QLatin1String("os_driver")) {
        if (auto body = render(QStringLiteral("utf-8"), QStringLiteral("sprite"))) {
            DriverDelivery::send(
                std::move(body->page),
                NumberText::fromVariant(job.data.value(QStringLiteral("print_title"))), done);
        }
    } else {
        // Reached for an empty or unknown type as well, and reported as noprinter in each case, so
        // the job still has an outcome and the queue moves on.
        done(kError, {{QStringLiteral("type"), QStringLiteral("noprinter")}});
    }
}

// Sends the drawer command without consulting printing_open_drawer, which runDocument() checks.
// The driver gets an untitled empty page instead of command bytes; the card terminal and unset
// types end in printError without parameters.
void Printing::runDrawer(const Outcome& done)
{
    const QString type = Settings::text(SettingsKeys::printing_type);
    const QByteArray bytes = Commands::INITIALIZE_PRINTER + Commands::OPEN_DRAWER;
    if (type == QLatin1String("LAN"))
        LanDelivery::send(bytes, done);
    else if (type == QLatin1String("BT"))
        BtDelivery::send(bytes, done);
    else if (type == QLatin1String("os_driver"))
        DriverDelivery::send(std::make_unique<PageImage>(), QString(), done);
    else
        done(kError, {});
}
