#pragma once

#include <QJsonValue>
#include <QString>
#include <QVariant>

// How pulled values are stored: as text, as a number, or as received.
class SyncValues
{
public:
    // Numbers by their shortest plain text, true/false as "1"/"0", null or missing as empty.
    static QString text(const QVariant& value);
    static QString text(const QJsonValue& value);
    // The value read as a number; 0 when it reads as none.
    static QVariant number(const QVariant& value);
    static QVariant number(const QJsonValue& value);
    // A JSON value as the database layer takes it (numbers, texts, null).
    static QVariant received(const QJsonValue& value);
};
