#pragma once

#include <QtGlobal>

// A loopback port that was free a moment ago and on which nobody listens now: a connection to
// it is refused. 0 when no port could be had.
quint16 closedLoopbackPort();
