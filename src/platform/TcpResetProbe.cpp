/*
 * Duplicates a socket's descriptor, reads the kernel's TCP state through the duplicate and closes
 * it on release, re-attach or destruction.
 */
#include "platform/TcpResetProbe.h"

#include <unistd.h>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

TcpResetProbe::~TcpResetProbe()
{
    release();
}

void TcpResetProbe::attach(qintptr descriptor)
{
    release();
    if (descriptor >= 0) {
        // A failed dup() gives -1, the same as not attached, so peerReset() then answers false.
        m_fd = ::dup(static_cast<int>(descriptor));
    }
}

bool TcpResetProbe::peerReset() const
{
#ifdef Q_OS_LINUX
    if (m_fd < 0) {
        return false;
    }
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
        return false;
    }
    // A FIN leaves the connection waiting for our close; a reset ends it at once.
    return info.tcpi_state == TCP_CLOSE;
#else
    return false;
#endif
}

void TcpResetProbe::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // Makes a second release() harmless, such as the destructor's after an explicit one.
        m_fd = -1;
    }
}
