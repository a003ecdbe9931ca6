/*
 * Prints text through the payment terminal client and turns its three events into one outcome.
 * send creates the client on first use, registers a listener for each event and then calls _print;
 * the first event to arrive removes all three listeners and reports.
 */
#include "peripherals/Printing/EcrDelivery.h"

#include "peripherals/Bankart/PaymentBankart.h"

namespace {

const QString kConnectError = QStringLiteral("bankartConnectError");
const QString kComplete = QStringLiteral("bankartComplete");
const QString kError = QStringLiteral("bankartError");
// Only its address matters: it is the key under which the listeners are added and later removed.
const char kListener = 0;

} // namespace

void EcrDelivery::send(const QString& text, const QString& encoding, const Printing::Outcome& done)
{
    if (!s_client)
        s_client = PaymentBankart::create();
    PaymentBankart* client = s_client.get();
    // The first of the three answers the job; the rest (a failed link sends two) is not heard.
    auto answer = [client, done](const QString& type, const QVariantMap& params) {
        // The listeners go before done runs, so a new job begun inside done keeps the ones it
        // registers.
        client->removeEventListener(kConnectError, &kListener);
        client->removeEventListener(kComplete, &kListener);
        client->removeEventListener(kError, &kListener);
        done(type, params);
    };
    // Listening starts before _print, so an event raised during that call is heard too.
    client->addEventListener(kComplete, &kListener,
                             [answer](const CustomEvent&) { answer("printComplete", {}); });
    client->addEventListener(kError, &kListener, [answer](const CustomEvent&) {
        answer("printError", {{"type", "pos_terminal"}, {"error", 1}, {"msg", "Print error"}});
    });
    client->addEventListener(kConnectError, &kListener, [answer](const CustomEvent&) {
        answer("printError", {{"type", "pos_terminal"}, {"error", 2}, {"msg", "Connection error"}});
    });
    client->_print(text, encoding);
}
