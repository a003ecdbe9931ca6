#pragma once

#include <QtGlobal>

// Qt reports a peer's orderly close (FIN) and a reset (RST, a peer that lost power) alike, as
// "remote host closed". This keeps a second descriptor of a connected socket so that, once
// the peer has ended the link, the kernel's connection state tells the two apart.
class TcpResetProbe
{
public:
    TcpResetProbe() = default;
    ~TcpResetProbe();
    TcpResetProbe(const TcpResetProbe&) = delete;
    TcpResetProbe& operator=(const TcpResetProbe&) = delete;

    // Call once the socket is connected.
    void attach(qintptr descriptor);
    // After the peer ended the link: true when it reset it.
    bool peerReset() const;
    // Drops the second descriptor; the link is only really closed once this has run.
    void release();

private:
    int m_fd = -1;
};
