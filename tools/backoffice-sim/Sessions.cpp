/*
 * Maps session ids to their sign-in state. `touch` finds or creates the session for a request, and
 * `signIn` then works on the reference it returns. Use that reference before the next `touch`,
 * since inserting into the hash can move its entries.
 */
#include "Sessions.h"

#include "platform/Clock.h"

#include <QRandomGenerator>

bool Sessions::wellFormed(const QString& id)
{
    if (id.size() < 8 || id.size() > 64) {
        return false;
    }
    for (const QChar c : id) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') &&
            c != QLatin1Char('_')) {
            return false;
        }
    }
    return true;
}

Session& Sessions::touch(const QString& requested)
{
    const qint64 now = Clock::monotonicMs();
    QString id = requested;
    // An ill-formed id is replaced by a random one, whereas a well-formed unknown id is taken up
    // as it is.
    if (!wellFormed(id)) {
        do {
            id.clear();
            for (int i = 0; i < 4; ++i) {
                id += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                               QLatin1Char('0'));
            }
        } while (m_sessions.contains(id));
    }
    auto it = m_sessions.find(id);
    if (it == m_sessions.end()) {
        Session s;
        s.id = id;
        it = m_sessions.insert(id, s);
    }
    // Must precede the renewal of `lastUseMs` below, or the idle time would come out as 0.
    if (it->signedIn && now - it->lastUseMs > m_ttlMs) {
        it->signedIn = false;
    }
    it->lastUseMs = now;
    return it.value();
}

void Sessions::signIn(Session& s, const QString& user, const QString& device, const QString& code)
{
    s.signedIn = true;
    s.user = user;
    s.device = device;
    s.code = code.toUpper();
}

int Sessions::expire(const QString& id)
{
    int n = 0;
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        if ((id.isEmpty() || it.key() == id) && it->signedIn) {
            it->signedIn = false;
            ++n;
        }
    }
    return n;
}
