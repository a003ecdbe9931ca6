#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The device's settings, print templates and credentials, kept for the whole run and saved
// at every write. Values are text; a null value is an empty entry that reads like an absent key.
// The settings and templates are kept in the store "AppData", the credentials in "AppDataEnc"
// (the keychain, or a private file); the activation code `code` is a credential too, whichever
// write operation is given it, and every reader finds it there.
// _init may run again (tests): it drops what is in memory and reads the stores afresh.
class Settings
{
public:
    static void _init();

    // Each answers whether the store was saved. On false (logged) the value is in force for
    // this run only, and the store's file keeps its previous content.
    static bool _writeLocalSettings(const QString& key, const QVariant& value);
    static bool _writeLocalEncryptedSettings(const QString& key, const QVariant& value);
    static bool _writeLocalPrintTemplates(const QString& kind, const QVariant& markup);

    static const QVariantMap& _local_data();
    static const QVariantMap& _local_print_template();
    static const QVariantMap& _local_encrypted_data();
    static QString _appVer();

    // Readers. Every reader in the register goes through these so that "absent", "empty" and
    // "of the wrong form" are handled alike.
    static QString text(const QString& key, const QString& fallback = {});
    static bool isOn(const QString& key);
    // The one rule for a switch, also for flags read from elsewhere (database rows): only the
    // text "1" and the integer 1 are on.
    static bool isOnValue(const QVariant& value);
    static double number(const QString& key, double fallback = 0);
    // A setting read as a number is not 0: the rule where a feature is on for any non-zero text
    // (where a switch must be exactly "1", isOn).
    static bool isNonZero(const QString& key);
    static qint64 integer(const QString& key, qint64 fallback = 0);
    static QString secret(const QString& key);
    static QString printTemplate(const QString& kind);
};
