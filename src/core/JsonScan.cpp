/*
 * Walks JSON bytes and reports where values begin and end. value() does the scanning; members()
 * and elements() call it again and again, each time going on from the end of the last span, and
 * parse() builds a QJsonValue from one span. Spans are plain offsets, so they are meaningful only
 * with the same unchanged text. Scanning by byte works for UTF-8, because the bytes of a
 * multi-byte character never equal a quote, bracket or other ASCII character.
 */
#include "core/JsonScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

qsizetype skipBlanks(const QByteArray& text, qsizetype pos, qsizetype end)
{
    while (pos < end && isBlank(text.at(pos))) {
        ++pos;
    }
    return pos;
}

// The end of the string whose opening quote is at `pos`: the position after its closing quote.
qsizetype stringEnd(const QByteArray& text, qsizetype pos)
{
    for (qsizetype i = pos + 1; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\\') {
            ++i;
        } else if (c == '"') {
            return i + 1;
        }
    }
    // The text ended before a closing quote.
    return -1;
}

} // namespace

std::optional<JsonScan::Span> JsonScan::value(const QByteArray& text, qsizetype pos)
{
    const qsizetype size = text.size();
    pos = skipBlanks(text, pos, size);
    if (pos >= size) {
        return std::nullopt;
    }
    const char first = text.at(pos);
    if (first == '"') {
        const qsizetype end = stringEnd(text, pos);
        return end < 0 ? std::nullopt : std::optional<Span>(Span{pos, end});
    }
    if (first == '{' || first == '[') {
        // Both kinds of bracket share one counter, so their kinds are not compared here; a
        // mismatch shows when the span is parsed.
        int depth = 0;
        for (qsizetype i = pos; i < size; ++i) {
            const char c = text.at(i);
            if (c == '"') {
                i = stringEnd(text, i);
                if (i < 0) {
                    return std::nullopt;
                }
                // stringEnd gives the position after the quote and the loop adds one more, hence
                // the step back. Jumping over strings keeps their brackets out of the count: in
                // {"a}":1} the scan goes from the quote at 1 to the colon at 5, and the span is 0
                // to 8.
                --i;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return Span{pos, i + 1};
            }
        }
        return std::nullopt;
    }
    // A number, true, false or null runs up to the next delimiter and is not checked. Starting on
    // a delimiter gives an empty span, which parse() turns into undefined.
    qsizetype end = pos;
    while (end < size) {
        const char c = text.at(end);
        if (c == ',' || c == '}' || c == ']' || isBlank(c)) {
            break;
        }
        ++end;
    }
    return Span{pos, end};
}

// Keeps the members in text order, with repeated keys as separate entries. An empty object gives
// an empty list; an error anywhere gives none, and the members found before it are dropped.
std::optional<QList<std::pair<QString, JsonScan::Span>>> JsonScan::members(const QByteArray& text,
                                                                           Span span)
{
    qsizetype pos = skipBlanks(text, span.begin, span.end);
    if (pos >= span.end || text.at(pos) != '{') {
        return std::nullopt;
    }
    QList<std::pair<QString, Span>> out;
    pos = skipBlanks(text, pos + 1, span.end);
    if (pos < span.end && text.at(pos) == '}') {
        return out;
    }
    while (pos < span.end) {
        if (text.at(pos) != '"') {
            return std::nullopt;
        }
        const qsizetype keyEnd = stringEnd(text, pos);
        if (keyEnd < 0 || keyEnd > span.end) {
            return std::nullopt;
        }
        const QString key = parse(text, Span{pos, keyEnd}).toString();
        pos = skipBlanks(text, keyEnd, span.end);
        if (pos >= span.end || text.at(pos) != ':') {
            return std::nullopt;
        }
        const std::optional<Span> v = value(text, pos + 1);
        // value() looks at the whole text, not at the span, so a value running past the end of the
        // span has to be refused here.
        if (!v || v->end > span.end) {
            return std::nullopt;
        }
        out.append({key, *v});
        pos = skipBlanks(text, v->end, span.end);
        if (pos < span.end && text.at(pos) == ',') {
            // The loop expects to stand on the next key's quote, so blanks are skipped here; a
            // comma followed by "}" fails that check.
            pos = skipBlanks(text, pos + 1, span.end);
            continue;
        }
        if (pos < span.end && text.at(pos) == '}') {
            return out;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QList<JsonScan::Span>> JsonScan::elements(const QByteArray& text, Span span)
{
    qsizetype pos = skipBlanks(text, span.begin, span.end);
    if (pos >= span.end || text.at(pos) != '[') {
        return std::nullopt;
    }
    QList<Span> out;
    pos = skipBlanks(text, pos + 1, span.end);
    if (pos < span.end && text.at(pos) == ']') {
        return out;
    }
    while (pos < span.end) {
        const std::optional<Span> v = value(text, pos);
        if (!v || v->end > span.end) {
            return std::nullopt;
        }
        out.append(*v);
        pos = skipBlanks(text, v->end, span.end);
        if (pos < span.end && text.at(pos) == ',') {
            // Blanks after the comma are left to value(), which skips them itself.
            ++pos;
            continue;
        }
        if (pos < span.end && text.at(pos) == ']') {
            return out;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

QJsonValue JsonScan::parse(const QByteArray& text, Span span)
{
    const QByteArray slice = text.mid(span.begin, span.end - span.begin);
    const char first = firstByte(text, span);
    QJsonParseError error{};
    if (first == '{' || first == '[') {
        const QJsonDocument doc = QJsonDocument::fromJson(slice, &error);
        if (error.error != QJsonParseError::NoError) {
            return QJsonValue(QJsonValue::Undefined);
        }
        return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    }
    // QJsonDocument is given an array or object at the top, so a plain value is wrapped: 12
    // becomes [12]. The size check refuses an empty span and one that holds several values, such
    // as 1,2.
    const QJsonDocument doc = QJsonDocument::fromJson('[' + slice + ']', &error);
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1) {
        return QJsonValue(QJsonValue::Undefined);
    }
    return doc.array().at(0);
}

char JsonScan::firstByte(const QByteArray& text, Span span)
{
    const qsizetype pos = skipBlanks(text, span.begin, span.end);
    return pos < span.end ? text.at(pos) : '\0';
}
