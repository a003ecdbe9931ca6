#pragma once

#include <QJsonObject>
#include <QString>

class SimStore;

// "invoice_furs_confirm": stands in for the tax authority behind the back office. It checks the
// fiscal record the way the authority's schema would, answers a unique invoice identifier (EOR,
// a UUID) and keeps every request. An invoice confirmed before (same premise, device, number and
// year) gets its first EOR again.
class FiscalService
{
public:
    FiscalService(SimStore& store, QString premise, QString device)
        : m_store(store), m_premise(std::move(premise)), m_device(std::move(device))
    {
    }

    // The reply's `data`. `refuse` forces a refusal (fault data_error).
    QJsonObject confirm(const QString& dataText, const QString& deviceId, qint64 requestId,
                        const QString& now, bool refuse);

private:
    // Empty when the record is acceptable, else what is wrong with it.
    QString check(const QJsonObject& d) const;

    SimStore& m_store;
    QString m_premise;
    QString m_device;
};
