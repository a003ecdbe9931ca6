#include "peripherals/Bankart/ExchangeLog.h"

#include "core/FormatHelper.h"
#include "peripherals/Bankart/EcrProtocol.h"

namespace {

QString stamp()
{
    return QLatin1Char('[') + FormatHelper::_getNow(true).mid(11) + QLatin1Char(']');
}

qsizetype utf8Size(const QString& text)
{
    qsizetype n = text.size();
    for (const QChar c : text) {
        // The tagged form has one character per byte, so nothing above U+00FF occurs.
        n += c.unicode() >= 0x80 ? 1 : 0;
    }
    return n;
}

} // namespace

void ExchangeLog::clear()
{
    m_lines.clear();
    m_bytes = 0;
    m_leftOut = 0;
}

void ExchangeLog::append(bool outgoing, const QByteArray& bytes)
{
    // Once a line is left out all later ones are too, so that the kept part has no gaps. A
    // line is at least as long as its bytes: a long item is counted before it is rendered.
    if (m_leftOut > 0 || m_bytes + bytes.size() > kMaxBytes) {
        ++m_leftOut;
        return;
    }
    const QString line =
        stamp() + (outgoing ? QStringLiteral(" ECR->POS: ") : QStringLiteral(" POS->ECR: ")) +
        EcrProtocol::ECRbytes2String(bytes) + QLatin1Char('\n');
    const qsizetype size = utf8Size(line);
    if (m_bytes + size > kMaxBytes) {
        ++m_leftOut;
        return;
    }
    m_lines += line;
    m_bytes += size;
}

QString ExchangeLog::text() const
{
    if (m_leftOut == 0) {
        return m_lines;
    }
    return m_lines + stamp() +
           QStringLiteral(" %1 more items left out, the log is full\n").arg(m_leftOut);
}
