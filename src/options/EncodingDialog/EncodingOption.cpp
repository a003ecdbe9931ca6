/*
 * Keeps the fixed set of encodings and converts an option to and from the record that list rows
 * and events carry.
 */
#include "options/EncodingDialog/EncodingOption.h"

#include "core/LangPack.h"

EncodingOption EncodingOption::fromRecord(const QVariantMap& record)
{
    // A missing key gives an empty string, so a record without a title is shown as "None".
    return {record.value(QStringLiteral("title")).toString(),
            record.value(QStringLiteral("value")).toString()};
}

QVariantMap EncodingOption::toRecord() const
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("value"), value}};
}

const QList<EncodingOption>& EncodingOption::offered()
{
    // Built once, on the first call, so the returned reference stays valid.
    static const QList<EncodingOption> list{
        {QString(), QStringLiteral("generic")},
        {QStringLiteral("CP852"), QStringLiteral("cp852")},
        {QStringLiteral("ISO8859-2"), QStringLiteral("iso8859-2")},
        {QStringLiteral("WIN1250"), QStringLiteral("windows-1250")},
        {QStringLiteral("UTF-8"), QStringLiteral("utf-8")},
    };
    return list;
}

QString EncodingOption::shownTitle() const
{
    if (title.isEmpty() || value == QLatin1String("generic")) {
        return LangPack::tr(QStringLiteral("print_setup_options_encoding_none"));
    }
    return title;
}
