#pragma once

#include <QVariant>

// The id a document or line row carries: "new" (or nothing) until it is stored, then the row id.
class DocumentId
{
public:
    // "new", an empty id, null or 0: a document not yet stored.
    static bool isNew(const QVariant& id);
    // A stored id, or 0 for anything that cannot be one.
    static qint64 stored(const QVariant& id);
};
