#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Decodes an application/x-www-form-urlencoded body as a web service does: pairs split at "&"
// and the first "=", "+" read as a blank, then percent escapes, then UTF-8. A name given twice
// keeps its last value.
class FormDecoder
{
public:
    static QMap<QString, QString> decode(const QByteArray& body);
};
