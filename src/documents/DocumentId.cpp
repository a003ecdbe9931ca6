/*
 * Tells unstored document ids from stored ones and turns the latter into row numbers.
 */
#include "documents/DocumentId.h"

#include <QString>

bool DocumentId::isNew(const QVariant& id)
{
    if (id.isNull() || !id.isValid()) {
        return true;
    }
    const QString text = id.toString().trimmed();
    if (text.isEmpty() || text == QLatin1String("new")) {
        return true;
    }
    bool ok = false;
    return text.toDouble(&ok) == 0 && ok;
}

qint64 DocumentId::stored(const QVariant& id)
{
    bool ok = false;
    const double v = id.toString().trimmed().toDouble(&ok);
    // Text, fractions and negative numbers give 0, while "12.0" is a whole number and gives 12.
    if (!ok || v < 1 || v != static_cast<double>(static_cast<qint64>(v))) {
        return 0;
    }
    return static_cast<qint64>(v);
}
