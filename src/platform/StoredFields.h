#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

class FieldStore;

// The form every field store keeps its fields in, a file or a keychain entry alike: one
// compact JSON object of text fields.
class StoredFields
{
public:
    // Reads `bytes` into `fields` (emptied first). When they are not a JSON object the store
    // keeps a copy of itself (FieldStore::keepDamagedCopy), "<what> is damaged; kept as <copy>,
    // starting empty" is logged, `fields` stays empty and the answer is false.
    static bool decode(const QByteArray& bytes, FieldStore& store, const QString& what,
                       QVariantMap& fields);
    static QByteArray encode(const QVariantMap& fields);
};
