#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>

class SQLiteBatch;

// The acknowledgements of a push: per record set a list of entries {id: the back office's id,
// remote_id: the local id as sent, synced_datetime, and for partners sync_key}.
class SyncAck
{
public:
    struct Marking
    {
        QString table;
        qint64 localId = 0;
        qint64 remoteId = 0;
        QString syncedDatetime;
        bool withKey = false;
        QString syncKey;
    };

    // The markings of one list: only entries whose ids are whole numbers above 0 and whose
    // local id is one of the rows the request carried.
    static QList<Marking> markings(const QString& table, const QVariantList& entries,
                                   const QSet<qint64>& carried, bool withKey);
    // Writes the markings by UPDATE with bound values; never creates a row. Inside one
    // transaction, so one reply's markings are written all or none.
    static bool write(SQLiteBatch& batch, const QList<Marking>& markings);
    // A whole number above 0 read from a JSON number or digit text; 0 when it is none.
    static qint64 wholeId(const QVariant& value);
};
