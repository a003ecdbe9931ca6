#pragma once

#include "core/EventDispatcher.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class SQLite;

// The running numbers of the invoices, delivery orders and open orders kept on the device.
// A number taken is never one already stored: it is the larger of the sequence's next number
// and one above the highest number stored under the same prefixes (and the same year where the
// numbers restart with the year), so a document saved but not yet counted (a kill between the
// save and the raise, a clock set back into a numbered year) is never numbered twice.
//
// Create with create(); work in flight keeps the object alive. Answers, always after the call:
//   _take  "numberTaken" {sequence, doc_number, doc_prefix, pos_prefix,
//                         business_premise_prefix, doc_format, text}   or "numberError" {sequence}
//   _peek  "numberPeeked" {same fields}                                 or "numberError" {sequence}
// _take writes the sequence's year (and "1" on a restart) at once; _peek writes nothing.
class DocumentNumbering : public std::enable_shared_from_this<DocumentNumbering>
{
public:
    enum class Sequence { Invoices, DeliveryOrders, Orders };

    // The pure rule of taking: the stored next number and year, the issue year, the restart
    // switch and the highest number stored under the document's prefixes (0 for none).
    struct Taken
    {
        qint64 number = 1;
        bool restart = false;     // "1" must be stored as the next number
        bool yearChanged = false; // the issue year must be stored
    };
    static Taken rule(qint64 storedNext, const QString& storedYear, int issueYear, bool fyReset,
                      qint64 highestStored);

    // The statement that reads the highest number stored under the device's prefixes (and
    // `year` where the numbers restart with the year), as one row {n}, and its values.
    struct Lookup
    {
        QString statement;
        QVariantMap values;
    };
    static Lookup highestStored(Sequence sequence, const QString& year);

    static std::shared_ptr<DocumentNumbering> create();
    ~DocumentNumbering();

    EventDispatcher& dispatcher() { return m_events; }
    void addEventListener(const QString& type, const void* key, EventDispatcher::Handler fn);
    void removeEventListener(const QString& type, const void* key);

    void _take(Sequence sequence);
    void _peek(Sequence sequence);
    // After the document holding `used` is stored: the next number becomes the larger of the
    // stored next number + 1 and used + 1.
    static void _raise(Sequence sequence, qint64 used);

    // Device prefix, number filled to `doc_num_length`, year: delivery orders, open orders and
    // invoices of any format but 2.
    static QString _formatFirst(qint64 number, const QString& posPrefix, const QString& year);
    // Premise prefix, device prefix, number without filling: invoices of format 2.
    static QString _formatSecond(qint64 number, const QString& premisePrefix,
                                 const QString& posPrefix);
    // A stored invoice's number in the form its own `doc_format` names.
    static QString _invoiceNumberText(const QVariantMap& invoice);

    static QString sequenceName(Sequence sequence);
    static QString nextKey(Sequence sequence);
    static QString yearKey(Sequence sequence);

private:
    DocumentNumbering();
    void startNext();
    void answer(const QVariantList& rows, bool ok);

    struct Request
    {
        Sequence sequence;
        bool write;
        int issueYear;
        QString year;
    };
    EventDispatcher m_events;
    std::shared_ptr<SQLite> m_db;
    QList<Request> m_queue;
    bool m_busy = false;
};
