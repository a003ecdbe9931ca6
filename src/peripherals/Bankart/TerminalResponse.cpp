/*
 * Turns the separated fields of a final message into a keyed record, and redacts raw frames for
 * the log. The two paths are independent, but both find the card number by the same field index
 * and mask it with maskCardNumber. Small helpers derive the amount, the display text and the
 * reference id. No state is kept between calls, and short input gives empty text or 0, not an
 * error.
 */
#include "peripherals/Bankart/TerminalResponse.h"

#include "core/FormatHelper.h"
#include "peripherals/Bankart/EcrProtocol.h"

#include <QCryptographicHash>

namespace {

QString slice(const QString& text, int from, int length)
{
    return text.mid(from, length);
}

} // namespace

QVariantMap TerminalResponse::fromFields(const QStringList& f)
{
    // Field 0 is a fixed-width header read by position. A short header gives shorter or empty
    // pieces, as mid() does not fail past the end.
    const QString head = f.value(0);
    const QString date = slice(head, 24, 6);
    const QString time = slice(head, 30, 6);
    QVariantMap r;
    r.insert(QStringLiteral("identifier"), slice(head, 0, 2));
    r.insert(QStringLiteral("terminal_id"), slice(head, 2, 2));
    r.insert(QStringLiteral("source_id"), slice(head, 4, 2));
    r.insert(QStringLiteral("seq_number"), slice(head, 6, 4));
    r.insert(QStringLiteral("trans_type"), slice(head, 10, 2));
    r.insert(QStringLiteral("trans_flag"), slice(head, 12, 2));
    r.insert(QStringLiteral("trans_number"), slice(head, 14, 6));
    r.insert(QStringLiteral("batch_number"), slice(head, 20, 4));
    // The header has the day first: "050324" becomes "2024-03-05". The century is fixed at "20".
    r.insert(QStringLiteral("trans_date"), QStringLiteral("20") + date.mid(4, 2) +
                                               QLatin1Char('-') + date.mid(2, 2) +
                                               QLatin1Char('-') + date.mid(0, 2));
    r.insert(QStringLiteral("trans_time"), time.mid(0, 2) + QLatin1Char(':') + time.mid(2, 2) +
                                               QLatin1Char(':') + time.mid(4, 2));
    r.insert(QStringLiteral("trans_amount"), amount(f.value(1)));
    const QList<std::pair<const char*, int>> plain = {
        {"amount_exponent", 3},
        {"amount_currency", 4},
        {"card_data_source", 5},
        {"card_exp_date", 7},
        {"auth_code", 10},
        {"tid_number", 11},
        {"mid_number", 12},
        {"company_name", 13},
        {"input_data", 22},
        {"emv_data", 23},
        {"signature_not_req", 24},
        {"transaction_optional_data", 25},
        {"message_flag", 26},
        {"installments_number", 27},
        {"full_response_code", 28},
        {"trans_status", 29},
        {"spdh_terminal_totals", 30},
        {"spdh_host_totals", 31},
        {"cardholder_name", 33},
        {"rrn", 34},
        {"pin_flag", 35},
        {"payservices_data", 37},
        {"avail_balance", 38},
        {"offline_crypto", 39},
    };
    for (const auto& [name, index] : plain) {
        r.insert(QLatin1String(name), f.value(index));
    }
    r.insert(QStringLiteral("card_number"), maskCardNumber(f.value(kCardNumberField)));
    // The PIN block is never kept or handed on.
    r.insert(QStringLiteral("pin_block"), QString());
    r.insert(QStringLiteral("display_msg"), displayText(f.value(20)));
    const QString emv = f.value(23);
    r.insert(QStringLiteral("aid_number"), emv.mid(4, 14));
    r.insert(QStringLiteral("trans_amount2"), amount(f.value(36)));
    // Built last because it reads tid_number, trans_number, trans_date and trans_time back from
    // the record, the last two in their reformatted form.
    r.insert(QStringLiteral("reference_id"),
             referenceId(emv, r.value(QStringLiteral("tid_number")).toString(),
                         r.value(QStringLiteral("trans_number")).toString(),
                         r.value(QStringLiteral("trans_date")).toString(),
                         r.value(QStringLiteral("trans_time")).toString()));
    return r;
}

QString TerminalResponse::displayText(const QString& field)
{
    const qsizetype pair = field.indexOf(QLatin1String("  "));
    return pair > 0 ? field.left(pair) : field;
}

QString TerminalResponse::referenceId(const QString& emvData, const QString& tid,
                                      const QString& transNumber, const QString& transDate,
                                      const QString& transTime)
{
    const qsizetype tag = emvData.indexOf(QLatin1String("9F26"));
    if (tag >= 0) {
        // Skips the 4 characters of the tag and the 2 of its length: in
        // "9F260811223344556677889F27" the value runs from index 6 up to 22, giving
        // "1122334455667788".
        const qsizetype start = tag + 6;
        const qsizetype end = emvData.indexOf(QLatin1String("9F27"), start);
        if (end >= 0) {
            return emvData.mid(start, end - start);
        }
    }
    // Reached when either tag is missing. The same four inputs give the same id, made of the
    // middle 16 of the digest's 32 hex digits.
    const QByteArray digest =
        QCryptographicHash::hash((tid + transNumber + transDate + transTime).toUtf8(),
                                 QCryptographicHash::Md5)
            .toHex();
    return QString::fromLatin1(digest.mid(8, 16));
}

double TerminalResponse::amount(const QString& field)
{
    // "000000001250" is 1250 cents and gives 12.5; padding blanks are trimmed off before the
    // conversion.
    bool ok = false;
    const double cents = field.trimmed().toDouble(&ok);
    return ok ? FormatHelper::_roundNum(cents / 100.0, 2) : 0.0;
}

QString TerminalResponse::maskCardNumber(const QString& number)
{
    QString out = number;
    // With 16 digits, indexes 6 to 11 become "*". The size is signed, so for 10 characters or
    // fewer the bound is at most 6 and the loop does not run.
    for (qsizetype i = 6; i < out.size() - 4; ++i) {
        out[i] = QLatin1Char('*');
    }
    return out;
}

QByteArray TerminalResponse::redactedFrame(const QByteArray& frame)
{
    // Leading STX bytes are stepped over but kept in the output, so that field 0 starts at the
    // identifier whether or not the frame still has them.
    qsizetype start = 0;
    while (start < frame.size() && frame.at(start) == EcrProtocol::STX) {
        ++start;
    }
    if (frame.mid(start, 2) != "10") {
        return frame;
    }
    QByteArray out = frame.left(start);
    int field = 0;
    qsizetype fieldStart = start;
    for (qsizetype i = start; i < frame.size(); ++i) {
        const char b = frame.at(i);
        // The scan stops at ETX: what follows is not message text, and a byte there that equals FS
        // must not count as a separator.
        if (b == EcrProtocol::ETX) {
            return out + frame.mid(fieldStart);
        }
        if (b != EcrProtocol::FS) {
            continue;
        }
        // Fields are counted as in fromFields, from 0 before the first FS, so the card number lies
        // between the sixth separator and the seventh.
        QByteArray value = frame.mid(fieldStart, i - fieldStart);
        if (field == kCardNumberField) {
            value = maskCardNumber(QString::fromLatin1(value)).toLatin1();
        } else if (field == kPinBlockField) {
            value.clear();
        }
        out += value;
        out += b;
        ++field;
        fieldStart = i + 1;
    }
    return out + frame.mid(fieldStart);
}

// Each name is a key that fromFields sets; identifier, input_data and pin_flag are read there but
// not listed. pin_block is listed and holds empty text.
const QStringList& TerminalResponse::storedColumns()
{
    static const QStringList list = {
        "reference_id",
        "terminal_id",
        "source_id",
        "seq_number",
        "trans_type",
        "trans_flag",
        "trans_number",
        "batch_number",
        "trans_date",
        "trans_time",
        "trans_amount",
        "amount_exponent",
        "amount_currency",
        "card_data_source",
        "card_number",
        "card_exp_date",
        "auth_code",
        "tid_number",
        "mid_number",
        "aid_number",
        "company_name",
        "display_msg",
        "emv_data",
        "signature_not_req",
        "transaction_optional_data",
        "message_flag",
        "installments_number",
        "full_response_code",
        "trans_status",
        "spdh_terminal_totals",
        "spdh_host_totals",
        "pin_block",
        "cardholder_name",
        "rrn",
        "trans_amount2",
        "payservices_data",
        "avail_balance",
        "offline_crypto",
    };
    return list;
}
