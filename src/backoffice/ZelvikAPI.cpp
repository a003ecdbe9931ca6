/*
 * Sends form posts to the back office one at a time and turns each answer into an event. A request
 * operation passes begin(), which takes the single place, and post() sends it; the finished reply
 * goes through handleReply to a worker for parsing and then to handleEnvelope, which ends the
 * request or carries on with a sign-in and a replay. The place stays taken through that whole
 * chain. All functions share one State, so _init must run first: it supplies the device identifier
 * and user agent that requests carry.
 */
#include "backoffice/ZelvikAPI.h"

#include "backoffice/ApiResponse.h"
#include "backoffice/BackofficeAddress.h"
#include "backoffice/DeviceId.h"
#include "backoffice/ReplyGuard.h"
#include "core/NumberText.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSysInfo>
#include <QUrl>

#include <utility>

namespace {

// Tells handleEnvelope what to do with an answer. Connect and Reconnect both send the action
// "connect", but only Connect reports an accepted answer to the listeners; an accepted Reconnect
// leads to the replay of the waiting action.
enum class Kind { Register, Activate, Connect, Reconnect, Disconnect, Action };

// Everything the client remembers between calls. _init replaces it whole and carries only the
// generation over, so a new field needs a default that suits a fresh start.
struct State
{
    QString lang = QStringLiteral("en");
    QString sess;
    QString deviceID;
    QString userAgent;
    QString loginUser;
    QString loginPass;
    QString loginCode;
    bool logedIn = false;
    bool inProgress = false;
    Kind callback = Kind::Action;
    QString lastAction;
    QVariantMap lastPostParams;
    bool rawData = false;
    QString lastLink;
    int globalErrorCount = 0;
    bool disableApi = false;
    int autoReconnectTries = 0;
    qint64 maxReplyBytes = ReplyGuard::kDefaultMaxBytes;
    // The action in hand has been replayed after a sign-in; a second expiry ends it.
    bool replayed = false;
    // Replies of requests sent before the last _init are dropped.
    quint64 generation = 0;
};

State& st()
{
    static State state;
    return state;
}

// Holds the manager in a QPointer, which turns null when the object is deleted, whether by the
// post routine or by its parent. A second delete then acts on null, and network() can tell that it
// must create a new one.
QPointer<QNetworkAccessManager>& networkSlot()
{
    static QPointer<QNetworkAccessManager> nam;
    return nam;
}

QNetworkAccessManager* network()
{
    QPointer<QNetworkAccessManager>& nam = networkSlot();
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        // Gone while the application object still stands: its connection thread closes the
        // kept TLS connections as it ends, which needs the application (as a child only, it
        // would end after it, racing the program's exit).
        qAddPostRoutine([] { delete networkSlot().data(); });
    }
    return nam;
}

using Pairs = QList<std::pair<QString, QString>>;

// Joins the pairs in list order as key=value with & between them, for the query and the form body
// alike. Both sides are percent-encoded, so a separator inside a value cannot split it: user with
// "a b&c" becomes user=a%20b%26c. An empty list gives an empty body.
QByteArray encodePairs(const Pairs& pairs)
{
    QByteArray out;
    for (const auto& [key, value] : pairs) {
        if (!out.isEmpty()) {
            out += '&';
        }
        out += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    return out;
}

// Booleans travel as 1 and 0, so they are caught before the general number and text conversion.
QString fieldText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    return NumberText::fromVariant(value);
}

// Builds the address from the state at the moment of sending, so a replay picks up the current
// session and language. The session is left out while none is held, and the connection check
// carries neither mode nor lang.
QUrl requestUrl(const QString& action, bool check)
{
    const State& s = st();
    Pairs query{{QStringLiteral("action"), action}};
    if (!s.sess.isEmpty()) {
        query.append({QStringLiteral("sess"), s.sess});
    }
    if (!check) {
        query.append({QStringLiteral("mode"), QString::fromLatin1(ZelvikAPI::kOutputMode)});
        query.append({QStringLiteral("lang"), s.lang});
    }
    // The current time in milliseconds makes the address differ from one request to the next.
    query.append({QStringLiteral("f"), NumberText::fromVariant(Clock::nowMs())});
    QUrl url = BackofficeAddress::baseUrl();
    // The pairs are already percent-encoded, so the strict mode takes them as they are and does
    // not try to repair them.
    url.setQuery(QString::fromLatin1(encodePairs(query)), QUrl::StrictMode);
    return url;
}

QNetworkRequest makeRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, st().userAgent);
    request.setSslConfiguration(BackofficeAddress::sslConfiguration());
    request.setTransferTimeout(ZelvikAPI::kTransferTimeoutMs);
    // The sign-in form and the fiscal data go to the configured back office and nowhere else,
    // whatever an answer asks.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

void emitEvent(const QString& type, const QVariantMap& params = {})
{
    ZelvikAPI::dispatchEvent(CustomEvent(type, params));
}

// Counts failures in a row: the fifth sets disableApi, and begin() then refuses every request. A
// readable answer sets the count back to 0, but only _init lifts the stop.
void countFailure()
{
    State& s = st();
    if (++s.globalErrorCount >= ZelvikAPI::kFailureLimit) {
        s.disableApi = true;
    }
}

// The first session identifier received is kept until the next _init; a later envelope does not
// replace it.
void takeSession(const QVariantMap& envelope)
{
    State& s = st();
    if (s.sess.isEmpty()) {
        s.sess = ApiResponse::sess(envelope);
    }
}

// A reply that came from the server, even an HTTP error page, is read; a request that got no
// answer at all is a transport failure, and so is a redirect: the request is never sent on.
bool isTransportFailure(QNetworkReply* reply, const ReplyGuard* guard)
{
    // Tested before the status, because a reply that was cut off for its length may already carry
    // a good HTTP status.
    if (guard->breached()) {
        return true;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        return reply->error() != QNetworkReply::NoError;
    }
    // By example, a 302 counts as a failure, while a 404 or 500 returns false and its body is
    // parsed like any other answer.
    const int code = status.toInt();
    if (code >= 300 && code < 400) {
        qWarning("backoffice: a redirect (HTTP %d) was not followed", code);
        return true;
    }
    return false;
}

// Declared ahead because the calls form a circle: post() leads to handleReply and handleEnvelope,
// and these lead back to post() through the sign-in and the replay.
void handleReply(Kind kind, QNetworkReply* reply, ReplyGuard* guard);
void handleEnvelope(Kind kind, const std::optional<QVariantMap>& envelope);

// Sends one form post and returns at once; the outcome arrives through handleReply. It does not
// check or take the place itself, so the caller must hold it from begin(). The map is walked in
// key order, so the form fields go out sorted by name.
void post(Kind kind, const QString& action, const QVariantMap& fields)
{
    State& s = st();
    s.callback = kind;
    const QUrl url = requestUrl(action, false);
    s.lastLink = url.toString(QUrl::FullyEncoded);

    Pairs form;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        form.append({it.key(), fieldText(it.value())});
    }
    QNetworkRequest request = makeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = network()->post(request, encodePairs(form));
    ReplyGuard* guard = ReplyGuard::watch(reply, s.maxReplyBytes);
    // The lambdas keep the generation of the sending moment. If _init runs meanwhile, say from 3
    // to 4, the reply still carrying 3 is deleted without touching the new state or raising an
    // event.
    const quint64 generation = s.generation;
    QObject::connect(
        reply, &QNetworkReply::downloadProgress, reply, [generation](qint64 loaded, qint64 total) {
            if (generation == st().generation) {
                emitEvent(QStringLiteral("progress"), {{QStringLiteral("bytes_loaded"), loaded},
                                                       {QStringLiteral("bytes_total"), total}});
            }
        });
    QObject::connect(reply, &QNetworkReply::finished, reply, [kind, reply, guard, generation] {
        // A reply must not be deleted inside its own signal. The deletion waits for the event
        // loop, so handleReply can still use the reply below.
        reply->deleteLater();
        if (generation == st().generation) {
            handleReply(kind, reply, guard);
        }
    });
}

QString actionDeviceCode()
{
    const State& s = st();
    // Before any sign-in of this run the client holds no code; the stored activation code is
    // the one the back office knows the device by.
    return s.loginCode.isEmpty() ? Settings::text(SettingsKeys::code) : s.loginCode;
}

// Sends the remembered action, for the first attempt and for the replay alike. The device fields
// are added to a copy and replace caller fields of the same name; lastPostParams stays as given,
// and the replay looks up the device code afresh.
void sendAction()
{
    State& s = st();
    QVariantMap fields = s.lastPostParams;
    fields.insert(QStringLiteral("device_code"), actionDeviceCode());
    fields.insert(QStringLiteral("device_id"), s.deviceID);
    post(Kind::Action, s.lastAction, fields);
}

QVariantMap signInFields()
{
    const State& s = st();
    return {{QStringLiteral("user"), s.loginUser},
            {QStringLiteral("pass"), s.loginPass},
            {QStringLiteral("code"), s.loginCode},
            {QStringLiteral("device_id"), s.deviceID},
            {QStringLiteral("app_ver"), Settings::_appVer()}};
}

// The credentials of the latest sign-in, which the automatic sign-in uses again.
State& rememberSignIn(const QString& user, const QString& pass, const QString& code)
{
    State& s = st();
    s.loginUser = user;
    s.loginPass = pass;
    s.loginCode = code;
    return s;
}

// Counts the attempt before it is sent, so autoReconnectTries already includes the one whose
// answer handleEnvelope is reading.
void sendReconnect()
{
    ++st().autoReconnectTries;
    post(Kind::Reconnect, QStringLiteral("connect"), signInFields());
}

// Starts the sign-in an expired action needs, while that action waits in lastAction and
// lastPostParams. The stored credentials are loaded only when user, pass and code are all empty; a
// partly filled set is used as it stands.
void startAutoSignIn()
{
    State& s = st();
    s.autoReconnectTries = 0;
    if (s.loginUser.isEmpty() && s.loginPass.isEmpty() && s.loginCode.isEmpty()) {
        s.loginUser = Settings::secret(SettingsKeys::user);
        s.loginPass = Settings::secret(SettingsKeys::pass);
        s.loginCode = Settings::text(SettingsKeys::code);
    }
    sendReconnect();
}

// Gives the place back before the event goes out, so a listener can start its next request from
// inside the handler. With the order reversed, begin() would refuse it.
void finish(const QString& type, const QVariantMap& params)
{
    st().inProgress = false;
    emitEvent(type, params);
}

void failAuth(const QVariantMap& envelope)
{
    st().logedIn = false;
    finish(QStringLiteral("authError"), envelope);
}

// Sorts out transport failures and hands the body to the parser. A failure ends the chain at any
// stage, also in the middle of an automatic sign-in, and is not retried here. It raises two error
// events, the first with a status and the second with the address.
void handleReply(Kind kind, QNetworkReply* reply, ReplyGuard* guard)
{
    State& s = st();
    if (isTransportFailure(reply, guard)) {
        countFailure();
        s.inProgress = false;
        emitEvent(QStringLiteral("error"), {{QStringLiteral("status"), 2},
                                            {QStringLiteral("msg"), QStringLiteral("IO Error")}});
        emitEvent(
            QStringLiteral("error"),
            {{QStringLiteral("msg"), QStringLiteral("Loading URL %1 failed!").arg(st().lastLink)}});
        return;
    }
    // Read on a worker: the text of a large reply takes longer to scan than a frame lasts.
    const quint64 generation = s.generation;
    // Only an action's own answer may keep its data unparsed; the sign-in sent on its behalf is
    // parsed in full even when rawData is set. The generation is compared again because _init may
    // run while the worker is busy.
    ApiResponse::parseOffThread(guard->takePieces(), kind == Kind::Action && s.rawData,
                                [kind, generation](const std::optional<QVariantMap>& envelope) {
                                    if (generation == st().generation) {
                                        handleEnvelope(kind, envelope);
                                    }
                                });
}

// Decides the next step from the kind of request and the verdict in the envelope. Each path either
// ends in finish(), which frees the place, or sends another request and keeps it; a new path must
// do one of the two, or the client stays busy.
void handleEnvelope(Kind kind, const std::optional<QVariantMap>& envelope)
{
    State& s = st();
    if (!envelope) {
        countFailure();
        finish(QStringLiteral("error"),
               {{QStringLiteral("status"), 1},
                {QStringLiteral("msg"), QStringLiteral("Data received in unknown format!")}});
        return;
    }
    // Any readable answer breaks the run of failures, even one that refuses the request.
    s.globalErrorCount = 0;
    takeSession(*envelope);

    switch (kind) {
    case Kind::Register:
    case Kind::Activate:
    case Kind::Disconnect:
        finish(QStringLiteral("complete"), *envelope);
        return;
    case Kind::Connect:
        if (ApiResponse::isAccepted(*envelope)) {
            s.logedIn = true;
            finish(QStringLiteral("complete"), *envelope);
        } else {
            failAuth(*envelope);
        }
        return;
    case Kind::Action:
        // Expiry is tested before refusal, so the first one leads to a sign-in and not to
        // authError. After the replay the flag is set, and an expired answer falls through to the
        // tests below, which prevents an endless loop.
        if (ApiResponse::isExpired(*envelope) && !s.replayed) {
            startAutoSignIn();
        } else if (ApiResponse::isRefused(*envelope)) {
            failAuth(*envelope);
        } else {
            finish(QStringLiteral("complete"), *envelope);
        }
        return;
    case Kind::Reconnect:
        if (ApiResponse::isAccepted(*envelope)) {
            // Set before the replay is sent, since its answer comes back as Kind::Action and must
            // not start another sign-in.
            s.replayed = true;
            // The counter is 1 at the first answer. Refusals at 1 to 4 send again and one at 5
            // fails, so there are at most five sign-ins for one action.
            sendAction();
        } else if (s.autoReconnectTries < ZelvikAPI::kAutoReconnectTriesMax) {
            sendReconnect();
        } else {
            failAuth(*envelope);
        }
        return;
    }
}

// Accepts a request unless one is outstanding or the client has stopped.
bool begin()
{
    State& s = st();
    if (s.disableApi || s.inProgress) {
        return false;
    }
    s.inProgress = true;
    return true;
}

} // namespace

// Requests still under way are not aborted; raising the generation makes their replies count for
// nothing. The old number is read before the state is overwritten, otherwise it would restart at 0
// and could match an old reply. A missing or invalid stored identifier is replaced by a new one,
// which is written back so that the next start finds it.
void ZelvikAPI::_init(const QString& lang)
{
    State& s = st();
    const quint64 generation = s.generation + 1;
    s = State();
    s.generation = generation;
    s.lang = lang;
    const QString stored = Settings::secret(SettingsKeys::deviceID);
    if (DeviceId::isValid(stored)) {
        s.deviceID = stored;
    } else {
        s.deviceID = DeviceId::generate();
        Settings::_writeLocalEncryptedSettings(SettingsKeys::deviceID, s.deviceID);
    }
    s.userAgent = QStringLiteral("Zelvik POS v") + Settings::_appVer();
}

void ZelvikAPI::_setLang(const QString& lang)
{
    st().lang = lang;
}

// Does not pass begin(), so it runs beside a request and also after the client has stopped. It
// clears the failure count but not the stop itself, and its own failures are not counted. Any
// envelope that parses means OK, whatever its verdict; its session is taken if none is held.
void ZelvikAPI::_check_connection()
{
    State& s = st();
    s.globalErrorCount = 0;
    QNetworkReply* reply =
        network()->get(makeRequest(requestUrl(QStringLiteral("check_connection"), true)));
    ReplyGuard* guard = ReplyGuard::watch(reply, s.maxReplyBytes);
    const quint64 generation = s.generation;
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, guard, generation] {
        reply->deleteLater();
        if (generation != st().generation) {
            return;
        }
        const std::optional<QVariantMap> envelope =
            isTransportFailure(reply, guard) ? std::nullopt : ApiResponse::parse(guard->takeBody());
        if (!envelope) {
            emitEvent(QStringLiteral("checkConnectionError"));
            return;
        }
        takeSession(*envelope);
        emitEvent(QStringLiteral("checkConnectionOK"));
    });
}

bool ZelvikAPI::_register(const QString& userName, const QString& userCompany,
                          const QString& userEmail)
{
    if (!begin()) {
        return false;
    }
    post(Kind::Register, QStringLiteral("register"),
         {{QStringLiteral("user_name"), userName},
          {QStringLiteral("user_company"), userCompany},
          {QStringLiteral("user_email"), userEmail},
          {QStringLiteral("device_id"), st().deviceID}});
    return true;
}

// The credentials are remembered as soon as the request is accepted for sending, without waiting
// for the answer, so a later automatic sign-in uses them.
bool ZelvikAPI::_activate(const QString& user, const QString& pass, const QString& code)
{
    if (!begin()) {
        return false;
    }
    State& s = rememberSignIn(user, pass, code);
    post(Kind::Activate, QStringLiteral("activate"),
         {{QStringLiteral("user"), user},
          {QStringLiteral("pass"), pass},
          {QStringLiteral("code"), code},
          {QStringLiteral("device_id"), s.deviceID},
          {QStringLiteral("device_os"), QSysInfo::prettyProductName()}});
    return true;
}

// Signed in turns false before sending and true only on an accepted answer; a transport failure
// therefore leaves it false.
bool ZelvikAPI::_connect(const QString& user, const QString& pass, const QString& code)
{
    if (!begin()) {
        return false;
    }
    State& s = rememberSignIn(user, pass, code);
    s.logedIn = false;
    post(Kind::Connect, QStringLiteral("connect"), signInFields());
    return true;
}

// The action is stored only after begin() agrees. A refused call must not overwrite the action in
// hand, which may still have to be replayed.
bool ZelvikAPI::_call_action(const QString& action, const QVariantMap& fields, bool rawData)
{
    if (!begin()) {
        return false;
    }
    State& s = st();
    s.lastAction = action;
    s.lastPostParams = fields;
    s.rawData = rawData;
    s.replayed = false;
    sendAction();
    return true;
}

// Forgets user and pass but keeps the code, which actionDeviceCode goes on sending. The form is
// empty, so only the address carries the session.
bool ZelvikAPI::_disconnect()
{
    if (!begin()) {
        return false;
    }
    State& s = st();
    s.loginUser.clear();
    s.loginPass.clear();
    post(Kind::Disconnect, QStringLiteral("disconnect"), {});
    return true;
}

bool ZelvikAPI::_isInProgress()
{
    return st().inProgress;
}

bool ZelvikAPI::_loged_in()
{
    return st().logedIn;
}

QString ZelvikAPI::_deviceID()
{
    return st().deviceID;
}

QString ZelvikAPI::_user_agent()
{
    return st().userAgent;
}

QString ZelvikAPI::_sess()
{
    return st().sess;
}

// Read when a request is sent, so a change applies from the next request on.
void ZelvikAPI::setMaxReplyBytes(qint64 bytes)
{
    st().maxReplyBytes = bytes;
}
