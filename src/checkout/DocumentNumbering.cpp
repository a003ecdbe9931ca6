/*
 * Hands out document numbers by combining the next number in the settings with the highest one
 * found in the database. Requests wait in a queue and are answered one at a time: startNext sends
 * the query, answer applies the rule to its result, dispatches the event and starts the next
 * request. Taking a number does not count it as used; the caller does that with _raise once the
 * document is stored. The formatting functions turn a number and its prefixes into the printed
 * text.
 */
#include "checkout/DocumentNumbering.h"

#include "core/FormatHelper.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "core/WhileAlive.h"

#include <QLoggingCategory>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcNumbering, "zelvik.numbering")

QString table(DocumentNumbering::Sequence sequence)
{
    switch (sequence) {
    case DocumentNumbering::Sequence::Invoices:
        return QStringLiteral("invoices");
    case DocumentNumbering::Sequence::DeliveryOrders:
        return QStringLiteral("delivery_orders");
    case DocumentNumbering::Sequence::Orders:
        break;
    }
    // Orders leaves the switch by its break, so this is also the result for a value outside the
    // enumeration.
    return QStringLiteral("orders");
}

bool restartsWithYear()
{
    return Settings::isNonZero(SettingsKeys::doc_fy_reset);
}
} // namespace

DocumentNumbering::Taken DocumentNumbering::rule(qint64 storedNext, const QString& storedYear,
                                                 int issueYear, bool fyReset, qint64 highestStored)
{
    Taken out;
    qint64 next = storedNext;
    bool sameYear = false;
    // Empty or non-numeric text clears sameYear through the conversion flag, so a year never
    // stored counts as a changed year.
    const int stored = storedYear.trimmed().toInt(&sameYear);
    sameYear = sameYear && stored == issueYear;
    if (!sameYear) {
        out.yearChanged = true;
        // Without the yearly restart a new year is only reported and the numbering runs on.
        if (fyReset) {
            next = 1;
            out.restart = true;
        }
    }
    // With a next number of 5 and a highest stored of 7 this gives 8. After a restart it gives 1
    // if nothing is stored for the year, but 4 if number 3 already is. The inner max turns a
    // negative highest into 0, so the result is at least 1.
    out.number = std::max(next, std::max<qint64>(highestStored, 0) + 1);
    return out;
}

DocumentNumbering::Lookup DocumentNumbering::highestStored(Sequence sequence, const QString& year)
{
    // doc_number is an INTEGER column: the plain highest value comes straight from the index on
    // the prefixes and the number (a cast would read every entry of the prefixes).
    Lookup out;
    // The table name is joined in because a name can't be a bound value; it comes from the fixed
    // set in table(). The prefixes and the year are bound. MAX over no matching entries still
    // gives one row, holding NULL.
    out.statement = QStringLiteral("SELECT MAX(doc_number) AS n FROM ") + table(sequence) +
                    QStringLiteral(" WHERE pos_prefix = :pos");
    out.values.insert(QStringLiteral("pos"), Settings::text(SettingsKeys::doc_prefix));
    if (sequence == Sequence::Invoices) {
        out.statement += QStringLiteral(" AND business_premise_prefix = :bp");
        out.values.insert(QStringLiteral("bp"), Settings::text(SettingsKeys::bp_prefix));
    }
    // The year narrows the search only when numbers restart; otherwise the highest number of any
    // year counts, since the sequence runs across years.
    if (restartsWithYear()) {
        out.statement += QStringLiteral(" AND doc_prefix = :year");
        out.values.insert(QStringLiteral("year"), year);
    }
    return out;
}

std::shared_ptr<DocumentNumbering> DocumentNumbering::create()
{
    return std::shared_ptr<DocumentNumbering>(new DocumentNumbering());
}

DocumentNumbering::DocumentNumbering() : m_db(SQLite::create()) {}

DocumentNumbering::~DocumentNumbering()
{
    m_db->removeAllListeners(this);
}

void DocumentNumbering::addEventListener(const QString& type, const void* key,
                                         EventDispatcher::Handler fn)
{
    m_events.addEventListener(type, key, std::move(fn));
}

void DocumentNumbering::removeEventListener(const QString& type, const void* key)
{
    m_events.removeEventListener(type, key);
}

QString DocumentNumbering::sequenceName(Sequence sequence)
{
    return table(sequence);
}

QString DocumentNumbering::nextKey(Sequence sequence)
{
    switch (sequence) {
    case Sequence::Invoices:
        return SettingsKeys::doc_last_number;
    case Sequence::DeliveryOrders:
        return SettingsKeys::delivery_orders_doc_last_number;
    case Sequence::Orders:
        break;
    }
    return SettingsKeys::orders_doc_last_number;
}

QString DocumentNumbering::yearKey(Sequence sequence)
{
    switch (sequence) {
    case Sequence::Invoices:
        return SettingsKeys::doc_last_year;
    case Sequence::DeliveryOrders:
        return SettingsKeys::delivery_orders_doc_last_year;
    case Sequence::Orders:
        break;
    }
    return SettingsKeys::orders_doc_last_year;
}

void DocumentNumbering::_take(Sequence sequence)
{
    // The first four characters of the time are the year, kept both as a number for the rule and
    // as text for the query and the document. A request that waits in the queue keeps the year in
    // which it was made.
    const QString now = FormatHelper::_getNow(true);
    m_queue.append({sequence, true, now.left(4).toInt(), now.left(4)});
    startNext();
}

void DocumentNumbering::_peek(Sequence sequence)
{
    const QString now = FormatHelper::_getNow(true);
    m_queue.append({sequence, false, now.left(4).toInt(), now.left(4)});
    startNext();
}

void DocumentNumbering::startNext()
{
    // One query runs at a time because an answer carries no mark of its request: it belongs to the
    // first one in the queue.
    if (m_busy || m_queue.isEmpty()) {
        return;
    }
    m_busy = true;
    const Request& r = m_queue.first();
    const Lookup lookup = highestStored(r.sequence, r.year);
    std::weak_ptr<DocumentNumbering> weak = weak_from_this();
    // Added anew for each query, since answer removes them.
    m_db->addEventListener(QStringLiteral("sqlComplete"), this,
                           whileAlive(weak, [](DocumentNumbering& self, const CustomEvent& e) {
                               self.answer(e.params().value(QStringLiteral("data")).toList(), true);
                           }));
    m_db->addEventListener(
        QStringLiteral("sqlError"), this,
        whileAlive(weak, [](DocumentNumbering& self) { self.answer({}, false); }));
    m_db->_sqlQuery(lookup.statement, lookup.values);
}

void DocumentNumbering::answer(const QVariantList& rows, bool ok)
{
    // Keeps the object alive through the listeners below, whoever drops it meanwhile.
    const auto keep = shared_from_this();
    // Both listeners go before the next query adds its own, or one result would be answered twice.
    m_db->removeAllListeners(this);
    const Request r = m_queue.takeFirst();
    // Cleared before the event goes out, so a listener that asks for another number can start its
    // query at once. The startNext at the end then finds the queue busy and returns.
    m_busy = false;
    QVariantMap params{{QStringLiteral("sequence"), sequenceName(r.sequence)}};
    if (!ok) {
        qCWarning(lcNumbering) << "the stored numbers of" << sequenceName(r.sequence)
                               << "could not be read";
        // A failed read gives no number and writes no setting; the request is dropped and the next
        // one gets its turn.
        m_events.dispatchEvent(QStringLiteral("numberError"), params);
        startNext();
        return;
    }
    // A missing row or a NULL maximum converts to 0, which the rule takes as nothing stored.
    const qint64 highest = rows.value(0).toMap().value(QStringLiteral("n")).toLongLong();
    const Taken t =
        rule(Settings::integer(nextKey(r.sequence)), Settings::text(yearKey(r.sequence)),
             r.issueYear, restartsWithYear(), highest);
    // The next number goes first, then the year. Should the work stop between the two, the old
    // year still stands and the next take restarts again; the other way round the restart would be
    // lost. The number taken is not written here.
    if (r.write) {
        if (t.restart) {
            Settings::_writeLocalSettings(nextKey(r.sequence), QStringLiteral("1"));
        }
        if (t.yearChanged) {
            Settings::_writeLocalSettings(yearKey(r.sequence), r.year);
        }
    }
    const QString pos = Settings::text(SettingsKeys::doc_prefix);
    params.insert(QStringLiteral("doc_number"), t.number);
    params.insert(QStringLiteral("doc_prefix"), r.year);
    params.insert(QStringLiteral("pos_prefix"), pos);
    QString text = _formatFirst(t.number, pos, r.year);
    if (r.sequence == Sequence::Invoices) {
        const QString bp = Settings::text(SettingsKeys::bp_prefix);
        const int format = static_cast<int>(Settings::integer(SettingsKeys::doc_format));
        params.insert(QStringLiteral("business_premise_prefix"), bp);
        params.insert(QStringLiteral("doc_format"), format);
        // Only invoices can have the second form; the other sequences keep the text built above.
        if (format == 2) {
            text = _formatSecond(t.number, bp, pos);
        }
    }
    params.insert(QStringLiteral("text"), text);
    m_events.dispatchEvent(r.write ? QStringLiteral("numberTaken") : QStringLiteral("numberPeeked"),
                           params);
    startNext();
}

void DocumentNumbering::_raise(Sequence sequence, qint64 used)
{
    // Never moves the next number back: with 5 stored and 7 used it becomes 8, with 9 stored and 4
    // used it becomes 10. Each call moves it on by at least one, so call it once for each stored
    // document.
    const qint64 next = std::max(Settings::integer(nextKey(sequence)) + 1, used + 1);
    Settings::_writeLocalSettings(nextKey(sequence), QString::number(next));
}

QString DocumentNumbering::_formatFirst(qint64 number, const QString& posPrefix,
                                        const QString& year)
{
    return FormatHelper::_formatDocNumber(number, year, posPrefix, true);
}

QString DocumentNumbering::_formatSecond(qint64 number, const QString& premisePrefix,
                                         const QString& posPrefix)
{
    // The year is left empty because this form doesn't show it.
    return FormatHelper::_formatDocNumber(number, {}, QStringList{premisePrefix, posPrefix}, false);
}

QString DocumentNumbering::_invoiceNumberText(const QVariantMap& invoice)
{
    const qint64 number = invoice.value(QStringLiteral("doc_number")).toLongLong();
    const QString pos = invoice.value(QStringLiteral("pos_prefix")).toString();
    // Goes by the format stored with the invoice and not by the current setting, so changing the
    // setting leaves the text of earlier invoices alone. An invoice without a format reads as 0
    // and gets the first form.
    if (invoice.value(QStringLiteral("doc_format")).toInt() == 2) {
        return _formatSecond(
            number, invoice.value(QStringLiteral("business_premise_prefix")).toString(), pos);
    }
    return _formatFirst(number, pos, invoice.value(QStringLiteral("doc_prefix")).toString());
}
