#pragma once

#include <QHash>
#include <QString>

// Sessions as the register uses them: every reply names a session; the register keeps the first
// one it is given for the whole process, so a session id it sends is always taken up again,
// also after the simulator restarted or the session expired (it is then signed out). "connect"
// signs a session in; it stays signed in until it has been idle for the time to live, until
// "disconnect", or until a test expires it.
struct Session
{
    QString id;
    bool signedIn = false;
    QString user;
    QString device;
    QString code;
    qint64 lastUseMs = 0;
};

class Sessions
{
public:
    explicit Sessions(int ttlSec) : m_ttlMs(qint64(ttlSec) * 1000) {}

    // The session the request names (taken up when unknown), or a new one. Ends a sign-in that
    // has been idle too long and counts this request as its use.
    Session& touch(const QString& requested);
    void signIn(Session& s, const QString& user, const QString& device, const QString& code);
    void signOut(Session& s) { s.signedIn = false; }
    // Signs out one session, or every session when `id` is empty; how many were signed in.
    int expire(const QString& id);

    static bool wellFormed(const QString& id);

private:
    qint64 m_ttlMs;
    QHash<QString, Session> m_sessions;
};
