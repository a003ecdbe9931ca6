#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// Finds the values of a JSON text without building them, so that a large payload can be read
// one element at a time: spans of bytes [begin, end) of one value, of an object's members or of
// an array's elements. Only the structure is checked (brackets, strings); a span is parsed when
// it is needed.
class JsonScan
{
public:
    struct Span
    {
        qsizetype begin = 0;
        qsizetype end = 0;
    };

    // The value that starts at `pos` (blanks skipped); none when the text is cut or broken.
    static std::optional<Span> value(const QByteArray& text, qsizetype pos = 0);
    // The members of the object in `span`; none when it is no object.
    static std::optional<QList<std::pair<QString, Span>>> members(const QByteArray& text,
                                                                  Span span);
    // The elements of the array in `span`; none when it is no array.
    static std::optional<QList<Span>> elements(const QByteArray& text, Span span);
    // The value in `span`, parsed; undefined when it does not parse.
    static QJsonValue parse(const QByteArray& text, Span span);
    // The first byte of the span after blanks, or 0.
    static char firstByte(const QByteArray& text, Span span);
};
