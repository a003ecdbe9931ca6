/*
 * Translates between a field map and its JSON text, handing damaged input back to the store that
 * supplied it.
 */
#include "platform/StoredFields.h"

#include "platform/FieldStore.h"

#include <QJsonDocument>
#include <QJsonObject>

bool StoredFields::decode(const QByteArray& bytes, FieldStore& store, const QString& what,
                          QVariantMap& fields)
{
    fields.clear();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // The store copies its own raw text, so it must already hold it when it calls decode().
        const QString copy = store.keepDamagedCopy();
        qWarning("%s is damaged; kept as %s, starting empty", qPrintable(what), qPrintable(copy));
        return false;
    }
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A value that is not a JSON string becomes an empty text: {"n":5} gives an empty n.
        fields.insert(it.key(), it.value().toString());
    }
    return true;
}

QByteArray StoredFields::encode(const QVariantMap& fields)
{
    return QJsonDocument(QJsonObject::fromVariantMap(fields)).toJson(QJsonDocument::Compact);
}
