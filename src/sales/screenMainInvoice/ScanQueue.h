#pragma once

#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class SQLite;

// Barcode scans on their way to the receipt: queued and looked up one at a time on one kept
// statement object, so that later scans wait their turn and keep their order.
class ScanQueue
{
public:
    // `accepted` says whether a scan may reach the receipt now; it is asked at the scan and
    // again when its look-up answers. `add` takes the article record found.
    ScanQueue(std::function<bool()> accepted, std::function<void(const QVariantMap&)> add);
    ~ScanQueue();
    ScanQueue(const ScanQueue&) = delete;
    ScanQueue& operator=(const ScanQueue&) = delete;

    // Switches the reader on and listens to it; stop() switches it off. Scans still queued
    // are looked up either way.
    void listen();
    void stop();
    // The scans queued or being looked up.
    int pending() const { return static_cast<int>(m_scans.size()) + (m_scanBusy ? 1 : 0); }

private:
    void onScan(const QString& code);
    void nextScan();

    std::function<bool()> m_accepted;
    std::function<void(const QVariantMap&)> m_add;
    bool m_scanBusy = false;
    bool m_scanListening = false;
    QStringList m_scans;
    std::shared_ptr<SQLite> m_scanDb;
};
