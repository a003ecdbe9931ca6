#pragma once

#include "backoffice/Sync/SyncStep.h"

// Takes the business settings, merges the document sequences and replaces payment types and opening
// hours.
class SyncSettings : public SyncStep
{
public:
    void _exec() override;

private:
    void readFloors(const QVariantMap& data);
    void writeSettings(const QVariantMap& data, qint64 invoiceMax, qint64 deliveryMax);
};
