/*
 * Takes each API request along one path: decode the form, pick a fault, log, touch the session,
 * run the action, wrap the result in the envelope. Faults act at several stages: before the
 * session is touched, instead of the action, inside it, or on the finished reply. The log row is
 * written first and its id is handed down, so that stored pushes, fiscal requests and payments can
 * be tied to the request. Register, activate and connect work without a signed-in session; the
 * data actions need connect to have succeeded.
 */
#include "ApiHandler.h"

#include "DemoData.h"
#include "DemoTemplates.h"
#include "FormDecoder.h"
#include "SimContext.h"
#include "platform/Clock.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

namespace {

// Status 1 means the request was answered, not that it achieved its aim: setData() reports
// unreadable input inside "data" under this status.
QJsonObject ok(const QJsonValue& data)
{
    return QJsonObject{{QStringLiteral("status"), 1}, {QStringLiteral("data"), data}};
}

// Carries no "data" key. handle() reads "error" back from the envelope for the log row.
QJsonObject refused(int error, const QString& msg)
{
    return QJsonObject{{QStringLiteral("status"), 0},
                       {QStringLiteral("error"), error},
                       {QStringLiteral("msg"), msg}};
}

// An empty or non-numeric parameter gives the fallback; "0" is a number and is returned as 0.
int paramOr(const Fault& f, int fallback)
{
    bool good = false;
    const int v = f.param.toInt(&good);
    return good ? v : fallback;
}

// The page a web server shows when the script behind it fails, with the status it answers.
QByteArray errorPage(int status)
{
    const QByteArray phrase = HttpReply::reasonPhrase(status);
    return "<!DOCTYPE html>\n<html><head><title>" + QByteArray::number(status) + ' ' + phrase +
           "</title></head><body><h1>" + phrase +
           "</h1><p>The server is unable to service your request.</p></body></html>\n";
}

const QString kPassKey = QStringLiteral("pass");
const QString kMasked = QStringLiteral("***");

// A password has no place in a query, but should a client put one there it is not kept either.
QString maskedDecoded(const QUrlQuery& q)
{
    // The parts are joined decoded, so a value holding "&" or "=" is not escaped again. The text
    // is for reading, not for parsing back.
    QStringList pairs;
    for (const auto& [key, value] : q.queryItems(QUrl::FullyDecoded)) {
        pairs << key + QLatin1Char('=') + (key == kPassKey ? kMasked : value);
    }
    return pairs.join(QLatin1Char('&'));
}

QByteArray maskedRaw(const QByteArray& raw)
{
    // Only the key is decoded, and only to compare it, so the rest stays as it came over the wire:
    // "p%61ss=x" is kept as "p%61ss=***". Plus signs become spaces before percent-decoding,
    // because afterwards an encoded plus could not be told from a space. A pair without "=" has no
    // value to mask.
    QList<QByteArray> pairs = raw.split('&');
    for (QByteArray& pair : pairs) {
        const qsizetype eq = pair.indexOf('=');
        QByteArray key = pair.left(eq < 0 ? pair.size() : eq);
        key.replace('+', ' ');
        if (QString::fromUtf8(QByteArray::fromPercentEncoding(key)) == kPassKey && eq >= 0) {
            pair = pair.left(eq + 1) + kMasked.toLatin1();
        }
    }
    return pairs.join('&');
}

} // namespace

// Returns the id of the new row, which handle() uses to add the outcome later. The fault is stored
// as kind and parameter, for example "drip:10/200", or as an empty string when there was none.
qint64 ApiHandler::logRequest(const Received& in, const QString& action, const QString& sub,
                              const QString& sess, const Fields& f, const Fault& fault)
{
    QJsonObject fields;
    for (auto it = f.cbegin(); it != f.cend(); ++it) {
        // Passwords are never kept.
        fields.insert(it.key(), it.key() == kPassKey ? kMasked : it.value());
    }
    return m_ctx.store.run(
        QStringLiteral("INSERT INTO requests (received_at, method, action, sub_action, sess, "
                       "device_id, query, raw_query, user_agent, fields, fault) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {SimContext::now(), in.method, action, sub, sess, f.value(QStringLiteral("device_id")),
         in.query, in.rawQuery, in.userAgent,
         QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)),
         fault.isNone()
             ? QString()
             : fault.kind + (fault.param.isEmpty() ? QString() : QLatin1Char(':') + fault.param)});
}

HttpReply ApiHandler::handle(const QHttpServerRequest& request,
                             const std::optional<QByteArray>& rawQuery)
{
    const QUrlQuery q = request.query();
    const QString action = q.queryItemValue(QStringLiteral("action"), QUrl::FullyDecoded);
    const QString sessAsked = q.queryItemValue(QStringLiteral("sess"), QUrl::FullyDecoded);
    const Fields f = FormDecoder::decode(request.body());
    // Only moneta carries a second action, in its form body. For other actions a form field of
    // that name is ignored here.
    const QString sub =
        action == QLatin1String("moneta") ? f.value(QStringLiteral("action")) : QString();
    // Taken once and handed down as a value, so the logged fault is the one that shapes the reply.
    // Taking it again further down could give a different answer.
    const Fault fault = m_ctx.faults.take(action, sub);
    Received in;
    in.method = request.method() == QHttpServerRequest::Method::Get    ? QStringLiteral("GET")
                : request.method() == QHttpServerRequest::Method::Post ? QStringLiteral("POST")
                                                                       : QStringLiteral("OTHER");
    in.query = q.hasQueryItem(kPassKey) ? maskedDecoded(q) : q.toString(QUrl::FullyDecoded);
    if (rawQuery) {
        in.rawQuery = QString::fromUtf8(maskedRaw(*rawQuery));
    }
    for (const auto& [name, value] : request.headers()) {
        if (name.compare("User-Agent", Qt::CaseInsensitive) == 0) {
            in.userAgent = QString::fromUtf8(value);
            break;
        }
    }
    // Logged before the early returns below, so dropped requests and error pages leave a row too;
    // for those the reply columns are not filled in.
    const qint64 requestId = logRequest(in, action, sub, sessAsked, f, fault);

    HttpReply reply;
    // Leaves before the session is touched and the action run. Compare "drop_after" below, where
    // the work is done and only the answer is lost.
    if (fault.kind == QLatin1String("drop")) {
        reply.drop = true;
        return reply;
    }
    if (fault.kind == QLatin1String("not_json")) {
        // An error page with a success status, as a failing script behind a web server gives.
        reply.status = paramOr(fault, 200);
        reply.contentType = "text/html; charset=utf-8";
        reply.body = errorPage(reply.status);
        return reply;
    }

    // A reference, so signing in or out during dispatch() changes the stored session. The reply
    // carries the id of this session, whatever id the client asked for.
    Session& s = m_ctx.sessions.touch(sessAsked);
    QJsonObject env;
    // The action is not run, so a refused push or registration stores nothing beyond the log row.
    if (fault.kind == QLatin1String("refuse")) {
        env = refused(paramOr(fault, 2), QStringLiteral("Zahteva zavrnjena"));
    } else if (fault.kind == QLatin1String("expired")) {
        // Signs the session out for real, so later data actions are refused as well until the
        // client connects again.
        m_ctx.sessions.signOut(s);
        env = refused(1, QStringLiteral("Seja je potekla"));
    } else {
        env = dispatch(action, f, s, fault, requestId);
    }
    // The action has already run and its effects stay; only the reply lacks its data.
    if (fault.kind == QLatin1String("no_data")) {
        env.remove(QStringLiteral("data"));
    }
    env.insert(QStringLiteral("sess"), s.id);
    // A missing error is stored as 0. An error that sits inside "data", as with a refused
    // activation, does not show in these columns.
    m_ctx.store.run(QStringLiteral("UPDATE requests SET reply_status = ?, reply_error = ? "
                                   "WHERE id = ?"),
                    {env.value(QStringLiteral("status")).toInt(),
                     env.value(QStringLiteral("error")).toInt(), requestId});

    reply = HttpReply::json(env);
    // By now the action has taken effect and the log row is complete, which lets a test see how a
    // client copes when it repeats work that was already accepted.
    if (fault.kind == QLatin1String("drop_after")) {
        reply.drop = true;
    } else if (fault.kind == QLatin1String("delay")) {
        reply.delayMs = paramOr(fault, 3000);
    } else if (fault.kind == QLatin1String("drip")) {
        // "BYTES/MS"
        const QStringList pace = fault.param.split(QLatin1Char('/'));
        // "10/200" sends 10 bytes every 200 ms and "10" alone sends 10 bytes every 1000 ms. Zero
        // or unreadable parts become 1, so the reply always makes progress.
        reply.dripBytes = std::max(1, pace.value(0).toInt());
        reply.dripEveryMs = pace.size() > 1 ? std::max(1, pace.value(1).toInt()) : 1000;
    } else if (fault.kind == QLatin1String("huge")) {
        // The parameter counts MiB. It is widened before the multiplication because 2048 * 1024 *
        // 1024 no longer fits a 32-bit int.
        reply.hugeBytes = qint64(paramOr(fault, 200)) * 1024 * 1024;
    }
    return reply;
}

// The actions named here work without a signed-in session. Everything else, unknown names
// included, goes on to signedInAction().
QJsonObject ApiHandler::dispatch(const QString& action, const Fields& f, Session& s,
                                 const Fault& fault, qint64 requestId)
{
    if (action == QLatin1String("check_connection")) {
        return ok(QJsonObject{{QStringLiteral("time"), SimContext::now()}});
    }
    if (action == QLatin1String("register")) {
        return doRegister(f, fault);
    }
    if (action == QLatin1String("activate")) {
        return doActivate(f, fault);
    }
    if (action == QLatin1String("connect")) {
        return doConnect(f, s);
    }
    if (action == QLatin1String("disconnect")) {
        m_ctx.sessions.signOut(s);
        return ok(QJsonObject{});
    }
    return signedInAction(action, f, s, fault, requestId);
}

// Collects the first refusal that applies, in the order a user fills in the form.
// registerAccount() stands last in the chain because it creates the account: it must not run until
// the fields have passed.
QJsonObject ApiHandler::doRegister(const Fields& f, const Fault& fault)
{
    static const QRegularExpression email(QStringLiteral(R"(^[^@\s]+@[^@\s]+\.[A-Za-z]{2,}$)"));
    const QString name = f.value(QStringLiteral("user_name")).trimmed();
    const QString company = f.value(QStringLiteral("user_company")).trimmed();
    const QString mail = f.value(QStringLiteral("user_email")).trimmed();
    QString password;
    QString code;
    QString refusal;
    if (fault.kind == QLatin1String("data_error")) {
        refusal = QStringLiteral("Registracija trenutno ni mogoča");
    } else if (name.isEmpty()) {
        refusal = QStringLiteral("Vpišite ime in priimek");
    } else if (company.isEmpty()) {
        refusal = QStringLiteral("Vpišite naziv podjetja");
    } else if (!email.match(mail).hasMatch()) {
        refusal = QStringLiteral("Elektronski naslov ni veljaven");
    } else if (!m_ctx.accounts.registerAccount(name, company, mail, password, code)) {
        refusal = QStringLiteral("Elektronski naslov je že v uporabi");
    }
    if (!refusal.isEmpty()) {
        return refusedWithData(
            QJsonObject{{QStringLiteral("registered"), false}, {QStringLiteral("msg"), refusal}});
    }
    // The new account's code belongs to the registering device.
    m_ctx.accounts.bind(mail, f.value(QStringLiteral("device_id")), QString());
    // The account keeps just a digest of the password, so the device has to take the plain one
    // from this reply. An empty device id leaves the account unbound, and the first device to
    // connect then gets it.
    return ok(QJsonObject{{QStringLiteral("registered"), true},
                          {QStringLiteral("username"), mail},
                          {QStringLiteral("password"), password},
                          {QStringLiteral("activation_code"), code}});
}

// Keeps "data" whatever the configured status is, unlike refused(). The envelope itself has no
// "error" or "msg", so a client must look inside the data for the reason.
QJsonObject ApiHandler::refusedWithData(const QJsonObject& data) const
{
    QJsonObject env = ok(data);
    env.insert(QStringLiteral("status"), m_ctx.options.refusalStatus);
    return env;
}

// Moves the account to the calling device if user, password and code are right. The device is
// passed to check() as empty, so DeviceTaken cannot come back and an earlier binding is replaced.
QJsonObject ApiHandler::doActivate(const Fields& f, const Fault& fault)
{
    const QString user = f.value(QStringLiteral("user"));
    const QString device = f.value(QStringLiteral("device_id"));
    const Accounts::Check c = m_ctx.accounts.check(user, f.value(QStringLiteral("pass")),
                                                   f.value(QStringLiteral("code")), QString());
    int error = 0;
    // The fault goes before the real result, so a test can get a chosen error with correct
    // credentials: "data_error" with parameter 2 looks like a wrong code.
    if (fault.kind == QLatin1String("data_error")) {
        error = paramOr(fault, 1);
    } else if (c == Accounts::Check::BadPassword) {
        error = 1;
    } else if (c == Accounts::Check::BadCode) {
        error = 2;
    } else if (device.isEmpty()) {
        error = 3;
    }
    if (error) {
        return refusedWithData(
            QJsonObject{{QStringLiteral("activated"), false}, {QStringLiteral("error"), error}});
    }
    // Reached only without an error; a failed attempt leaves the old binding as it was.
    m_ctx.accounts.bind(user, device, f.value(QStringLiteral("device_os")));
    return ok(QJsonObject{{QStringLiteral("activated"), true}});
}

QJsonObject ApiHandler::doConnect(const Fields& f, Session& s)
{
    const QString user = f.value(QStringLiteral("user"));
    const QString code = f.value(QStringLiteral("code"));
    const QString device = f.value(QStringLiteral("device_id"));
    // Signed out before anything is checked, so a failed connect also ends a sign-in that this
    // session had before.
    m_ctx.sessions.signOut(s);
    // Must come before check(), which skips the binding test for an empty device and would let a
    // nameless client in.
    if (device.isEmpty()) {
        return refused(3, QStringLiteral("Manjka oznaka naprave"));
    }
    switch (m_ctx.accounts.check(user, f.value(QStringLiteral("pass")), code, device)) {
    case Accounts::Check::BadPassword:
        return refused(2, QStringLiteral("Napačno uporabniško ime ali geslo"));
    case Accounts::Check::BadCode:
        return refused(3, QStringLiteral("Napačna aktivacijska koda"));
    case Accounts::Check::DeviceTaken:
        return refused(4, QStringLiteral("Aktivacijska koda je v uporabi na drugi napravi"));
    case Accounts::Check::Ok:
        break;
    }
    // Not null here: check() returns Ok only for an account that find() knows.
    const Account* a = m_ctx.accounts.find(user);
    // An account that no device has activated goes to the first one that connects; from then on
    // another device gets DeviceTaken until it activates.
    if (a->boundDevice.isEmpty()) {
        m_ctx.accounts.bind(user, device, QString());
    }
    m_ctx.sessions.signIn(s, a->user, device, code);
    // Gives the user name as the account spells it, which may differ in case from what was typed.
    return ok(QJsonObject{{QStringLiteral("user"), a->user},
                          {QStringLiteral("company_title"), a->companyTitle},
                          {QStringLiteral("device_title"), QStringLiteral("Blagajna 1")}});
}

// Tests run in a fixed order: unknown action (99), session not signed in (1), wrong device or code
// (3). A misspelt action is therefore reported as such even when the session has expired.
QJsonObject ApiHandler::signedInAction(const QString& action, const Fields& f, Session& s,
                                       const Fault& fault, qint64 requestId)
{
    // A new action needs both an entry here and a branch below. Without the entry it is refused;
    // with the entry alone it would fall through to the moneta code at the end.
    static const QStringList known{
        QStringLiteral("get_settings"),  QStringLiteral("get_employees"),
        QStringLiteral("get_positions"), QStringLiteral("get_print_templates"),
        QStringLiteral("get_articles"),  QStringLiteral("get_partners"),
        QStringLiteral("set_data"),      QStringLiteral("invoice_furs_confirm"),
        QStringLiteral("moneta")};
    if (!known.contains(action)) {
        return refused(99, QStringLiteral("Neznano dejanje"));
    }
    if (!s.signedIn) {
        return refused(1, QStringLiteral("Seja je potekla"));
    }
    // Each request has to repeat the device and code of the session, so a session id used from
    // another device is refused.
    if (f.value(QStringLiteral("device_id")) != s.device ||
        f.value(QStringLiteral("device_code")).toUpper() != s.code) {
        return refused(3, QStringLiteral("Neznana naprava"));
    }
    if (action == QLatin1String("get_settings")) {
        return settings(f, s, fault);
    }
    if (action == QLatin1String("get_employees")) {
        return ok(DemoData::employees());
    }
    if (action == QLatin1String("get_positions")) {
        return ok(DemoData::positions());
    }
    if (action == QLatin1String("get_print_templates")) {
        return printTemplates(f);
    }
    if (action == QLatin1String("get_articles")) {
        return ok(m_ctx.catalogue);
    }
    if (action == QLatin1String("get_partners")) {
        static const QRegularExpression dt(
            QStringLiteral(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$)"));
        QString last = f.value(QStringLiteral("last_sync"));
        // A missing or malformed time, such as "2024-5-1", is replaced by the lowest value the
        // format can write, so the client need not send a time on its first sync.
        if (!dt.match(last).hasMatch()) {
            last = QStringLiteral("0000-00-00 00:00:00");
        }
        return ok(m_ctx.partners.changedSince(last));
    }
    if (action == QLatin1String("set_data")) {
        return setData(f, s, fault, requestId);
    }
    if (action == QLatin1String("invoice_furs_confirm")) {
        // The faults choose the kind of answer only; confirm() is called in each case. "no_eor"
        // with parameter "empty" asks for EmptyEor, any other parameter for NoEor.
        FiscalService::Answer answer = FiscalService::Answer::Normal;
        if (fault.kind == QLatin1String("data_error")) {
            answer = FiscalService::Answer::Refuse;
        } else if (fault.kind == QLatin1String("no_eor")) {
            answer = fault.param == QLatin1String("empty") ? FiscalService::Answer::EmptyEor
                                                           : FiscalService::Answer::NoEor;
        }
        // Overrides come first and the demo prefixes fill the gaps. settings() hands the same
        // overrides to the device, so a prefix changed at run time has to be read from there in
        // both places.
        return ok(m_ctx.fiscal.confirm(
            f.value(QStringLiteral("data")), s.device, requestId, SimContext::now(),
            m_ctx.settingsOverrides.value(QStringLiteral("business_premise_prefix"),
                                          DemoData::premisePrefix()),
            m_ctx.settingsOverrides.value(QStringLiteral("doc_prefix"), DemoData::devicePrefix()),
            answer));
    }
    // Only moneta is left at this point. A refusal code of 0 means none; under "data_error" it is
    // the fault's parameter, or else 4 for "init" and 1 for other sub-actions.
    const QString sub = f.value(QStringLiteral("action"));
    int refuse = 0;
    if (fault.kind == QLatin1String("data_error")) {
        refuse = paramOr(fault, sub == QLatin1String("init") ? 4 : 1);
    }
    return ok(m_ctx.moneta.handle(sub, f.value(QStringLiteral("data")), s.device, requestId,
                                  SimContext::now(), refuse));
}

QJsonObject ApiHandler::settings(const Fields& f, const Session& s, const Fault& fault)
{
    static const QRegularExpression date(QStringLiteral(R"(^(\d{4})-\d{2}-\d{2}$)"));
    // The year follows the device's own date, so "2025-01-01" gives 2025 even while the
    // simulator's clock is still in 2024. Only the form is tested; a missing or malformed date
    // falls back to the clock. The next invoice and delivery order numbers are asked for this
    // device and year.
    const auto m = date.match(f.value(QStringLiteral("local_date")));
    const int year = m.hasMatch() ? m.captured(1).toInt() : Clock::now().date().year();
    const Account* a = m_ctx.accounts.find(s.user);
    QJsonObject data = DemoData::settings(
        a ? a->companyTitle : QString(), year,
        m_ctx.pushes.nextNumber(QStringLiteral("invoices"), s.device, year),
        m_ctx.pushes.nextNumber(QStringLiteral("delivery_orders"), s.device, year),
        m_ctx.settingsOverrides);
    // Applied after the data is built, so these faults win over overrides of the same keys.
    if (fault.kind == QLatin1String("fyear0")) {
        data.insert(QStringLiteral("fyear"), 0);
    } else if (fault.kind == QLatin1String("new_version")) {
        data.insert(QStringLiteral("req_app_version"),
                    fault.param.isEmpty() ? QStringLiteral("99.0") : fault.param);
    }
    return ok(data);
}

QJsonObject ApiHandler::printTemplates(const Fields& f)
{
    QJsonObject data;
    // A kind is sent only if its field reads as 1; a missing field counts as 0. Asking for none
    // gives an empty object, still with status 1.
    auto asked = [&](const char* kind) { return f.value(QString::fromLatin1(kind)).toInt() == 1; };
    if (asked("invoice")) {
        data.insert(QStringLiteral("invoice"), DemoTemplates::invoice());
    }
    if (asked("order")) {
        data.insert(QStringLiteral("order"), DemoTemplates::order());
    }
    if (asked("delivery_order")) {
        data.insert(QStringLiteral("delivery_order"), DemoTemplates::deliveryOrder());
    }
    return ok(data);
}

QJsonObject ApiHandler::setData(const Fields& f, const Session& s, const Fault& fault,
                                qint64 requestId)
{
    QJsonParseError err{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(f.value(QStringLiteral("data")).toUtf8(), &err);
    // Arrays, plain values and empty text are turned away as well as broken JSON.
    if (!doc.isObject()) {
        // Nothing can be acknowledged; the rows stay unsynchronised on the device.
        return ok(
            QJsonObject{{QStringLiteral("error"), QStringLiteral("data is not a JSON object")}});
    }
    // Stays empty in normal work. "no_ack" without a parameter passes "*", with one it passes that
    // text. The push is handed over in either case, so the fault concerns the acknowledgement.
    QString withhold;
    if (fault.kind == QLatin1String("no_ack")) {
        withhold = fault.param.isEmpty() ? QStringLiteral("*") : fault.param;
    }
    return ok(m_ctx.pushes.handle(doc.object(), s.device, requestId, SimContext::now(), withhold));
}
