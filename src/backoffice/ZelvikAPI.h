#pragma once

#include "core/EventDispatcher.h"

#include <QString>
#include <QVariantMap>

// The register's one client of the back-office web service. It carries one request at a time
// (the connection check runs beside it), signs in again by itself when an action is answered
// as expired and replays that action once, and reports every outcome as an event on its one
// shared registry: "complete" / "authError" (params: the reply envelope), "error" ({status,
// msg}, then {msg} for a transport failure), "progress", "checkConnectionOK" and
// "checkConnectionError".
class ZelvikAPI : public StaticEventSource<ZelvikAPI>
{
public:
    static constexpr const char* kOutputMode = "json";
    static constexpr int kAutoReconnectTriesMax = 5;
    static constexpr int kFailureLimit = 5;
    // A request the back office never answers must not keep the client busy for ever: 30 s of
    // silence end it, and so does the whole-exchange deadline of ReplyGuard.
    static constexpr int kTransferTimeoutMs = 30000;

    // Once at start-up: sets the language, loads or creates the device identifier and the user
    // agent, and starts from a clean state (no session, not signed in, no failures).
    static void _init(const QString& lang = QStringLiteral("en"));
    static void _setLang(const QString& lang);

    static void _check_connection();
    // The request operations answer false, and send nothing, while another request is
    // outstanding or after five failures in a row.
    static bool _register(const QString& userName, const QString& userCompany,
                          const QString& userEmail);
    static bool _activate(const QString& user, const QString& pass, const QString& code);
    static bool _connect(const QString& user, const QString& pass, const QString& code);
    // With `rawData` the reply's `data` reaches the caller as its JSON text (a QByteArray),
    // unparsed: for payloads too large to hold as records all at once.
    static bool _call_action(const QString& action, const QVariantMap& fields = {},
                             bool rawData = false);
    static bool _disconnect();

    static bool _isInProgress();
    static bool _loged_in();
    static QString _deviceID();
    static QString _user_agent();
    static QString _sess();

    // Replies longer than this are cut off as they arrive (a transport failure); _init sets
    // ReplyGuard::kDefaultMaxBytes. Tests lower it to reach the bound quickly.
    static void setMaxReplyBytes(qint64 bytes);
};
