#pragma once

#include "HttpReply.h"

class QHttpServerRequest;
struct SimContext;

// Paths under "/admin/" for tests, served on loopback only: read what was stored, switch faults,
// steer mobile payments, expire sessions and change settings while the service runs.
//   GET  /admin/pushes[?set=S]  /admin/records[?set=S]  /admin/fiscal  /admin/moneta
//        /admin/requests[?action=A]  /admin/faults  /admin/status
//   POST /admin/fault?action=A&fault=K[&param=P][&times=N]   (fault=none clears)
//        /admin/faults/clear   /admin/expire[?sess=ID]
//        /admin/moneta?[polls=N][&outcome=O][&validity=S]
//        /admin/settings?KEY=VALUE...   /admin/settings/clear
class AdminHandler
{
public:
    explicit AdminHandler(SimContext& ctx) : m_ctx(ctx) {}

    HttpReply handle(const QHttpServerRequest& request);

private:
    SimContext& m_ctx;
};
