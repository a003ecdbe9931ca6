/*
 * Keeps the accounts in a hash in memory and judges credentials against it. check() only reads, so
 * a caller that accepts a device has to call bind() afterwards for the device to be recorded.
 * Names are lower-cased on each way into the hash, so sign-in ignores their case.
 */
#include "Accounts.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

QString randomText(int length, const char* alphabet)
{
    const int n = static_cast<int>(qstrlen(alphabet));
    QString out;
    for (int i = 0; i < length; ++i) {
        out += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(n)]);
    }
    return out;
}

} // namespace

// Salt first, then the UTF-8 password; add() and check() both rely on this order, and a change
// makes stored digests stop matching.
QByteArray Accounts::digest(const QByteArray& salt, const QString& password)
{
    return QCryptographicHash::hash(salt + password.toUtf8(), QCryptographicHash::Sha256);
}

void Accounts::add(const QString& user, const QString& password, const QString& code,
                   const QString& name, const QString& companyTitle)
{
    Account a;
    a.user = user;
    a.name = name;
    a.companyTitle = companyTitle;
    a.code = code.toUpper();
    a.salt = randomText(16, "0123456789abcdef").toLatin1();
    a.passDigest = digest(a.salt, password);
    m_accounts.insert(user.toLower(), a);
}

// Points into the hash, so use the result before the next add(), which may move the entries.
const Account* Accounts::find(const QString& user) const
{
    auto it = m_accounts.constFind(user.toLower());
    return it == m_accounts.cend() ? nullptr : &it.value();
}

Accounts::Check Accounts::check(const QString& user, const QString& password, const QString& code,
                                const QString& device) const
{
    const Account* a = find(user);
    // An unknown user and a wrong password give the same answer.
    if (!a || user.isEmpty() || digest(a->salt, password) != a->passDigest) {
        return Check::BadPassword;
    }
    if (code.isEmpty() || code.toUpper() != a->code) {
        return Check::BadCode;
    }
    // An empty device skips this test, which lets activation move a code to another device.
    if (!device.isEmpty() && !a->boundDevice.isEmpty() && a->boundDevice != device) {
        return Check::DeviceTaken;
    }
    return Check::Ok;
}

void Accounts::bind(const QString& user, const QString& device, const QString& deviceOs)
{
    auto it = m_accounts.find(user.toLower());
    if (it != m_accounts.end()) {
        it->boundDevice = device;
        if (!deviceOs.isEmpty()) {
            it->deviceOs = deviceOs;
        }
    }
}

bool Accounts::registerAccount(const QString& name, const QString& company, const QString& email,
                               QString& password, QString& code)
{
    // Looked up first because add() would replace the existing account, binding included.
    if (find(email)) {
        return false;
    }
    password = randomText(10, "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    code = randomText(8, "abcdefghjkmnpqrstuvwxyz23456789");
    add(email, password, code, name, company);
    return true;
}
