#pragma once

#include <QtGlobal>

// The peak resident memory of this process so far (VmHWM of /proc/self/status), in KiB; -1
// when it cannot be read. A peak is the process's own: a test that states one runs its work in
// a child of its own (a death-test child in the "threadsafe" style, a fresh process), so that
// no earlier test has set it already.
qint64 peakRssKiB();
