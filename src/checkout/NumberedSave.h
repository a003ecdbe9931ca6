#pragma once

#include "checkout/DocumentNumbering.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class EventSource;
class IssueHost;

// The saving of a document under a number of its sequence, shared by the issuing chains:
// number, record, save, raise. A failed number or save shows the storage-error slide through
// the host; its retry saves the same record under the same number. The number is raised only
// once the document is stored, so a number taken but never stored is taken again.
class NumberedSave : public std::enable_shared_from_this<NumberedSave>
{
public:
    // What the document supplies.
    struct Document
    {
        DocumentNumbering::Sequence sequence = DocumentNumbering::Sequence::Invoices;
        // The handler that saves it and tells the outcome by `savedEvent` or `saveErrorEvent`.
        std::shared_ptr<EventSource> handler;
        QString savedEvent;
        QString saveErrorEvent;
        // Puts the record under the taken number ("numberTaken" params) on the handler.
        std::function<void(const QVariantMap& number)> record;
        // Whether the handler still holds the record; none given: it always does.
        std::function<bool()> holdsRecord;
        // Starts the handler's save.
        std::function<void()> save;
        // Told the saved event's params before the number is raised; may be empty.
        std::function<void(const QVariantMap& params)> saved;
        // The chain's way on, once the number is raised.
        std::function<void()> raised;
    };

    static std::shared_ptr<NumberedSave> create(IssueHost* host, Document document);
    ~NumberedSave();

    // Takes the number, then records and saves.
    void take();
    // Retry on the storage-error slide: the same record under the same number (nothing once
    // stored). False where no number or no record is held: the document begins anew.
    bool retry();
    bool stored() const { return m_stored; }

private:
    NumberedSave(IssueHost* host, Document document);
    void numberTaken(const QVariantMap& number);
    void numberError();
    void save();
    void saved(const QVariantMap& params);
    void saveError();
    void stopListening();

    IssueHost* m_host;
    Document m_document;
    std::shared_ptr<DocumentNumbering> m_numbering;
    qint64 m_number = 0;
    bool m_stored = false;
};
