#pragma once

#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>

// Where the back office lives and which certificate authorities vouch for it. Both are
// settings so that a deployment (or the simulator in tests and scripts/run.sh) can point the
// register elsewhere; certificate checks themselves are never relaxed.
class BackofficeAddress
{
public:
    static constexpr const char* kUrlKey = "backoffice_url";
    static constexpr const char* kCaFileKey = "backoffice_ca_file";
    // Loopback on purpose: a register that has not been configured talks to nobody.
    static constexpr const char* kDefaultUrl = "https://127.0.0.1:8443/zelvik-pos/";

    static constexpr const char* kUrlArgument = "--backoffice-url";
    static constexpr const char* kCaArgument = "--backoffice-ca";

    // "--backoffice-url URL" and "--backoffice-ca FILE" (also as "--name=value") on the command
    // line are written to the two settings, so that scripts/run.sh can point the register at
    // the simulator. Runs after Settings::_init.
    static void applyArguments(const QStringList& args);

    // The endpoint without a query, from the setting or the default; empty (so that nothing is
    // sent) when the setting names anything but an https address.
    static QUrl baseUrl();
    // The default system CAs, plus the PEM certificates of the CA-file setting when it is set.
    static QSslConfiguration sslConfiguration();
};
