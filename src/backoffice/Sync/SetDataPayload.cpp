/*
 * Collects named row lists into one JSON object and renders it as compact text; adding a name
 * again replaces its earlier rows.
 */
#include "backoffice/Sync/SetDataPayload.h"

#include <QJsonArray>
#include <QJsonDocument>

void SetDataPayload::add(const QString& recordSet, const QVariantList& rows)
{
    m_sets.insert(recordSet, QJsonArray::fromVariantList(rows));
}

QString SetDataPayload::toText() const
{
    return QString::fromUtf8(QJsonDocument(m_sets).toJson(QJsonDocument::Compact));
}
