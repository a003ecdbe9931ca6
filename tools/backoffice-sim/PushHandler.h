#pragma once

#include <QJsonObject>
#include <QString>

class SimStore;
class PartnerRegister;

// "set_data": keeps every pushed row as it arrived (table `pushes`), keeps one record per row
// identity (table `records`: a row sent again is recognised, counted and answered with the same
// back-office id), and builds the acknowledgement lists of the reply.
class PushHandler
{
public:
    PushHandler(SimStore& store, PartnerRegister& partners) : m_store(store), m_partners(partners)
    {
    }

    // `payload` is the request's `data` object. `withhold` names one record set whose list is
    // left out of the reply; "*" leaves out all of them (the rows are stored all the same).
    QJsonObject handle(const QJsonObject& payload, const QString& device, qint64 requestId,
                       const QString& now, const QString& withhold);

    // The next document number the back office knows for this device: one above the highest
    // number of the year among the pushed rows of the record set, or 1.
    int nextNumber(const QString& recordSet, const QString& device, int year);

    static bool isKnownSet(const QString& name);

private:
    struct Outcome
    {
        qint64 remoteId = 0;
        QString syncKey;
        QString reason; // why it is not acknowledged; empty when it is
    };
    Outcome storeRow(const QString& set, const QJsonObject& row, const QString& device,
                     const QString& now);

    SimStore& m_store;
    PartnerRegister& m_partners;
};
