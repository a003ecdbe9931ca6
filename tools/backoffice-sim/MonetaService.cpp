/*
 * Simulates mobile payments as small state machines held in memory. A payment starts as "waiting"
 * and moves on when a request touches it: a status check ends the wait, a cancel stops it, and a
 * void follows a paid one. No timer runs, so expiry too is noticed at a status check. The hash
 * finds a payment by its id, while the order list keeps the sequence of starts for voiding and
 * listing. Each step goes through one dispatcher, which logs the request together with its reply.
 */
#include "MonetaService.h"

#include "SimStore.h"
#include "platform/Clock.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>

#include <cmath>

namespace {

// Builds a string rather than a number, so leading zeros are kept and n may exceed what an integer
// holds.
QString digits(int n)
{
    QString s;
    for (int i = 0; i < n; ++i) {
        s += QChar(u'0' + QRandomGenerator::system()->bounded(10));
    }
    return s;
}

} // namespace

QStringList MonetaService::outcomes()
{
    return {QStringLiteral("payed"), QStringLiteral("failed"), QStringLiteral("expired"),
            QStringLiteral("error")};
}

// A negative number or an empty outcome leaves that setting as it is. The outcome is checked
// before anything is assigned, so a refused call changes nothing. Payments already started keep
// their own copies.
bool MonetaService::configure(int polls, const QString& outcome, int validitySec, QString& error)
{
    if (!outcome.isEmpty() && !outcomes().contains(outcome)) {
        error = QStringLiteral("unknown outcome \"%1\"").arg(outcome);
        return false;
    }
    if (polls >= 0) {
        m_polls = polls;
    }
    if (!outcome.isEmpty()) {
        m_outcome = outcome;
    }
    if (validitySec >= 0) {
        m_validitySec = validitySec;
    }
    return true;
}

QJsonObject MonetaService::refusal(int error, const QString& code, const QString& msg)
{
    return QJsonObject{{QStringLiteral("error"), error},
                       {QStringLiteral("error_code"), code},
                       {QStringLiteral("error_msg"), msg}};
}

QJsonObject MonetaService::handle(const QString& subAction, const QString& dataText,
                                  const QString& device, qint64 requestId, const QString& now,
                                  int refuseError)
{
    // Text that is not a JSON object gives an empty object; the steps then refuse it through their
    // own checks, for example for a missing price.
    const QJsonObject d = QJsonDocument::fromJson(dataText.toUtf8()).object();
    QJsonObject reply;
    if (subAction == QLatin1String("init")) {
        reply = init(d, device, now, refuseError);
    } else if (subAction == QLatin1String("check_status")) {
        reply = checkStatus(d, now);
    } else if (subAction == QLatin1String("cancel")) {
        reply = cancel(d);
    } else if (subAction == QLatin1String("void")) {
        reply = voidPayment(d, device, refuseError);
    } else {
        reply = refusal(4, QStringLiteral("M400"), QStringLiteral("Neznan korak"));
    }
    // An "init" request without an id is logged under the id its reply has just created, and a
    // "void" under the id of the void. A refusal has none, so the column stays empty.
    const QString tx = d.contains(QStringLiteral("transaction_id"))
                           ? d.value(QStringLiteral("transaction_id")).toString()
                           : reply.value(QStringLiteral("transaction_id")).toString();
    m_store.run(QStringLiteral("INSERT INTO moneta_log (request_id, received_at, sub_action, "
                               "transaction_id, data_json, reply_json) VALUES (?, ?, ?, ?, ?, ?)"),
                {requestId, now, subAction, tx, dataText,
                 QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact))});
    return reply;
}

QJsonObject MonetaService::init(const QJsonObject& d, const QString& device, const QString& now,
                                int refuseError)
{
    Q_UNUSED(now)
    if (refuseError >= 1 && refuseError <= 4) {
        // Indexed by the error number minus 1, which the range check above keeps within 0 to 3.
        // The code is padded to three digits: error 2 gives "M002".
        static const char* const msgs[] = {"Certifikat ni nastavljen", "Napačno geslo certifikata",
                                           "Znesek ni večji od nič",
                                           "Storitev je zavrnila plačilo"};
        return refusal(refuseError, QStringLiteral("M%1").arg(refuseError, 3, 10, QLatin1Char('0')),
                       QString::fromUtf8(msgs[refuseError - 1]));
    }
    const QJsonValue price = d.value(QStringLiteral("price_total"));
    // Written as a negated "greater than", so a NaN would be refused too. A price sent as a string
    // is also refused.
    if (!price.isDouble() || !(price.toDouble() > 0)) {
        return refusal(3, QStringLiteral("M003"), QStringLiteral("Znesek ni večji od nič"));
    }
    Payment p;
    // The running counter keeps ids distinct even if the random digits repeat: the first payment
    // gets "MT000001" and six random digits.
    p.id = QStringLiteral("MT%1%2").arg(++m_counter, 6, 10, QLatin1Char('0')).arg(digits(6));
    p.device = device;
    // Rounds to whole cents: 12.346 becomes 1234.6, then 1235, then 12.35.
    p.amount = std::round(price.toDouble() * 100) / 100;
    p.startedMs = Clock::monotonicMs();
    // The settings are copied into the payment, so a later configure call does not alter its
    // course.
    p.pollsLeft = m_polls;
    p.outcome = m_outcome;
    p.validitySec = m_validitySec;
    p.state = QStringLiteral("waiting");
    // The hash and the order list must be filled together, since the loops look up each listed id
    // without checking that it exists.
    m_payments.insert(p.id, p);
    m_order << p.id;
    return QJsonObject{{QStringLiteral("error"), 0},
                       {QStringLiteral("transaction_id"), p.id},
                       {QStringLiteral("ussd_token"), QStringLiteral("*144*%1#").arg(digits(8))}};
}

// Advances a waiting payment by one check and then reports its state. Other states are final here,
// so repeated checks give the same answer and only raise the counter.
QJsonObject MonetaService::checkStatus(const QJsonObject& d, const QString& now)
{
    auto it = m_payments.find(d.value(QStringLiteral("transaction_id")).toString());
    if (it == m_payments.end()) {
        return QJsonObject{{QStringLiteral("status"), QStringLiteral("error")},
                           {QStringLiteral("msg"), QStringLiteral("Transakcija ne obstaja")}};
    }
    Payment& p = it.value();
    ++p.checks;
    if (p.state == QLatin1String("waiting")) {
        // Expiry is tested before the polls and the outcome, so a late check expires a payment
        // that was due to be paid. A validity of 0 expires at the first check. With 2 polls left,
        // checks one and two stay "waiting" and the third takes the outcome.
        if (Clock::monotonicMs() - p.startedMs >= qint64(p.validitySec) * 1000) {
            p.state = QStringLiteral("expired");
        } else if (p.pollsLeft > 0) {
            --p.pollsLeft;
        } else {
            p.state = p.outcome;
        }
        // Runs once per payment, because it sits inside the waiting branch. The data is stored, so
        // later checks return the same reference, which a void needs to find the payment.
        if (p.state == QLatin1String("payed")) {
            p.referenceId = digits(20);
            p.transactionData = QJsonObject{
                {QStringLiteral("reference_id"), p.referenceId},
                {QStringLiteral("log_uniqueid"),
                 QUuid::createUuid().toString(QUuid::WithoutBraces)},
                {QStringLiteral("status"), QStringLiteral("payed")},
                {QStringLiteral("transaction_id"), p.id},
                {QStringLiteral("ext_reference_id"), QStringLiteral("EXT") + digits(10)},
                {QStringLiteral("amount"), p.amount},
                {QStringLiteral("vcn"), QStringLiteral("5412 7512 3412 ") + digits(4)},
                {QStringLiteral("mp_code"), QStringLiteral("3864") + digits(10)},
                {QStringLiteral("card_type"), QStringLiteral("osebna")},
                {QStringLiteral("serial_number"), digits(12)},
                {QStringLiteral("last_access"), now},
                {QStringLiteral("issuer_name"), QStringLiteral("Demo izdajatelj d.d.")},
                {QStringLiteral("acquirer_name"), QStringLiteral("Demo prejemnik d.o.o.")},
                {QStringLiteral("tid"), QStringLiteral("T") + digits(7)},
            };
        }
    }
    QJsonObject reply{{QStringLiteral("status"), p.state}};
    if (p.state == QLatin1String("waiting")) {
        // A voided payment still returns its original transaction data, with "voided" as the
        // status.
        reply.insert(QStringLiteral("msg"), QStringLiteral("Čakam na potrditev plačila"));
    } else if (p.state == QLatin1String("payed") || p.state == QLatin1String("voided")) {
        reply.insert(QStringLiteral("msg"), QStringLiteral("Plačilo uspešno"));
        reply.insert(QStringLiteral("transaction_data"), p.transactionData);
    } else if (p.state == QLatin1String("expired")) {
        reply.insert(QStringLiteral("msg"), QStringLiteral("Veljavnost žetona je potekla"));
    } else if (p.state == QLatin1String("cancelled")) {
        reply.insert(QStringLiteral("msg"), QStringLiteral("Plačilo preklicano"));
    } else {
        reply.insert(QStringLiteral("msg"), QStringLiteral("Plačilo zavrnjeno"));
    }
    return reply;
}

QJsonObject MonetaService::cancel(const QJsonObject& d)
{
    auto it = m_payments.find(d.value(QStringLiteral("transaction_id")).toString());
    if (it == m_payments.end()) {
        return QJsonObject{{QStringLiteral("status"), QStringLiteral("error")}};
    }
    // A payment that has already ended keeps its state, and the reply tells the caller which one.
    // One past its validity but not checked since is still "waiting" here and gets cancelled.
    if (it->state == QLatin1String("waiting")) {
        it->state = QStringLiteral("cancelled");
    }
    return QJsonObject{{QStringLiteral("status"), it->state}};
}

QJsonObject MonetaService::voidPayment(const QJsonObject& d, const QString& device, int refuseError)
{
    // Any positive value refuses the void with the same code; the number itself is not passed on.
    if (refuseError > 0) {
        return refusal(1, QStringLiteral("V500"), QStringLiteral("Storno ni mogoč"));
    }
    const QString ref = d.value(QStringLiteral("reference_id")).toString();
    for (const QString& id : std::as_const(m_order)) {
        Payment& p = m_payments[id];
        // Unpaid payments have an empty reference, so an empty one in the request must not match.
        // A match therefore means the payment was paid, and it must belong to the asking device.
        if (ref.isEmpty() || p.referenceId != ref || p.device != device) {
            continue;
        }
        if (p.state == QLatin1String("voided")) {
            return refusal(1, QStringLiteral("V409"), QStringLiteral("Plačilo je že stornirano"));
        }
        p.state = QStringLiteral("voided");
        // The void gets an id of its own; the payment stays stored under its first one.
        p.voidId = QStringLiteral("MV%1").arg(digits(10));
        return QJsonObject{{QStringLiteral("error"), 0},
                           {QStringLiteral("transaction_id"), p.voidId},
                           {QStringLiteral("status"), QStringLiteral("voided")}};
    }
    return refusal(1, QStringLiteral("V404"), QStringLiteral("Plačilo ne obstaja"));
}

QJsonArray MonetaService::toJson() const
{
    QJsonArray list;
    // Listed in starting order, which the hash does not keep.
    for (const QString& id : m_order) {
        const Payment& p = m_payments[id];
        list.append(QJsonObject{{QStringLiteral("transaction_id"), p.id},
                                {QStringLiteral("amount"), p.amount},
                                {QStringLiteral("state"), p.state},
                                {QStringLiteral("checks"), p.checks},
                                {QStringLiteral("reference_id"), p.referenceId},
                                {QStringLiteral("void_transaction_id"), p.voidId}});
    }
    return list;
}
