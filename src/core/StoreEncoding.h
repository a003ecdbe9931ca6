#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The text form in which a settings object is kept in its store: compact JSON, Base64, and the
// two halves of the Base64 text swapped. It hides nothing; it only keeps the stored form stable.
class StoreEncoding
{
public:
    // The empty object is the empty text.
    static QString encode(const QVariantMap& object);
    // The empty text is the empty object; a text that is not such an encoding gives nothing.
    static std::optional<QVariantMap> decode(const QString& stored);

    // The cut at floor(n / 2): the part after it comes first.
    static QString toStoredText(const QString& base64);
    // The cut at ceil(n / 2), which undoes toStoredText for even and odd lengths alike.
    static QString fromStoredText(const QString& stored);
};
