#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// One payment recorded at checkout, in the order of entry; the invoice takes its payment rows
// from these.
struct PaymentEntry
{
    qint64 payment_id = 0;
    QString payment_title;
    double receive = 0;
    double return_ = 0; // the change ("return")
    double total = 0;   // receive less return
    QString doc_connect_value;
    // The terminal's or the mobile service's result, or a typed number's {reference_id}.
    std::optional<QVariantMap> doc_connect_full_data;
    // Set for a card or mobile payment that the terminal or the service approved.
    bool approved = false;

    QVariantMap toRecord() const;
};
