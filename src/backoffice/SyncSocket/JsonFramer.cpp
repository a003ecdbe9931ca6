/*
 * Collects a connection's bytes and cuts them into parsed objects. Each pass of feed() strips what
 * lies before an object, scans for its closing brace, then parses and removes it. Scan position,
 * depth and string state outlive the call, so the next read goes on where the last one stopped.
 */
#include "backoffice/SyncSocket/JsonFramer.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

void JsonFramer::resetScan()
{
    m_scanned = 0;
    m_depth = 0;
    m_inString = false;
    m_escape = false;
}

// The count of started objects is kept, so a later object never gets a number already used.
void JsonFramer::clear()
{
    m_buffer.clear();
    m_inJunk = false;
    resetScan();
}

QList<JsonFramer::Piece> JsonFramer::feed(const QByteArray& bytes)
{
    QList<Piece> out;
    m_buffer += bytes;
    while (true) {
        // An unfinished object leaves this above 0, so it is neither stripped nor counted again
        // when more bytes arrive.
        if (m_scanned == 0) {
            // Between objects: blanks and a byte-order mark lead up to the next "{".
            qsizetype start = 0;
            while (start < m_buffer.size() && isBlank(m_buffer.at(start))) {
                ++start;
            }
            if (m_buffer.mid(start, 3) == QByteArray("\xEF\xBB\xBF")) {
                start += 3;
            } else if (start < m_buffer.size() &&
                       QByteArray("\xEF\xBB\xBF").startsWith(m_buffer.mid(start))) {
                m_buffer.remove(0, start);
                break; // a mark cut in two: wait for the rest
            }
            m_buffer.remove(0, start);
            if (m_buffer.isEmpty()) {
                break;
            }
            if (m_buffer.at(0) != '{') {
                // Bytes that start no object are one error up to the next "{", however the
                // sender's writes cut them, so an object after them is still read.
                const qsizetype next = m_buffer.indexOf('{');
                // "xx" in one read and "yy{" in the next give a single error, since the flag
                // carries over.
                if (!m_inJunk) {
                    out << Piece{};
                }
                m_inJunk = next < 0;
                m_buffer.remove(0, next < 0 ? m_buffer.size() : next);
                if (next < 0) {
                    break;
                }
            }
            m_inJunk = false;
            ++m_objectsStarted;
        }
        qsizetype end = -1;
        // For {"a":{}} the depth runs 1, 2, 1, 0 and the last brace ends the object. Comparing
        // single bytes suits UTF-8, whose multi-byte characters contain no ASCII bytes.
        for (qsizetype i = m_scanned; i < m_buffer.size(); ++i) {
            const char c = m_buffer.at(i);
            if (m_inString) {
                if (m_escape) {
                    m_escape = false;
                } else if (c == '\\') {
                    m_escape = true;
                } else if (c == '"') {
                    m_inString = false;
                }
            } else if (c == '"') {
                m_inString = true;
            } else if (c == '{') {
                ++m_depth;
            } else if (c == '}' && --m_depth == 0) {
                end = i;
                break;
            }
        }
        if (end < 0) {
            m_scanned = m_buffer.size();
            if (m_buffer.size() > m_maxBytes) {
                out << Piece{std::nullopt, true};
                clear();
            }
            break;
        }
        const QByteArray message = m_buffer.left(end + 1);
        m_buffer.remove(0, end + 1);
        resetScan();
        // An object that arrives whole never met the limit check above, so it is tested here too;
        // the bytes after it are dropped.
        if (message.size() > m_maxBytes) {
            out << Piece{std::nullopt, true};
            clear();
            break;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(message, &error);
        // Balanced braces do not make valid JSON: {a} gives an empty piece, and the loop goes on
        // with the next object.
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            out << Piece{doc.object().toVariantMap(), false};
        } else {
            out << Piece{};
        }
    }
    return out;
}
