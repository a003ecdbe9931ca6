/*
 * Swaps in a static Qt message handler for the life of one WarningLog, found through s_current,
 * then puts the earlier handler back. Warnings are kept; other messages are dropped and do not
 * reach the earlier handler.
 */
#include "support/WarningLog.h"

#include <algorithm>

namespace {
WarningLog* s_current = nullptr;
} // namespace

WarningLog::WarningLog()
{
    s_current = this;
    m_previous = qInstallMessageHandler(&WarningLog::handle);
}

WarningLog::~WarningLog()
{
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
}

bool WarningLog::contains(const QString& part) const
{
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [&](const QString& line) { return line.contains(part); });
}

void WarningLog::handle(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (s_current && type == QtWarningMsg) {
        s_current->m_lines.append(message);
    }
}
