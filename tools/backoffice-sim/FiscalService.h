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
    explicit FiscalService(SimStore& store) : m_store(store) {}

    // What a fault switch makes of the answer to an acceptable record.
    enum class Answer {
        Normal,
        Refuse,   // data_error: a refusal
        NoEor,    // no_eor: no error and no `eor` member
        EmptyEor, // no_eor:empty: no error and an empty `eor`
    };

    // The reply's `data`. The record must name the registered premise and device prefixes.
    QJsonObject confirm(const QString& dataText, const QString& deviceId, qint64 requestId,
                        const QString& now, const QString& premise, const QString& device,
                        Answer answer);

private:
    // Empty when the record is acceptable, else what is wrong with it.
    static QString check(const QJsonObject& d, const QString& premise, const QString& device);
    // The protection code and the QR value against the record's own fields.
    static QString checkCode(const QJsonObject& d, const QString& qr, const QString& amount);

    SimStore& m_store;
};
