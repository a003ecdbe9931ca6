/*
 * Turns a map into one line of text and back; decode undoes the steps of encode in reverse order
 * and gives nothing as soon as one of them fails.
 */
#include "core/StoreEncoding.h"

#include <QJsonDocument>
#include <QJsonObject>

QString StoreEncoding::encode(const QVariantMap& object)
{
    if (object.isEmpty()) {
        return QString();
    }
    const QByteArray json =
        QJsonDocument(QJsonObject::fromVariantMap(object)).toJson(QJsonDocument::Compact);
    return toStoredText(QString::fromLatin1(json.toBase64()));
}

std::optional<QVariantMap> StoreEncoding::decode(const QString& stored)
{
    if (stored.isEmpty()) {
        return QVariantMap();
    }
    const QString base64 = fromStoredText(stored);
    // Base64 is plain ASCII; anything else means the text was damaged.
    for (const QChar c : base64) {
        if (c.unicode() > 0x7f) {
            return std::nullopt;
        }
    }
    const auto bytes =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    // Valid JSON is not enough: an array parses without error but is no settings object.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        return std::nullopt;
    }
    return doc.object().toVariantMap();
}

QString StoreEncoding::toStoredText(const QString& base64)
{
    // For "abcde" k is 2, which gives "cdeab". fromStoredText then cuts at 3 and puts "ab" back
    // before "cde".
    const qsizetype k = base64.size() / 2;
    return base64.mid(k) + base64.left(k);
}

QString StoreEncoding::fromStoredText(const QString& stored)
{
    const qsizetype k = (stored.size() + 1) / 2;
    return stored.mid(k) + stored.left(k);
}
