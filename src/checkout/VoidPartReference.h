#pragma once

#include <QString>
#include <QVariantMap>

// An earlier document that a return refers to: a search result or a typed reference.
struct VoidPartReference
{
    qint64 id = 0;
    QString type = QStringLiteral("invoice"); // or "delivery_order"
    int doc_format = 1;
    qint64 doc_number = 0;
    QString doc_prefix; // the year of issue
    QString business_premise_prefix;
    QString pos_prefix;
    QString doc_datetime; // "YYYY-MM-DD HH:MM:SS"
    double total_price = 0;

    static VoidPartReference fromRecord(const QVariantMap& record);
    QVariantMap toRecord() const;
    // The same document by number, year and both prefixes (a typed reference has no id).
    bool sameDocument(const VoidPartReference& other) const;
};
