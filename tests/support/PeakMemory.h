#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// Memory figures of a process from /proc. A peak is the process's own: a test that states one
// runs its work in a child of its own (a death-test child in the "threadsafe" style, or a
// program it starts), so that no earlier test has set it already.

// A field of /proc/PID/status in KiB (VmRSS, VmHWM); `pid` is a number or "self"; -1 when it
// cannot be read.
qint64 procStatusKiB(const QString& pid, const QByteArray& field);
// The peak resident memory of this process so far (VmHWM), in KiB.
qint64 peakRssKiB();
// Under AddressSanitizer freed blocks wait in a quarantine of up to 256 MiB before they are
// used again, so a bounded loop that allocates and frees would show as growth. While one of
// these lives, the children this process starts (they inherit its environment) run without
// the quarantine; without the sanitizer it does nothing.
class ChildrenWithoutQuarantine
{
public:
    ChildrenWithoutQuarantine();
    ~ChildrenWithoutQuarantine();
    ChildrenWithoutQuarantine(const ChildrenWithoutQuarantine&) = delete;
    ChildrenWithoutQuarantine& operator=(const ChildrenWithoutQuarantine&) = delete;

private:
    QByteArray m_saved;
    bool m_set = false;
};

// Runs `work` in a death-test child of its own ("threadsafe": the test program started again
// for this test alone, without the quarantine) and expects it to leave with 0, having written a
// line that matches `okLine` to standard error. The child leaves by _exit, which runs no
// destructor, so `tidy` (the fixture's tear-down, say) runs in it first.
void expectInOwnProcess(const std::function<int()>& work, const std::function<void()>& tidy,
                        const char* okLine);
