/*
 * Takes barcodes from the reader, looks each up in the articles table and passes the first match
 * on. A scan enters a list and starts the work only when nothing is running; after that each
 * answer, found or not, calls nextScan, which takes the oldest code or marks the queue idle.
 */
#include "sales/screenMainInvoice/ScanQueue.h"

#include "core/SQLite.h"
#include "peripherals/Barcode.h"
#include "sales/screenMainInvoice/ArtData.h"

#include <QLoggingCategory>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcSales)

namespace {

const QString kSqlComplete = QStringLiteral("sqlComplete");
const QString kSqlError = QStringLiteral("sqlError");

} // namespace

ScanQueue::ScanQueue(std::function<bool()> accepted, std::function<void(const QVariantMap&)> add)
    : m_accepted(std::move(accepted)), m_add(std::move(add))
{
}

// The reader and the shared database object can outlive the queue, and their callbacks hold its
// pointer.
ScanQueue::~ScanQueue()
{
    stop();
    if (m_scanDb) {
        m_scanDb->removeAllListeners(this);
    }
}

void ScanQueue::listen()
{
    Barcode::_activate();
    // A repeated call must not add a second listener, or each scan would be queued twice.
    if (!m_scanListening) {
        m_scanListening = true;
        Barcode::addEventListener(Barcode::BARCODE_SCAN, this, [this](const CustomEvent& e) {
            onScan(e.params().value(QStringLiteral("code")).toString());
        });
    }
}

void ScanQueue::stop()
{
    if (m_scanListening) {
        Barcode::_deactivate();
        Barcode::removeEventListener(Barcode::BARCODE_SCAN, this);
        m_scanListening = false;
    }
}

void ScanQueue::onScan(const QString& code)
{
    if (code.isEmpty() || !m_accepted()) {
        return;
    }
    m_scans << code;
    if (!m_scanBusy) {
        nextScan();
    }
}

void ScanQueue::nextScan()
{
    if (m_scans.isEmpty()) {
        m_scanBusy = false;
        return;
    }
    m_scanBusy = true;
    const QString code = m_scans.takeFirst();
    if (!m_scanDb) {
        m_scanDb = SQLite::create();
    }
    // One object serves all look-ups, so the previous pair of listeners goes before the next is
    // added.
    m_scanDb->removeAllListeners(this);
    m_scanDb->addEventListener(kSqlComplete, this, [this](const CustomEvent& e) {
        m_scanDb->removeAllListeners(this);
        const QVariantList rows = e.params().value(QStringLiteral("data")).toList();
        // The receipt may have been frozen while the lookup ran.
        if (!rows.isEmpty() && m_accepted()) {
            m_add(ArtData::fromArticle(rows.first().toMap(), ArtData::Source::Scan));
        }
        nextScan();
    });
    m_scanDb->addEventListener(kSqlError, this, [this](const CustomEvent&) {
        m_scanDb->removeAllListeners(this);
        qCWarning(lcSales) << "barcode lookup failed";
        // A failed look-up drops only its own code; without this call m_scanBusy would stay set
        // and later scans would wait for ever.
        nextScan();
    });
    m_scanDb->_sqlQuery(QStringLiteral("SELECT * FROM articles WHERE bar_code = :code"),
                        {{QStringLiteral("code"), code}});
}
