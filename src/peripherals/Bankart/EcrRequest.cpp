/*
 * Fills in the requests the terminal operations send and writes them as tagged text, which
 * EcrProtocol::frame then turns into bytes. Each factory sets only the members its type needs, and
 * payloadText places them by position among the 20 fields.
 */
#include "peripherals/Bankart/EcrRequest.h"

#include "core/NumberText.h"
#include "peripherals/Bankart/EcrProtocol.h"

#include <QStringList>

EcrRequest EcrRequest::sale(double amount, bool slipOnInvoice)
{
    EcrRequest r;
    r.type = QStringLiteral("01");
    // The flag is inverted: a slip on the invoice sends "0".
    r.receiptFlag = slipOnInvoice ? QStringLiteral("0") : QStringLiteral("1");
    r.amount = amount;
    return r;
}

EcrRequest EcrRequest::voidOf(const QString& transNumber, double amount)
{
    EcrRequest r;
    r.type = QStringLiteral("10");
    r.voidNumber = transNumber;
    r.amount = amount;
    return r;
}

EcrRequest EcrRequest::test()
{
    EcrRequest r;
    r.type = QStringLiteral("00");
    return r;
}

EcrRequest EcrRequest::print(const QString& partText)
{
    EcrRequest r;
    r.type = QStringLiteral("97");
    r.printText = partText;
    return r;
}

QString EcrRequest::header() const
{
    // A sale with receipt flag "1" gives 000000000001100.
    return QString(10, QLatin1Char('0')) + type + receiptFlag + QStringLiteral("00") + voidNumber;
}

QString EcrRequest::payloadText() const
{
    const bool withAmount = type == QLatin1String("01") || type == QLatin1String("10");
    // Unset fields stay empty but still get their FS, which keeps the later ones in place.
    QStringList f(20);
    f[0] = header();
    f[1] = withAmount ? NumberText::fromVariant(QVariant(EcrProtocol::amountToCents(amount)))
                      : QStringLiteral("0");
    f[3] = QStringLiteral("+0");
    f[4] = QStringLiteral("978");
    f[15] = QStringLiteral("08");
    f[16] = printText;
    QString out;
    for (const QString& field : f) {
        out += field;
        out += QLatin1String("<FS>");
    }
    return out;
}
