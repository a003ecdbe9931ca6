/*
 * Reads memory figures from the status text in /proc and runs measured work in a death-test child.
 * The quarantine guard works through ASAN_OPTIONS in this process's environment, so it has to be
 * in place before the child starts.
 */
#include "support/PeakMemory.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

qint64 procStatusKiB(const QString& pid, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    // A /proc file has no size, so it is read whole rather than up to an end it reports.
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The colon keeps a longer field name with the same beginning from matching. From "VmHWM:
        // 5120 kB" the trimmed rest is "5120 kB", and its first word gives 5120.
        if (line.startsWith(field + ':')) {
            bool ok = false;
            const qint64 kib =
                line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kib : -1;
        }
    }
    return -1;
}

qint64 peakRssKiB()
{
    return procStatusKiB(QStringLiteral("self"), "VmHWM");
}

ChildrenWithoutQuarantine::ChildrenWithoutQuarantine()
{
#if defined(__SANITIZE_ADDRESS__)
    m_saved = qgetenv("ASAN_OPTIONS");
    m_set = true;
    QByteArray options = m_saved;
    // Existing options are kept: "a=1" becomes "a=1:" followed by the two quarantine settings.
    options += options.isEmpty() ? "" : ":";
    qputenv("ASAN_OPTIONS", options + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
#endif
}

ChildrenWithoutQuarantine::~ChildrenWithoutQuarantine()
{
    if (m_set) {
        qputenv("ASAN_OPTIONS", m_saved);
    }
}

void expectInOwnProcess(const std::function<int()>& work, const std::function<void()>& tidy,
                        const char* okLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Must live until EXPECT_EXIT has finished, since the child inherits the environment when it
    // is started.
    const ChildrenWithoutQuarantine quarantineOff;
    EXPECT_EXIT(
        {
            const int code = work();
            std::fflush(stderr);
            tidy();
            ::_exit(code);
        },
        ::testing::ExitedWithCode(0), okLine);
}
