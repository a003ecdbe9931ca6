#pragma once

#include <QByteArray>
#include <QString>

// The exchange log of one card operation: a line for every write to the terminal and every
// item read from it, "[hh:mm:ss] ECR->POS: " or "POS->ECR: " and the bytes in tagged form.
// A terminal that sends without end must not make the row (and the push that carries it to the
// back office) as large as all it sent: the first lines are kept up to kMaxBytes of UTF-8, and
// a last line then counts the items left out.
class ExchangeLog
{
public:
    static constexpr qsizetype kMaxBytes = 64 * 1024;

    void clear();
    void append(bool outgoing, const QByteArray& bytes);
    // The log as stored: the kept lines and, when some were left out, the line that says so.
    QString text() const;

private:
    QString m_lines;
    qsizetype m_bytes = 0;
    qsizetype m_leftOut = 0;
};
