#pragma once

#include <QHash>
#include <QString>

// Back-office accounts: the demo account given at start and those registered from a device
// while the simulator runs. Passwords are kept only as salted digests. Each account owns one
// activation code, which names its one device; the device that activates with it (or signs in
// first) is bound to it, and another device is refused until it activates in its turn.
struct Account
{
    QString user;
    QString name;
    QString companyTitle;
    QString code; // upper case; codes compare without regard to case
    QString boundDevice;
    QString deviceOs;
    QByteArray salt;
    QByteArray passDigest;
};

class Accounts
{
public:
    enum class Check { Ok, BadPassword, BadCode, DeviceTaken };

    void add(const QString& user, const QString& password, const QString& code, const QString& name,
             const QString& companyTitle);

    // Credentials and code; `device` is checked against the binding when not empty.
    Check check(const QString& user, const QString& password, const QString& code,
                const QString& device) const;
    // Binds the device to the account's code (activation).
    void bind(const QString& user, const QString& device, const QString& deviceOs);
    const Account* find(const QString& user) const;

    // A new account for the e-mail address: its password and code (the code in lower case, as
    // the back office hands codes out). False when the address is taken.
    bool registerAccount(const QString& name, const QString& company, const QString& email,
                         QString& password, QString& code);

private:
    static QByteArray digest(const QByteArray& salt, const QString& password);
    QHash<QString, Account> m_accounts; // by user name, lower case
};
