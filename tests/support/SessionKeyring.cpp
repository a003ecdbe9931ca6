/*
 * Runs a private dbus-daemon with a gnome-keyring-daemon on it and points this process's session
 * bus address at that bus. start() writes the bus configuration, reads the address the bus prints,
 * takes the process's shared connection to it and then hands over to startKeyring(). Whether the
 * keyring has come or gone is judged by who owns its name on the bus, asked through dbus-send.
 * Teardown runs the other way: keyring, connection, bus, and last the old address in the
 * environment.
 */
#include "support/SessionKeyring.h"

#include "support/EventLoop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QThread>

#include <signal.h>
#include <sys/prctl.h>

namespace {

// The limit of a single wait, not of start() as a whole. The bus, the keyring process and its name
// are waited for in turn, so a failing start can take several times as long.
constexpr int kStartTimeoutMs = 15000;
constexpr const char* kSecretsName = "org.freedesktop.secrets";
// The login keyring's password; the keyring files are encrypted with it.
constexpr const char* kKeyringPassword = "session-keyring-test";

// A session bus that only listens: no service files, so nothing is ever started on demand.
QByteArray busConfig(const QString& socketDir)
{
    // Without the allow rules the bus would refuse method calls and name ownership, and the
    // keyring could not register. With unix:dir the daemon picks the socket's name inside the
    // folder itself, so the address is known only once it has printed it.
    return QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                          "Configuration 1.0//EN\"\n"
                          " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig>\n"
                          "  <type>session</type>\n"
                          "  <listen>unix:dir=%1</listen>\n"
                          "  <auth>EXTERNAL</auth>\n"
                          "  <policy context=\"default\">\n"
                          "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                          "    <allow eavesdrop=\"true\"/>\n"
                          "    <allow own=\"*\"/>\n"
                          "  </policy>\n"
                          "</busconfig>\n")
        .arg(socketDir)
        .toUtf8();
}

// The daemons go with this process even when it ends without stopping them (a crash, a test
// runner's time limit). Killed outright: a frozen keyring would hold a polite stop forever, and
// the bus would wait for it.
void endWithParent(QProcess& process)
{
    // The modifier runs in the child between fork and exec, so it has to be set before start().
    // Only async-signal-safe work belongs in it. The kernel sends the signal when the thread that
    // forked ends, so the daemons must be started from a thread that lasts as long as they are
    // needed.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// The D-Bus client library of the secret service is loaded at run time by the keychain code, so
// the few calls needed here are looked up the same way instead of building against it.
struct GioCalls
{
    // The signatures are spelled without GLib's types: opaque pointers for its objects, int for
    // its enums and booleans. A null member means that the library or the symbol was not found.
    void* (*busGetSync)(int, void*, void*) = nullptr;
    void (*setExitOnClose)(void*, int) = nullptr;
    int (*closeSync)(void*, void*, void*) = nullptr;
    int (*isClosed)(void*) = nullptr;
    void (*unref)(void*) = nullptr;
    void (*secretDisconnect)() = nullptr;
};

const GioCalls& gio()
{
    // Looked up once, at the first call. The QLibrary objects do not unload on destruction, so the
    // pointers stay valid after the lambda returns.
    static const GioCalls calls = [] {
        GioCalls c;
        // Version 0 asks for the runtime library's versioned file name, so the development
        // package's unversioned link is not needed.
        QLibrary lib(QStringLiteral("gio-2.0"), 0);
        QLibrary secret(QStringLiteral("secret-1"), 0);
        if (lib.load()) {
            c.busGetSync =
                reinterpret_cast<void* (*)(int, void*, void*)>(lib.resolve("g_bus_get_sync"));
            c.setExitOnClose = reinterpret_cast<void (*)(void*, int)>(
                lib.resolve("g_dbus_connection_set_exit_on_close"));
            c.closeSync = reinterpret_cast<int (*)(void*, void*, void*)>(
                lib.resolve("g_dbus_connection_close_sync"));
            c.isClosed =
                reinterpret_cast<int (*)(void*)>(lib.resolve("g_dbus_connection_is_closed"));
            c.unref = reinterpret_cast<void (*)(void*)>(lib.resolve("g_object_unref"));
        }
        // This library may be absent: forgetService() then does nothing, whereas
        // holdBusConnection() refuses to go on without the GIO calls above.
        if (secret.load()) {
            c.secretDisconnect =
                reinterpret_cast<void (*)()>(secret.resolve("secret_service_disconnect"));
        }
        return c;
    }();
    return calls;
}

} // namespace

SessionKeyring::SessionKeyring()
    : m_dir(QDir::tempPath() + QStringLiteral("/zelvik-keyring-XXXXXX")),
      m_hadAddress(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")),
      m_oldAddress(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
{
}

// Also fits an object that was never started or whose start failed, because null processes and a
// null connection are skipped. The flag from the constructor tells an unset address from an empty
// one, so the variable is removed rather than left behind empty.
SessionKeyring::~SessionKeyring()
{
    stopProcess(m_keyring);
    releaseBusConnection();
    stopProcess(m_bus);
    if (m_hadAddress) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_oldAddress);
    } else {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

QString SessionKeyring::keyringDir() const
{
    // This folder is also the daemons' HOME, and their data, config and cache paths lie below it.
    return m_dir.filePath(QStringLiteral("home"));
}

QProcessEnvironment SessionKeyring::childEnvironment() const
{
    // Nothing of the caller's session: no display, no other bus, no agent sockets.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"),
               qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), keyringDir());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), keyringDir() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), keyringDir() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), keyringDir() + QStringLiteral("/.cache"));
    // The bus daemon itself is started with this environment before any address is known, so the
    // variable is left out until then.
    if (!m_busAddress.isEmpty()) {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    }
    return env;
}

bool SessionKeyring::start()
{
    static bool s_started = false;
    if (s_started) {
        m_error = QStringLiteral("a session keyring was started in this process already");
        return false;
    }
    // Set before the first step that can fail: a failed start is final too, and a second attempt
    // in this process is refused.
    s_started = true;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return false;
    }
    const QString runDir = m_dir.filePath(QStringLiteral("run"));
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile configFile(config);
    // The steps run left to right and stop at the first failure. The run folder becomes the
    // children's XDG_RUNTIME_DIR, which has to be accessible to its owner alone.
    if (!QDir().mkpath(runDir) || !QDir().mkpath(keyringDir()) ||
        !QFile::setPermissions(runDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        !configFile.open(QIODevice::WriteOnly) || configFile.write(busConfig(runDir)) < 0) {
        m_error = QStringLiteral("cannot prepare ") + m_dir.path();
        return false;
    }
    // Closing flushes the buffered text, so the daemon finds the whole configuration when it reads
    // the file.
    configFile.close();

    m_bus = std::make_unique<QProcess>();
    m_bus->setProcessEnvironment(childEnvironment());
    endWithParent(*m_bus);
    m_bus->start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                  QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    // The address may arrive in pieces, so output is gathered until a line is complete. The loop
    // also ends when the time is up or the daemon has exited, and the missing newline then marks
    // the failure.
    while (!out.contains('\n') && timer.elapsed() < kStartTimeoutMs &&
           m_bus->state() != QProcess::NotRunning) {
        m_bus->waitForReadyRead(100);
        out += m_bus->readAllStandardOutput();
    }
    if (!out.contains('\n')) {
        m_error = QStringLiteral("no session bus: ") + m_bus->errorString() + QLatin1Char(' ') +
                  QString::fromLocal8Bit(m_bus->readAllStandardError());
        return false;
    }
    m_busAddress = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
    // The client library reads this variable when it first connects, so it has to be set before
    // holdBusConnection().
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    return holdBusConnection() && startKeyring();
}

bool SessionKeyring::startKeyring()
{
    if (m_busAddress.isEmpty()) {
        m_error = QStringLiteral("no session bus");
        return false;
    }
    // Makes this method a restart as well: a daemon still running would otherwise hold the name
    // the new one needs.
    stopProcess(m_keyring);
    // The client library keeps its session with the daemon it met first; a new daemon needs a
    // new one.
    forgetService();
    m_keyring = std::make_unique<QProcess>();
    m_keyring->setProcessEnvironment(childEnvironment());
    endWithParent(*m_keyring);
    // --foreground keeps the daemon the process started here, so it is stopped by this id.
    m_keyring->start(QStringLiteral("gnome-keyring-daemon"),
                     {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                      QStringLiteral("--components=secrets")});
    if (!m_keyring->waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("gnome-keyring-daemon: ") + m_keyring->errorString();
        return false;
    }
    // The password unlocks (first time: creates) the login keyring.
    m_keyring->write(kKeyringPassword);
    // write() only buffers, and no event loop runs here to send the data on, so it is pushed out
    // by hand.
    m_keyring->waitForBytesWritten(kStartTimeoutMs);
    // The end of input marks the end of the password.
    m_keyring->closeWriteChannel();
    // A started process is not yet a usable service; clients can reach it only once it owns its
    // name.
    if (!waitForName(true)) {
        m_error = QStringLiteral("the keyring did not take its name on the bus: ") +
                  QString::fromLocal8Bit(m_keyring->readAllStandardError());
        return false;
    }
    return true;
}

bool SessionKeyring::stopKeyring()
{
    stopProcess(m_keyring);
    // The bus drops the name when it sees the connection close; callers rely on it being gone.
    return waitForName(false);
}

void SessionKeyring::freezeKeyring()
{
    if (m_keyring && m_keyring->state() == QProcess::Running) {
        ::kill(static_cast<pid_t>(m_keyring->processId()), SIGSTOP);
        // QProcess goes on reporting a stopped process as Running, so keyringAnswers() and
        // stopProcess() need this flag to tell.
        m_frozen = true;
    }
}

bool SessionKeyring::keyringAnswers() const
{
    return m_keyring && m_keyring->state() == QProcess::Running && !m_frozen;
}

// The bus daemon answers this itself, so it works even while the keyring is frozen. The return
// value says whether the question was answered, and `owned` is written only in that case.
bool SessionKeyring::nameOwned(bool& owned)
{
    QProcess ask;
    ask.setProcessEnvironment(childEnvironment());
    ask.start(QStringLiteral("dbus-send"),
              {QStringLiteral("--session"), QStringLiteral("--print-reply"),
               QStringLiteral("--dest=org.freedesktop.DBus"),
               QStringLiteral("/org/freedesktop/DBus"),
               QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
               QStringLiteral("string:") + QLatin1String(kSecretsName)});
    if (!ask.waitForFinished(kStartTimeoutMs) || ask.exitCode() != 0) {
        return false;
    }
    owned = ask.readAllStandardOutput().contains("boolean true");
    return true;
}

bool SessionKeyring::waitForName(bool owned)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kStartTimeoutMs) {
        bool now = !owned;
        if (!nameOwned(now)) {
            return false;
        }
        if (now == owned) {
            return true;
        }
        // A daemon that has exited will not take the name any more, so the rest of the time limit
        // is not waited out. The test on `owned` has to come first: stopKeyring() has already
        // reset m_keyring when it waits for the name to go.
        if (owned && m_keyring->state() == QProcess::NotRunning) {
            return false;
        }
        QThread::msleep(20);
    }
    return false;
}

void SessionKeyring::stopProcess(std::unique_ptr<QProcess>& process)
{
    if (!process) {
        return;
    }
    if (process->state() != QProcess::NotRunning) {
        // A stopped process does not act on SIGTERM until it is continued. Sending SIGTERM first
        // means that it is already pending when SIGCONT wakes the daemon.
        process->terminate();
        if (process.get() == m_keyring.get() && m_frozen) {
            ::kill(static_cast<pid_t>(process->processId()), SIGCONT);
        }
        // A process that ignores the request for 5 seconds is killed, so this call takes about 10
        // seconds at worst.
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
    // `process` refers to one of the two members, and comparing the pointers tells which. A
    // replacement keyring must not inherit the frozen state.
    if (process.get() == m_keyring.get()) {
        m_frozen = false;
    }
    process.reset();
}

void SessionKeyring::releaseBusConnection()
{
    // A session-bus connection whose bus goes away ends the whole process (the D-Bus client
    // library's rule), so it is closed from this side first.
    testloop::runUntilIdle();
    forgetService();
    if (m_connection) {
        // Closing ends the link to the bus, while unref() gives back the reference that
        // busGetSync() returned; both are needed.
        gio().closeSync(m_connection, nullptr, nullptr);
        gio().unref(m_connection);
        m_connection = nullptr;
    }
    testloop::runUntilIdle();
}

void SessionKeyring::forgetService()
{
    if (gio().secretDisconnect) {
        gio().secretDisconnect();
    }
}

bool SessionKeyring::holdBusConnection()
{
    const GioCalls& g = gio();
    if (!g.busGetSync || !g.setExitOnClose || !g.closeSync || !g.isClosed || !g.unref) {
        m_error = QStringLiteral("the D-Bus client library is missing");
        return false;
    }
    constexpr int kSessionBus = 2;
    // GIO hands out one shared session connection per process. The keychain code that asks for it
    // gets this same object, so the exit-on-close setting below holds for that code too.
    m_connection = g.busGetSync(kSessionBus, nullptr, nullptr);
    if (!m_connection || g.isClosed(m_connection)) {
        m_error = QStringLiteral("no connection to the session bus");
        return false;
    }
    g.setExitOnClose(m_connection, 0);
    return true;
}
