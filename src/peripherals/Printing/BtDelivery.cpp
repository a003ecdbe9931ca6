/*
 * Sends print jobs to a Bluetooth printer, opening the link when a job finds none and reusing it
 * while s_ready holds. With the link up, send goes straight to write; otherwise it goes through
 * connectLink, whose callback starts the write. Signals of the shared BluetoothSerial object are
 * heard through context objects, and resetting one ends its connections. The link's state is kept
 * in two statics: s_device is set when connecting starts, s_ready once the settling delay has
 * passed.
 */
#include "peripherals/Printing/BtDelivery.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/BluetoothSerial.h"
#include "platform/Clock.h"

#include <memory>

namespace {

// Context objects: destroying one drops every watch made with it.
std::unique_ptr<QObject>& connectWatch()
{
    static std::unique_ptr<QObject> o;
    return o;
}
std::unique_ptr<QObject>& writeWatch()
{
    static std::unique_ptr<QObject> o;
    return o;
}
std::unique_ptr<QObject>& disconnectWatch()
{
    static std::unique_ptr<QObject> o;
    return o;
}

bool available(BluetoothSerial& bt)
{
    return bt.isSupported() && bt.isEnabled();
}

QVariantMap btError(int error, const char* msg)
{
    return {{QStringLiteral("type"), QStringLiteral("BT")},
            {QStringLiteral("error"), error},
            {QStringLiteral("msg"), QString::fromLatin1(msg)}};
}

QVariantMap linkError(int error, const char* msg)
{
    return {{QStringLiteral("error"), error}, {QStringLiteral("msg"), QString::fromLatin1(msg)}};
}

} // namespace

void BtDelivery::send(QByteArray bytes, const Printing::Outcome& done)
{
    BluetoothSerial& bt = BluetoothSerial::instance();
    if (!available(bt)) {
        done(QStringLiteral("printError"), btError(1, "No bluetooth support"));
        return;
    }
    // The same three bytes as SET_BOLD_ON in Commands; they go out after the job's own bytes.
    bytes += QByteArray("\x1B\x45\x01", 3);
    if (s_ready) {
        write(bytes, done);
        return;
    }
    // A failed connection is told twice: connectLink dispatches "connectError" with the cause,
    // then done gets "printError" 2. A device that cannot be reached gives connectError 3 and then
    // printError 2.
    connectLink([bytes, done](bool ok) {
        if (ok)
            write(bytes, done);
        else
            done(QStringLiteral("printError"), btError(2, "Connection failed"));
    });
}

// Called as soon as the link connects, before the settling delay, so that a drop during the delay
// clears s_device and the delayed step in connectLink notices it.
void BtDelivery::watchDisconnect()
{
    BluetoothSerial& bt = BluetoothSerial::instance();
    disconnectWatch() = std::make_unique<QObject>();
    QObject::connect(&bt, &BluetoothSerial::disconnected, disconnectWatch().get(), [] {
        disconnectWatch().reset();
        s_device.reset();
        s_ready = false;
    });
}

void BtDelivery::connectLink(const std::function<void(bool ok)>& then)
{
    BluetoothSerial& bt = BluetoothSerial::instance();
    const auto fail = [then](int error, const char* msg) {
        Printing::dispatchEvent(QStringLiteral("connectError"), linkError(error, msg));
        then(false);
    };
    if (!available(bt)) {
        fail(1, "No bluetooth support");
        return;
    }
    if (s_ready) {
        Printing::dispatchEvent(QStringLiteral("connectComplete"));
        then(true);
        return;
    }
    const QString name = Settings::text(SettingsKeys::printing_BT_title);
    const QString mac = Settings::text(SettingsKeys::printing_BT_mac);
    if (mac.isEmpty()) {
        fail(2, "Mac address missing");
        return;
    }
    s_device = qMakePair(name, mac);
    connectWatch() = std::make_unique<QObject>();
    QObject* watch = connectWatch().get();
    // Serves the three failure signals and a connectDevice that returns false. Dropping the watch
    // first keeps a later signal of the same attempt from reporting again.
    const auto failed = [fail] {
        connectWatch().reset();
        fail(3, "Cannot connect to device");
    };
    QObject::connect(&bt, &BluetoothSerial::connected, watch, [then] {
        connectWatch().reset();
        watchDisconnect();
        Clock::setTimeout(Printing::btSettleDelay, [then] {
            // No device here means that the link dropped, or disconnect ran, during the delay; the
            // job then fails instead of being written to a link that is gone.
            if (!s_device) {
                Printing::dispatchEvent(QStringLiteral("connectError"),
                                        linkError(3, "Cannot connect to device"));
                then(false);
                return;
            }
            s_ready = true;
            Printing::dispatchEvent(QStringLiteral("connectComplete"));
            then(true);
        });
    });
    QObject::connect(&bt, &BluetoothSerial::connectError, watch, failed);
    QObject::connect(&bt, &BluetoothSerial::connectFailed, watch, failed);
    QObject::connect(&bt, &BluetoothSerial::closeError, watch, failed);
    if (!bt.connectDevice({name, mac}, Printing::_btUUID))
        failed();
}

void BtDelivery::write(const QByteArray& bytes, const Printing::Outcome& done)
{
    BluetoothSerial& bt = BluetoothSerial::instance();
    // Replacing the watch ends the connections of the write before it, so a signal reaches the
    // handlers of the latest job.
    writeWatch() = std::make_unique<QObject>();
    QObject* watch = writeWatch().get();
    QObject::connect(&bt, &BluetoothSerial::writeSuccess, watch, [done] {
        writeWatch().reset();
        done(QStringLiteral("printComplete"), {});
    });
    QObject::connect(&bt, &BluetoothSerial::writeError, watch, [done] {
        writeWatch().reset();
        done(QStringLiteral("printError"), btError(3, "Sending data failed"));
    });
    // A refused write reports the same error as the writeError signal. The watch goes first, so a
    // late signal cannot call done a second time.
    if (!bt.write(Printing::_btUUID, bytes)) {
        writeWatch().reset();
        done(QStringLiteral("printError"), btError(3, "Sending data failed"));
    }
}

void BtDelivery::disconnect()
{
    BluetoothSerial& bt = BluetoothSerial::instance();
    if (!available(bt)) {
        Printing::dispatchEvent(QStringLiteral("connectError"),
                                linkError(1, "No bluetooth support"));
        return;
    }
    if (s_ready && s_device) {
        // Dropped before the disconnect, so that the handler for a lost link does not run for a
        // wanted one; the state is cleared below instead.
        disconnectWatch().reset();
        bt.disconnectDevice({s_device->first, s_device->second}, Printing::_btUUID);
    }
    s_device.reset();
    s_ready = false;
    // Dispatched without waiting for the device to answer, and also when no link was open.
    Printing::dispatchEvent(QStringLiteral("disconnectComplete"));
}
