/*
 * Runs one payment or one void through the back office's "moneta" action and reports by events. A
 * payment goes from init to repeated check_status requests while a one-second countdown runs; a
 * final status, expiry, a failure or a successful cancel ends it. A void looks up the stored sale
 * first, then sends its request. Requests go through the shared ZelvikAPI client, which may be
 * busy, so they are retried or put off. An object serves one attempt: m_started blocks a second,
 * and m_ended silences late callbacks. Successful payments and voids pass through
 * transactionWrite, which reports completion when the row writer calls back.
 */
#include "peripherals/Moneta/PaymentMoneta.h"

#include "backoffice/ZelvikAPI.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/NumberText.h"
#include "core/SQLite.h"
#include "core/SignedInEmployee.h"
#include "peripherals/PaymentRowWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMoneta, "zelvik.moneta")

namespace {

const QString kStatus = QStringLiteral("monetaStatus");
const QString kComplete = QStringLiteral("monetaComplete");
const QString kError = QStringLiteral("monetaError");
const QString kBusy = QStringLiteral("monetaBusy");
const QString kApiComplete = QStringLiteral("complete");
const QString kApiError = QStringLiteral("error");
const QString kApiAuthError = QStringLiteral("authError");

const QVariantMap kFailed{{QStringLiteral("error"), 100}};

// QJsonDocument does the quoting and escaping: key "transaction_id" and value "42" give
// {"transaction_id":"42"}.
QString jsonText(const QString& key, const QString& value)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact));
}

QString twoDigits(int n)
{
    return n < 10 ? QLatin1Char('0') + QString::number(n) : QString::number(n);
}

bool isNumber(const QVariant& v)
{
    // Judged by the stored type, so the text "2" is not a number here even though it would
    // convert.
    const int t = v.typeId();
    return t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong ||
           t == QMetaType::UInt || t == QMetaType::ULongLong;
}

// The back office's "error" holds a refusal when it is any true value.
bool isTrue(const QVariant& v)
{
    // Follows loose truth rules: null, false, 0, "" and "0" are false, while 1 or "no" is true.
    if (!v.isValid() || v.isNull()) {
        return false;
    }
    if (v.typeId() == QMetaType::Bool) {
        return v.toBool();
    }
    if (isNumber(v)) {
        return v.toDouble() != 0;
    }
    const QString text = v.toString();
    return !text.isEmpty() && text != QLatin1String("0");
}

const QStringList kDetailColumns = {"reference_id",
                                    "status",
                                    "transaction_id",
                                    "ext_reference_id",
                                    "amount",
                                    "vcn",
                                    "mp_code",
                                    "card_type",
                                    "serial_number",
                                    "last_access",
                                    "issuer_name",
                                    "acquirer_name",
                                    "tid"};

} // namespace

std::shared_ptr<PaymentMoneta> PaymentMoneta::create()
{
    return std::shared_ptr<PaymentMoneta>(new PaymentMoneta());
}

PaymentMoneta::PaymentMoneta() : m_db(SQLite::create()) {}

PaymentMoneta::~PaymentMoneta()
{
    Clock::clearTimer(m_countdown);
    Clock::clearTimer(m_check);
    Clock::clearTimer(m_retry);
    ZelvikAPI::removeAllListeners(this);
}

// --- requests -----------------------------------------------------------------------------

void PaymentMoneta::dropApiListeners()
{
    ZelvikAPI::removeAllListeners(this);
}

// Sends one request and routes the first of three possible answers to the matching callback. The
// listeners hold self, so the object lives until an answer arrives or they are dropped.
void PaymentMoneta::send(const Request& request)
{
    auto self = shared_from_this();
    dropApiListeners();
    // The client's registry is shared: the first answer after our accepted call is ours.
    ZelvikAPI::addEventListener(kApiComplete, this, [self, request](const CustomEvent& e) {
        self->dropApiListeners();
        request.complete(e.params().value(QStringLiteral("data")).toMap());
    });
    ZelvikAPI::addEventListener(kApiError, this, [self, request](const CustomEvent&) {
        self->dropApiListeners();
        request.error();
    });
    ZelvikAPI::addEventListener(kApiAuthError, this, [self, request](const CustomEvent&) {
        self->dropApiListeners();
        request.authError();
    });
    const QVariantMap fields{{QStringLiteral("action"), request.action},
                             {QStringLiteral("data"), request.data}};
    if (!ZelvikAPI::_call_action(QStringLiteral("moneta"), fields)) {
        // Refused: nothing was sent, so no answer that arrives now is ours.
        dropApiListeners();
        qCInfo(lcMoneta) << "the back-office client is busy; moneta" << request.action
                         << "not sent";
        request.refused();
    }
}

// Wraps request.refused so that a busy client is tried again every kRetryMs until kRetryForMs has
// passed since startedMs. A refused callback set by the caller is replaced. Only a refusal is
// retried: nothing was sent then, so a retry does not make the back office see the same init,
// cancel or void twice.
void PaymentMoneta::sendRetrying(Request request, qint64 startedMs, std::function<void()> giveUp)
{
    auto self = shared_from_this();
    request.refused = [self, request, startedMs, giveUp] {
        // startedMs is handed on unchanged through the retries, so the limit counts from the first
        // try. Without giveUp the attempt fails with code 100.
        if (Clock::monotonicMs() - startedMs >= kRetryForMs) {
            if (giveUp) {
                giveUp();
            } else {
                self->fail(kFailed);
            }
            return;
        }
        self->m_retry = Clock::setTimeout(kRetryMs, [self, request, startedMs, giveUp] {
            self->m_retry = 0;
            if (!self->m_ended) {
                self->sendRetrying(request, startedMs, giveUp);
            }
        });
    };
    send(request);
}

// --- payment ------------------------------------------------------------------------------

bool PaymentMoneta::begin(const char* name)
{
    // No method here resets m_started, so a payment and a void cannot share an object, nor can a
    // failed attempt be repeated on it.
    if (m_started) {
        qCWarning(lcMoneta) << name << "ignored: this object has served its attempt";
        return false;
    }
    m_started = true;
    return true;
}

void PaymentMoneta::_transaction(double amount)
{
    if (!begin("payment")) {
        return;
    }
    m_note.clear();
    const double rounded = FormatHelper::_roundNum(amount, 2);
    auto self = shared_from_this();
    Request r;
    r.action = QStringLiteral("init");
    r.data =
        QStringLiteral("{\"price_total\":") + NumberText::fromDouble(rounded) + QLatin1Char('}');
    r.complete = [self](const QVariantMap& data) {
        const QVariant error = data.value(QStringLiteral("error"));
        const int code = isNumber(error) ? error.toInt() : 0;
        // Only the whole numbers 1 to 4 are refusals of the start: 2.5 differs from its integer
        // form and passes. Anything else goes to onStartAccepted, which fails the attempt if id or
        // token is missing.
        if (isNumber(error) && code >= 1 && code <= 4 && error.toDouble() == code) {
            self->stopCountdown();
            self->fail(data);
            return;
        }
        self->onStartAccepted(data);
    };
    r.error = [self] { self->fail(kFailed); };
    r.authError = [self] { self->requestAuthError(); };
    sendRetrying(r, Clock::monotonicMs());
}

void PaymentMoneta::onStartAccepted(const QVariantMap& data)
{
    const QString id = data.value(QStringLiteral("transaction_id")).toString();
    const QString token = data.value(QStringLiteral("ussd_token")).toString();
    if (id.isEmpty() || token.isEmpty()) {
        qCWarning(lcMoneta) << "an accepted start without transaction id or token";
        fail(kFailed);
        return;
    }
    m_transactionId = id;
    // The last character of the token makes way for the PIN part: "*123*45#" becomes
    // "*123*45*PIN#". The check above keeps the token from being empty.
    m_dispatcher.dispatchEvent(kStatus, {{QStringLiteral("ussd"), token},
                                         {QStringLiteral("ussd_pin"),
                                          token.left(token.size() - 1) + QStringLiteral("*PIN#")},
                                         {QStringLiteral("status"), QStringLiteral("waiting")}});
    // A listener may have cancelled already.
    if (m_ended || m_cancelling) {
        return;
    }
    // The loop is called once by hand so that the full time shows at once; the interval takes over
    // a second later.
    m_secondsLeft = _validityTimeoutSec;
    validityCountdownLoop();
    startCountdown();
    scheduleCheck(_checkFirstInterval);
}

void PaymentMoneta::scheduleCheck(int seconds)
{
    Clock::clearTimer(m_check);
    auto self = shared_from_this();
    m_check = Clock::setTimeout(seconds * 1000, [self] {
        self->m_check = 0;
        self->transactionCheckStatus();
    });
}

void PaymentMoneta::transactionCheckStatus()
{
    if (m_ended) {
        return;
    }
    auto self = shared_from_this();
    Request r;
    r.action = QStringLiteral("check_status");
    r.data = jsonText(QStringLiteral("transaction_id"), m_transactionId);
    r.complete = [self](const QVariantMap& data) { self->onStatus(data); };
    // The customer may still be paying: only a final status or the validity ends the attempt.
    r.error = [self] {
        qCInfo(lcMoneta) << "status check failed; trying again";
        self->scheduleCheck(_checkInterval);
    };
    r.authError = [self] { self->requestAuthError(); };
    // No sendRetrying here: a busy client just moves the check to the next interval and does not
    // fail the attempt.
    r.refused = [self] { self->scheduleCheck(_checkInterval); };
    send(r);
}

void PaymentMoneta::onStatus(const QVariantMap& data)
{
    const QString status = data.value(QStringLiteral("status")).toString();
    m_dispatcher.dispatchEvent(kStatus, {{QStringLiteral("status"), status}});
    if (m_ended) {
        return;
    }
    if (status == QLatin1String("waiting")) {
        scheduleCheck(_checkInterval);
        return;
    }
    // Any status but "waiting" is final: "payed" is stored, and everything else, an empty status
    // included, fails with code 20.
    stopCountdown();
    m_dispatcher.dispatchEvent(kStatus, {{QStringLiteral("timeoutTime"), QStringLiteral("00:00")}});
    if (status == QLatin1String("payed")) {
        transactionWrite(data.value(QStringLiteral("transaction_data")).toMap(), false);
        return;
    }
    fail({{QStringLiteral("error"), 20},
          {QStringLiteral("msg"), data.value(QStringLiteral("msg"))}});
}

void PaymentMoneta::startCountdown()
{
    Clock::clearTimer(m_countdown);
    auto self = shared_from_this();
    m_countdown = Clock::setInterval(1000, [self] { self->validityCountdownLoop(); });
}

void PaymentMoneta::stopCountdown()
{
    Clock::clearTimer(m_countdown);
    m_countdown = 0;
}

void PaymentMoneta::validityCountdownLoop()
{
    // Reached after the last second has been shown: with 2 seconds left, "00:02" and "00:01" go
    // out on successive ticks and the next one expires the attempt.
    if (m_secondsLeft <= 0) {
        m_dispatcher.dispatchEvent(kStatus,
                                   {{QStringLiteral("status"), QStringLiteral("expired")},
                                    {QStringLiteral("timeoutTime"), QStringLiteral("00:00")}});
        // A check still in flight is no longer listened to.
        dropApiListeners();
        fail({{QStringLiteral("error"), 20},
              {QStringLiteral("msg"),
               LangPack::tr(QStringLiteral("print_dialog_moneta_status_expired"))}});
        return;
    }
    const int minutes = m_secondsLeft / 60;
    const int seconds = m_secondsLeft - 60 * minutes;
    m_dispatcher.dispatchEvent(kStatus,
                               {{QStringLiteral("timeoutTime"),
                                 twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds)}});
    --m_secondsLeft;
}

void PaymentMoneta::requestAuthError()
{
    dropApiListeners();
    stopCountdown();
    fail(kFailed);
}

// --- cancellation -------------------------------------------------------------------------

void PaymentMoneta::_cancel()
{
    if (m_ended) {
        qCWarning(lcMoneta) << "cancel ignored: the attempt has ended";
        return;
    }
    // The client is shared, so the call in progress may be a status check or one from elsewhere.
    // Nothing has been changed yet, and the caller can try again after monetaBusy.
    if (ZelvikAPI::_isInProgress()) {
        m_dispatcher.dispatchEvent(kBusy);
        return;
    }
    // Checks and countdown stop before the cancel goes out: an expiry or a new check would drop
    // the listeners that wait for its answer.
    stopCountdown();
    m_note.clear();
    Clock::clearTimer(m_check);
    m_check = 0;
    Clock::clearTimer(m_retry);
    m_retry = 0;
    if (m_transactionId.isEmpty()) {
        // The start was never accepted: there is nothing to cancel at the back office.
        end();
        // Completion without full_data means cancelled; a stored payment or void carries the
        // record.
        m_dispatcher.dispatchEvent(kComplete);
        return;
    }
    auto self = shared_from_this();
    // A cancel that fails leaves the payment running: the customer may pay all the same.
    auto resume = [self] {
        self->m_cancelling = false;
        if (self->m_ended) {
            return;
        }
        self->m_dispatcher.dispatchEvent(kError, kFailed);
        if (self->m_ended) {
            return;
        }
        // m_secondsLeft was not touched, so the countdown goes on from where the cancel stopped
        // it.
        self->startCountdown();
        self->scheduleCheck(_checkInterval);
    };
    Request r;
    r.action = QStringLiteral("cancel");
    r.data = jsonText(QStringLiteral("transaction_id"), m_transactionId);
    r.complete = [self](const QVariantMap&) {
        self->end();
        self->m_dispatcher.dispatchEvent(kComplete);
    };
    r.error = resume;
    r.authError = resume;
    // Read by onStartAccepted: when a listener cancels during the first status event, the
    // countdown and checks must not be started over its cancel.
    m_cancelling = true;
    // resume also serves as giveUp, so a client that stays busy puts the payment back in motion
    // and does not end it.
    sendRetrying(r, Clock::monotonicMs(), resume);
}

// --- void ---------------------------------------------------------------------------------

void PaymentMoneta::_void(const QString& referenceId, const QString& note)
{
    if (!begin("void")) {
        return;
    }
    m_referenceId = referenceId;
    m_note = note;
    auto self = shared_from_this();
    // The address of this int is a listener key of its own on m_db, apart from any other. The
    // callbacks hold it, so it is not reused while they are registered.
    auto key = std::make_shared<int>(0);
    m_db->addEventListener(
        QStringLiteral("sqlComplete"), key.get(), [self, key](const CustomEvent& e) {
            // Both listeners go with the first result. m_db is used again for the write, and a
            // listener left there could take its events for the lookup's.
            self->m_db->removeAllListeners(key.get());
            const QVariantList found = e.params().value(QStringLiteral("data")).toList();
            self->sendVoid(found.isEmpty() ? QVariantMap() : found.first().toMap());
        });
    m_db->addEventListener(QStringLiteral("sqlError"), key.get(), [self, key](const CustomEvent&) {
        self->m_db->removeAllListeners(key.get());
        qCWarning(lcMoneta) << "the sale to void could not be read";
        self->fail(kFailed);
    });
    // transactionWrite stores a sale with status 1 and its void with 2 under the same
    // reference_id, so the status keeps an earlier void row from being found.
    m_db->_sqlQuery(QStringLiteral("SELECT * FROM payment_transactions "
                                   "WHERE reference_id = :reference_id AND status = 1"),
                    {{QStringLiteral("reference_id"), referenceId}});
}

void PaymentMoneta::sendVoid(const QVariantMap& sale)
{
    auto self = shared_from_this();
    Request r;
    r.action = QStringLiteral("void");
    r.data = jsonText(QStringLiteral("reference_id"), m_referenceId);
    r.complete = [self, sale](const QVariantMap& data) {
        if (isTrue(data.value(QStringLiteral("error")))) {
            self->fail(data);
            return;
        }
        const QVariant price = sale.value(QStringLiteral("price_total"));
        // The void's answer supplies only transaction_id and status; the rest comes from the
        // request or the sale, or is left empty. The amount stays positive here.
        QVariantMap record{
            {QStringLiteral("log_uniqueid"), sale.value(QStringLiteral("log_uniqueid"))},
            {QStringLiteral("transaction_id"), data.value(QStringLiteral("transaction_id"))},
            {QStringLiteral("status"), data.value(QStringLiteral("status"))},
            {QStringLiteral("error_reason"), QString()},
            {QStringLiteral("reference_id"), self->m_referenceId},
            {QStringLiteral("ext_reference_id"), QString()},
            {QStringLiteral("amount"), price.toString().isEmpty() ? 0.0 : price.toDouble()},
        };
        for (const char* empty : {"vcn", "mp_code", "card_type", "serial_number", "last_access",
                                  "issuer_name", "acquirer_name", "tid"}) {
            record.insert(QLatin1String(empty), QString());
        }
        self->transactionWrite(record, true);
    };
    r.error = [self] { self->fail(kFailed); };
    r.authError = [self] { self->requestAuthError(); };
    sendRetrying(r, Clock::monotonicMs());
}

// --- storing ------------------------------------------------------------------------------

void PaymentMoneta::transactionWrite(QVariantMap record, bool isVoid)
{
    // Ended before the write starts, so that a cancel or a timer during it changes nothing.
    end();
    record.insert(QStringLiteral("payment_system"), QStringLiteral("monetaAPI"));
    const double amount = record.value(QStringLiteral("amount")).toDouble();
    QVariantMap head = SignedInEmployee::recordFields();
    head.insert(QStringLiteral("type"), QStringLiteral("monetaAPI"));
    head.insert(QStringLiteral("reference_id"), record.value(QStringLiteral("reference_id")));
    head.insert(QStringLiteral("log_uniqueid"),
                record.value(QStringLiteral("log_uniqueid")).toString());
    // Voiding a sale of 12.50 stores price_total -12.5 with status 2 in the head row, while the
    // detail row keeps amount 12.5.
    head.insert(QStringLiteral("price_total"), isVoid ? -amount : amount);
    head.insert(QStringLiteral("status"), isVoid ? 2 : 1);
    head.insert(QStringLiteral("currency"), QStringLiteral("978"));
    head.insert(QStringLiteral("transaction_datetime"), FormatHelper::_getNow(true));
    head.insert(QStringLiteral("note"), isVoid ? m_note : QString());
    QVariantMap detail;
    // Only listed columns reach the detail row, and a field the answer lacks is left out, not
    // written as empty. payment_system is not listed and travels on in full_data.
    for (const QString& column : kDetailColumns) {
        if (record.contains(column)) {
            detail.insert(column, record.value(column));
        }
    }
    auto self = shared_from_this();
    // The callback holds self and the record, so both outlive this call until the writer reports.
    PaymentRowWriter::write(
        m_db, head, QStringLiteral("payment_transactions_moneta"), detail, [self, record] {
            self->m_dispatcher.dispatchEvent(kComplete, {{QStringLiteral("full_data"), record}});
        });
}

void PaymentMoneta::fail(const QVariantMap& params)
{
    // Ending first means a listener on monetaError finds the attempt closed, and a cancel from
    // there is ignored.
    end();
    m_dispatcher.dispatchEvent(kError, params);
}

void PaymentMoneta::end()
{
    // No method here sets m_ended back; callbacks already on their way test it and return. The ids
    // of 0 mark that no timer is left.
    m_ended = true;
    dropApiListeners();
    stopCountdown();
    Clock::clearTimer(m_check);
    m_check = 0;
    Clock::clearTimer(m_retry);
    m_retry = 0;
}

QString PaymentMoneta::errorText(const QVariantMap& error)
{
    bool known = false;
    const int code = error.value(QStringLiteral("error")).toInt(&known);
    // A missing or unreadable code counts as 0 and gets the general text, as do this class's own
    // codes 20 and 100.
    switch (known ? code : 0) {
    case 1:
        return LangPack::tr(QStringLiteral("print_dialog_moneta_error_cert_missing"));
    case 2:
        return LangPack::tr(QStringLiteral("print_dialog_moneta_error_cert_pass_error"));
    case 3:
        return LangPack::tr(QStringLiteral("print_dialog_moneta_error_amount_error"));
    case 4:
        // The service's words go into markup: escaped, so that they show as sent.
        return LangPack::fill(
            LangPack::tr(QStringLiteral("print_dialog_moneta_error_error_code")),
            {{QStringLiteral("error_code"), error.value(QStringLiteral("error_code")).toString()},
             {QStringLiteral("error_msg"), error.value(QStringLiteral("error_msg")).toString()}});
    default:
        return LangPack::tr(QStringLiteral("print_dialog_moneta_error_general_error"));
    }
}
