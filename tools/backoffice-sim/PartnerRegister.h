#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class SimStore;

// The back office's partner register, kept in the store: the demo partners at first start and
// every partner a device sends. Each has the back office's id and its sync key; every change
// sets its change time, by which "get_partners" answers what changed since the device's last pull.
class PartnerRegister
{
public:
    explicit PartnerRegister(SimStore& store) : m_store(store) {}

    void seedIfEmpty(const QJsonArray& partners, const QString& at);
    QJsonArray changedSince(const QString& lastSync) const;

    struct Stored
    {
        qint64 id = 0;
        QString syncKey;
    };
    // A partner sent by a device: updates the partner its sync key names, or (without a key) the
    // partner this device already sent under the same local id, else adds one with a new key
    // (and a code when it has none). Negative id when it could not be stored.
    Stored storeFromDevice(const QJsonObject& row, const QString& at, const QString& device = {});

private:
    static QJsonObject dataColumns(const QJsonObject& row);
    SimStore& m_store;
};
