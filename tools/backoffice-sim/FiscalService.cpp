/*
 * Validates a fiscal record, answers it with an identifier or a refusal, and logs the request
 * either way. The field checks run first and stop at the first bad field, whose name becomes the
 * problem text. The cross-check of the protection code and QR value comes last, because it cuts
 * the QR text at fixed positions and relies on the formats already being proven. The log doubles
 * as the memory for repeats: a later request for the same invoice finds its identifier there.
 */
#include "FiscalService.h"

#include "ProtectionCode.h"
#include "SimStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUuid>

namespace {

// The pattern has to cover the whole text; without the anchoring, a 32-digit code inside a longer
// string would pass.
bool matches(const QString& pattern, const QString& text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// Exactly two decimals after a point, with an optional minus: "-12.50" passes, "12.5" and
// "1,234.50" do not.
const char* const kAmount = R"(-?\d+\.\d{2})";

} // namespace

// Returns the name of the first field that fails, so the order of the checks decides what a record
// with several errors reports. A missing field reads as an empty string or a non-number and fails
// its own check.
QString FiscalService::check(const QJsonObject& d, const QString& premise, const QString& device)
{
    if (!matches(QStringLiteral(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"),
                 d.value(QStringLiteral("issue_datetime")).toString())) {
        return QStringLiteral("issue_datetime");
    }
    if (d.value(QStringLiteral("numbering_structure")).toString() != QLatin1String("B")) {
        return QStringLiteral("numbering_structure");
    }
    if (d.value(QStringLiteral("business_premise_id")).toString() != premise) {
        return QStringLiteral("business_premise_id");
    }
    if (d.value(QStringLiteral("electronic_device_id")).toString() != device) {
        return QStringLiteral("electronic_device_id");
    }
    // The number must be a JSON number, not a string, and whole: 1.5 becomes 1 in the cast and no
    // longer equals itself.
    const QJsonValue number = d.value(QStringLiteral("invoice_number"));
    if (!number.isDouble() || number.toDouble() < 1 ||
        number.toDouble() != static_cast<double>(static_cast<qint64>(number.toDouble()))) {
        return QStringLiteral("invoice_number");
    }
    if (!matches(QStringLiteral(R"(\d{8})"),
                 d.value(QStringLiteral("operator_tax_number")).toString())) {
        return QStringLiteral("operator_tax_number");
    }
    if (!matches(QStringLiteral("[0-9a-f]{32}"), d.value(QStringLiteral("zoi")).toString())) {
        return QStringLiteral("zoi");
    }
    const QString qr = d.value(QStringLiteral("qrcode")).toString();
    if (!matches(QStringLiteral(R"(\d{60})"), qr)) {
        return QStringLiteral("qrcode");
    }
    // The last digit is the sum of the 59 before it, modulo 10: a sum of 263 needs a 3. The
    // pattern above guarantees 60 digits, so the indexing stays in range.
    int sum = 0;
    for (int i = 0; i < 59; ++i) {
        sum += qr.at(i).digitValue();
    }
    if (sum % 10 != qr.at(59).digitValue()) {
        return QStringLiteral("qrcode");
    }
    const QString amount = d.value(QStringLiteral("invoice_amount")).toString();
    if (!matches(QString::fromLatin1(kAmount), amount)) {
        return QStringLiteral("invoice_amount");
    }
    if (d.value(QStringLiteral("payment_amount")).toString() != amount) {
        return QStringLiteral("payment_amount");
    }
    // An empty array passes, since the loop then has nothing to reject; a missing member does not.
    const QJsonValue vats = d.value(QStringLiteral("vats"));
    if (!vats.isArray()) {
        return QStringLiteral("vats");
    }
    for (const QJsonValue& v : vats.toArray()) {
        const QJsonObject g = v.toObject();
        if (!g.value(QStringLiteral("tax_rate")).isDouble() ||
            !matches(QString::fromLatin1(kAmount),
                     g.value(QStringLiteral("taxable_amount")).toString()) ||
            !matches(QString::fromLatin1(kAmount),
                     g.value(QStringLiteral("tax_amount")).toString())) {
            return QStringLiteral("vats");
        }
    }
    const QJsonValue sub = d.value(QStringLiteral("subsequent_submit"));
    if (!sub.isDouble() || (sub.toInt() != 0 && sub.toInt() != 1)) {
        return QStringLiteral("subsequent_submit");
    }
    return checkCode(d, qr, amount);
}

QString FiscalService::checkCode(const QJsonObject& d, const QString& qr, const QString& amount)
{
    // The QR value: the code, the tax number, the issue time, the check digit (checked above).
    const QString issue = d.value(QStringLiteral("issue_datetime")).toString();
    const QString zoi = d.value(QStringLiteral("zoi")).toString();
    // The 60 digits are laid out as 39 for the code, 8 for the tax number, 12 for the time and 1
    // check digit, hence the offsets 0, 39, 47 and 59.
    if (qr.left(39) != ProtectionCode::decimal39(zoi) ||
        qr.mid(47, 12) != ProtectionCode::twelveDigits(issue)) {
        return QStringLiteral("qrcode");
    }
    // The code, recomputed from the record's own fields; the tax number is the one the QR value
    // names, the total the invoice amount (see ProtectionCode::totalTexts).
    const QString tax = qr.mid(39, 8);
    const auto number = static_cast<qint64>(d.value(QStringLiteral("invoice_number")).toDouble());
    const QString premise = d.value(QStringLiteral("business_premise_id")).toString();
    const QString device = d.value(QStringLiteral("electronic_device_id")).toString();
    // One amount can have several accepted spellings in the code's input; a match with one of them
    // is enough.
    for (const QString& total : ProtectionCode::totalTexts(amount)) {
        if (ProtectionCode::code(tax, issue, number, premise, device, total) == zoi) {
            return {};
        }
    }
    return QStringLiteral("zoi");
}

// Settles the problem text first, then picks one of three answers: no identifier, an identifier,
// or a refusal. All three reach the insert at the end, so rejected data is kept too.
QJsonObject FiscalService::confirm(const QString& dataText, const QString& deviceId,
                                   qint64 requestId, const QString& now, const QString& premise,
                                   const QString& device, Answer answer)
{
    const bool refuse = answer == Answer::Refuse;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(dataText.toUtf8(), &err);
    const QJsonObject d = doc.object();
    QString problem = doc.isObject() ? check(d, premise, device) : QStringLiteral("data");
    // A forced refusal marks an acceptable record as a problem as well, which leaves its key empty
    // and sends it down the refusal branch.
    if (problem.isEmpty() && refuse) {
        problem = QStringLiteral("refused");
    }
    // Premise, device, number and year, such as "P1/D1/17/2024" for an issue time starting with
    // 2024. The year is part of the key so that the same number in another year counts as a new
    // invoice. A refused record gets an empty key.
    const QString key =
        problem.isEmpty()
            ? QStringLiteral("%1/%2/%3/%4")
                  .arg(d.value(QStringLiteral("business_premise_id")).toString(),
                       d.value(QStringLiteral("electronic_device_id")).toString())
                  .arg(static_cast<qint64>(d.value(QStringLiteral("invoice_number")).toDouble()))
                  .arg(d.value(QStringLiteral("issue_datetime")).toString().left(4))
            : QString();

    QJsonObject reply;
    QString eor;
    bool repeated = false;
    QString code;
    QString msg;
    QString uuid;
    // These answers apply to acceptable records alone; a faulty one still gets its refusal.
    if (problem.isEmpty() && (answer == Answer::NoEor || answer == Answer::EmptyEor)) {
        // Neither a refusal nor an identifier: nothing is confirmed.
        reply = QJsonObject{{QStringLiteral("error"), 0}};
        if (answer == Answer::EmptyEor) {
            reply.insert(QStringLiteral("eor"), QString());
        }
    } else if (problem.isEmpty()) {
        // Rows without an identifier are left out, so an invoice first answered without one gets a
        // fresh identifier on the next normal try. The lowest id yields the first one given.
        const auto earlier = m_store.query(
            QStringLiteral("SELECT eor FROM fiscal_requests WHERE invoice_key = ? AND "
                           "device_id = ? AND eor <> '' ORDER BY id LIMIT 1"),
            {key, deviceId});
        repeated = !earlier.isEmpty();
        eor = repeated ? earlier.first().value(QStringLiteral("eor")).toString()
                       : QUuid::createUuid().toString(QUuid::WithoutBraces);
        reply = QJsonObject{{QStringLiteral("error"), 0}, {QStringLiteral("eor"), eor}};
    } else {
        // The forced refusal has its own code, and it takes precedence even when the record also
        // failed a check.
        code = refuse ? QStringLiteral("S003") : QStringLiteral("S002");
        msg = refuse ? QStringLiteral("Zavrnjeno: davčna blagajna ni prijavljena")
                     : QStringLiteral("Sporočilo ni v skladu s shemo: %1").arg(problem);
        uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        reply = QJsonObject{{QStringLiteral("error"), 1},
                            {QStringLiteral("error_code"), code},
                            {QStringLiteral("error_msg"), msg},
                            {QStringLiteral("error_uuid"), uuid}};
    }
    // This row must be written after the lookup above, and its key and identifier are what the
    // lookup reads next time.
    m_store.run(QStringLiteral("INSERT INTO fiscal_requests (request_id, received_at, device_id, "
                               "invoice_key, subsequent_submit, data_json, eor, error_code, "
                               "error_msg, error_uuid, repeated) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {requestId, now, deviceId, key,
                 d.value(QStringLiteral("subsequent_submit")).toInt(), dataText, eor, code, msg,
                 uuid, repeated ? 1 : 0});
    return reply;
}
