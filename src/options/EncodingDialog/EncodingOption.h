#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// A character encoding printer command streams can be written in, as the encoding picker
// offers it: `value` is the setting `printing_encoding` and the print service's name for it.
struct EncodingOption
{
    QString title; // empty for "generic"
    QString value;

    static EncodingOption fromRecord(const QVariantMap& record);
    QVariantMap toRecord() const;
    // The fixed list the picker offers, in its order.
    static const QList<EncodingOption>& offered();

    // The title, or "None" for "generic" and an empty title.
    QString shownTitle() const;
};
