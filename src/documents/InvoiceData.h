#pragma once

#include <QVariantList>
#include <QVariantMap>

#include <optional>

// One invoice as the screens build it and the invoice handler stores and loads it.
struct InvoiceData
{
    QVariantMap head;                       // a row of `invoices`; `id` "new" until saved
    QVariantList content;                   // `invoices_content` rows, in line order
    QVariantList payments;                  // `invoices_payments` rows, in payment order
    std::optional<QVariantList> references; // `invoices_void_references` rows; a loaded
                                            // invoice always has the member
    QVariantList transactions;              // card / mobile payment details, for printing only
    // The open order this new invoice settles (0: none). It is closed in the transaction that
    // stores the invoice, so no crash can leave it open to be issued a second time.
    qint64 settlesOrder = 0;

    // The lines' `total_price` values added in line order from 0, not rounded.
    double total() const;
};
