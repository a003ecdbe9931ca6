/*
 * Holds the printer defaults as one ordered list, which of() searches key by key.
 */
#include "peripherals/Printing/PrinterSettingDefaults.h"

#include "core/SettingsKeys.h"

const QList<QPair<QString, QString>>& PrinterSettingDefaults::all()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const QList<QPair<QString, QString>> list{
        {SettingsKeys::printing_type, QStringLiteral("noprinter")},
        {SettingsKeys::printing_LAN_address, QStringLiteral("192.168.1.87")},
        {SettingsKeys::printing_LAN_port, QStringLiteral("9100")},
        {SettingsKeys::printing_BT_title, QString()},
        {SettingsKeys::printing_BT_mac, QString()},
        {SettingsKeys::printing_cut_paper, QStringLiteral("1")},
        {SettingsKeys::printing_open_drawer, QStringLiteral("0")},
        {SettingsKeys::printing_encoding, QStringLiteral("cp852")},
    };
    return list;
}

QString PrinterSettingDefaults::of(const QString& key)
{
    for (const auto& [k, value] : all()) {
        if (k == key) {
            return value;
        }
    }
    // A key outside the list gives a null string, just as printing_BT_title does, so the result
    // alone doesn't tell them apart.
    return {};
}
