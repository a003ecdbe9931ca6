#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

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
