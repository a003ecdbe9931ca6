#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

// One document handed to the print service. The listeners for "printComplete" and
// "printError" are added just before `_printExec` and both removed at the first answer, which
// with no printer configured arrives within the call; `fail` gets the "printError" record
// unchanged.
class DocumentPrint
{
public:
    using Complete = std::function<void()>;
    using Error = std::function<void(const QVariantMap& record)>;

    static void start(const QString& markup, const QVariantMap& data, Complete ok, Error fail);
    // The stored template of `kind`; without one the print service prints its footer alone.
    static QString storedTemplate(const QString& kind);
};
