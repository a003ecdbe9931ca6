#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A desktop keychain of this test program's own: a private session bus (dbus-daemon) with an
// unlocked gnome-keyring on it, both with their runtime and keyring folders under one temporary
// folder. While the object lives, DBUS_SESSION_BUS_ADDRESS of this process names that bus, so
// the operating system's keychain code talks to it; the user's own session is never reached
// (the bus starts no services of its own). Both processes are stopped by their ids and the
// folder is removed with the object.
//
// One per process, for the whole run: the D-Bus client library keeps the process's first
// session-bus connection for good, so a second bus could never be reached (start() refuses it).
// That connection is closed from this side before the bus stops, since a bus that vanishes
// under it ends the process.
class SessionKeyring
{
public:
    SessionKeyring();
    ~SessionKeyring();
    SessionKeyring(const SessionKeyring&) = delete;
    SessionKeyring& operator=(const SessionKeyring&) = delete;

    // False (with errorText) when the bus or the keyring did not come up.
    bool start();
    QString errorText() const { return m_error; }
    QString busAddress() const { return m_busAddress; }
    // Where the keyring keeps its files (never inside a register's data directory).
    QString keyringDir() const;

    // The secret service goes away while the bus stays.
    bool stopKeyring();
    // A new keyring daemon on the same bus and the same keyring files.
    bool startKeyring();
    // The service keeps its name on the bus but answers nothing.
    void freezeKeyring();
    // Running and not frozen.
    bool keyringAnswers() const;

private:
    QProcessEnvironment childEnvironment() const;
    bool nameOwned(bool& owned);
    bool waitForName(bool owned);
    void stopProcess(std::unique_ptr<QProcess>& process);
    bool holdBusConnection();
    void releaseBusConnection();
    static void forgetService();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_bus;
    std::unique_ptr<QProcess> m_keyring;
    QString m_busAddress;
    QString m_error;
    bool m_hadAddress = false;
    QByteArray m_oldAddress;
    bool m_frozen = false;
    // This process's session-bus connection (a GDBusConnection), held while the bus runs.
    void* m_connection = nullptr;
};
