/*
 * Turns a form body into a map of decoded names and values.
 */
#include "FormDecoder.h"

namespace {

QString decodePart(QByteArray part)
{
    // The blanks come first, so that an escaped plus ("%2B") survives as a plus.
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

} // namespace

QMap<QString, QString> FormDecoder::decode(const QByteArray& body)
{
    QMap<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        if (pair.isEmpty()) {
            continue;
        }
        const int eq = pair.indexOf('=');
        const QString name = decodePart(eq < 0 ? pair : pair.left(eq));
        if (name.isEmpty()) {
            continue;
        }
        // Splitting before decoding keeps "%26" and "%3D" inside a value.
        fields.insert(name, eq < 0 ? QString() : decodePart(pair.mid(eq + 1)));
    }
    return fields;
}
