/*
 * Drives a save through events: the numbering reports a number, the record is built under it, the
 * handler saves and reports back, and only a success raises the number. `m_number` outlives a
 * failed save, which lets a retry skip the numbering. Instances must be owned by a shared_ptr,
 * because the listeners are bound through weak_from_this().
 */
#include "checkout/NumberedSave.h"

#include "checkout/IssueHost.h"
#include "core/EventSource.h"
#include "core/WhileAlive.h"

std::shared_ptr<NumberedSave> NumberedSave::create(IssueHost* host, Document document)
{
    return std::shared_ptr<NumberedSave>(new NumberedSave(host, std::move(document)));
}

NumberedSave::NumberedSave(IssueHost* host, Document document)
    : m_host(host), m_document(std::move(document))
{
}

NumberedSave::~NumberedSave()
{
    stopListening();
}

void NumberedSave::stopListening()
{
    m_document.handler->removeAllListeners(this);
}

void NumberedSave::take()
{
    m_numbering = DocumentNumbering::create();
    const std::weak_ptr<NumberedSave> weak = weak_from_this();
    m_numbering->addEventListener(QStringLiteral("numberTaken"), this,
                                  whileAlive(weak, &NumberedSave::numberTaken));
    m_numbering->addEventListener(QStringLiteral("numberError"), this,
                                  whileAlive(weak, &NumberedSave::numberError));
    m_numbering->_take(m_document.sequence);
}

void NumberedSave::numberTaken(const QVariantMap& number)
{
    m_number = number.value(QStringLiteral("doc_number")).toLongLong();
    m_document.record(number);
    save();
}

void NumberedSave::numberError()
{
    m_number = 0;
    m_host->issueShow(QStringLiteral("db_error"));
}

void NumberedSave::save()
{
    const std::weak_ptr<NumberedSave> weak = weak_from_this();
    // Registered for each attempt and before the save starts, so an outcome told during the call
    // is not missed.
    m_document.handler->addEventListener(m_document.savedEvent, this,
                                         whileAlive(weak, &NumberedSave::saved));
    m_document.handler->addEventListener(m_document.saveErrorEvent, this,
                                         whileAlive(weak, &NumberedSave::saveError));
    m_document.save();
}

bool NumberedSave::retry()
{
    if (m_stored) {
        return true;
    }
    m_host->issueProgress(QStringLiteral("print_dialog_button_saving"));
    // Without a number or a record no save is started, and the caller has to begin anew.
    if (m_number == 0 || (m_document.holdsRecord && !m_document.holdsRecord())) {
        return false;
    }
    save();
    return true;
}

void NumberedSave::saved(const QVariantMap& params)
{
    // Both listeners go first, so a retry does not add a second pair and one outcome is handled
    // once.
    stopListening();
    m_stored = true;
    if (m_document.saved) {
        m_document.saved(params);
    }
    // Raised only after `m_stored` is set and the document's own callback has run.
    DocumentNumbering::_raise(m_document.sequence, m_number);
    m_document.raised();
}

void NumberedSave::saveError()
{
    stopListening();
    m_host->issueShow(QStringLiteral("db_error"));
}
