#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantList>

// The request of "set_data": record sets by name, each a list of rows as the database returns
// them (numbers as numbers, texts as texts) with the members their set adds.
class SetDataPayload
{
public:
    void add(const QString& recordSet, const QVariantList& rows);
    bool isEmpty() const { return m_sets.isEmpty(); }
    // The JSON text that goes in the form field `data`.
    QString toText() const;

private:
    QJsonObject m_sets;
};
