/*
 * Checks the start script both as text, through RunScript, and by running its keychain part in a
 * real bash. Small sample scripts test the parser; then run.sh is read, and ninja tells which
 * files its targets draw in. The keychain case looks at the order of steps in run.sh, then starts
 * and stops the daemons under several environments. Those runs share one temporary folder and one
 * keyring folder, and their order matters, as a later run opens the keyring an earlier one made.
 * The machine needs bash, ninja, D-Bus and the GNOME keyring.
 */
#include "build/RunScript.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <signal.h>

namespace {

const QString kSource = QStringLiteral(ZELVIK_SOURCE_DIR);
const QString kBuild = QStringLiteral(ZELVIK_BINARY_DIR);

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// What a run of the keychain start of run.sh reported, line by line "name=value".
struct KeyringRun
{
    int exitCode = -1;
    QString output;
    // The first matching line wins. An absent name and a name with nothing after the equals sign
    // both give an empty string, so has("pids") is false for the bare "pids=" that the script
    // prints when it started no daemon.
    QString value(const QString& name) const
    {
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            if (line.startsWith(name + QLatin1Char('='))) {
                return line.mid(name.size() + 1);
            }
        }
        return {};
    }
    bool has(const QString& name) const { return !value(name).isEmpty(); }
};

// Sources run.sh's keychain start in a shell of its own with `env`, starts it for `keyringDir`,
// asks the bus what runs on it, stops it and says whether anything was left behind.
KeyringRun runKeyringStart(const QProcessEnvironment& env, const QString& keyringDir)
{
    // With set -euo pipefail a failing step outside a condition ends the script before done=1, and
    // the EXIT trap still stops the daemons. The ids and the runtime folder are copied before the
    // stop, because the alive= and left= checks after it need them whatever the stop does to the
    // variables. kill -0 sends no signal; it just tells whether the process is there.
    static const QString script = QStringLiteral(R"sh(
set -euo pipefail
source "$1/scripts/session-keyring.sh"
trap stop_session_keyring EXIT
start_session_keyring "$2"
echo "pids=${session_keyring_pids[*]}"
names=()
for p in "${session_keyring_pids[@]}"; do names+=("$(cat "/proc/$p/comm")"); done
echo "names=${names[*]}"
echo "address=${DBUS_SESSION_BUS_ADDRESS:-}"
echo "runtime=$session_keyring_runtime"
if [ ${#session_keyring_pids[@]} -gt 0 ]; then
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q "boolean true"
    then echo "secrets=owned"; fi
    dbus-send --session --print-reply --dest=org.freedesktop.secrets \
        /org/freedesktop/secrets/collection/login org.freedesktop.DBus.Properties.Get \
        string:org.freedesktop.Secret.Collection string:Locked |
        grep -o "boolean [a-z]*" | sed "s/^/login=/"
fi
started=("${session_keyring_pids[@]}")
runtime=$session_keyring_runtime
stop_session_keyring
for p in "${started[@]}"; do if kill -0 "$p" 2>/dev/null; then echo "alive=$p"; fi; done
if [ -n "$runtime" ] && [ -e "$runtime" ]; then echo "left=$runtime"; fi
echo "done=1"
)sh");
    QProcess bash;
    bash.setProcessEnvironment(env);
    // Error messages of bash and the daemons land in the same output, so a failed assertion prints
    // them too.
    bash.setProcessChannelMode(QProcess::MergedChannels);
    // The word "keyring" after the script becomes $0, which makes the source folder $1 and the
    // keyring folder $2.
    bash.start(QStringLiteral("bash"),
               {QStringLiteral("-c"), script, QStringLiteral("keyring"), kSource, keyringDir});
    KeyringRun run;
    // A killed shell does not run its EXIT trap, so daemons can outlive it; stopProcessesUnder
    // finds those.
    if (!bash.waitForFinished(60000)) {
        bash.kill();
        bash.waitForFinished();
    }
    run.exitCode = bash.exitCode();
    run.output = QString::fromUtf8(bash.readAll());
    return run;
}

// Processes whose runtime folder lies under `folder`: the daemons a run started there. Each one
// found is stopped, so that a failing case leaves nothing running.
QStringList stopProcessesUnder(const QString& folder)
{
    QStringList found;
    // /proc/PID/environ holds the environment a process was started with, as entries split by NUL.
    // The mark is compared as a prefix: for the folder /t/tmp, an entry XDG_RUNTIME_DIR=/t/tmp/abc
    // matches, while /t/xdg beside it does not.
    const QByteArray mark = "XDG_RUNTIME_DIR=" + folder.toUtf8();
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int id = pid.toInt(&number);
        QFile envFile(QStringLiteral("/proc/%1/environ").arg(pid));
        // /proc also has folders that are no process, and the environment of another user's
        // process cannot normally be opened; both are passed over.
        if (!number || !envFile.open(QIODevice::ReadOnly)) {
            continue;
        }
        for (const QByteArray& entry : envFile.readAll().split('\0')) {
            if (entry.startsWith(mark)) {
                // The name is read before the kill, while /proc still has the process.
                QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
                found << pid + QLatin1Char(' ') +
                             QString::fromUtf8(comm.open(QIODevice::ReadOnly) ? comm.readAll()
                                                                              : QByteArray())
                                 .trimmed();
                ::kill(id, SIGKILL);
                break;
            }
        }
    }
    return found;
}

} // namespace

TEST(RunScript, TheBuildStepAndItsTargetsAreRead)
{
    struct Case
    {
        const char* name;
        const char* script;
        QStringList targets;
    };
    const QList<Case> cases = {
        {"everything", "cmake --build --preset \"$preset\" -j \"${JOBS:-$(nproc)}\"\n", {}},
        {"named", "cmake --build build/debug --target a b -j 3\n", {"a", "b"}},
        {"from an array",
         "run_targets=(zelvik-pos printer-sink)\ncmake --build --preset x --target "
         "\"${run_targets[@]}\"\n",
         {"zelvik-pos", "printer-sink"}},
        {"a comment is no build", "# cmake --build x --target a\ncmake --build x\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunScript::buildTargets(QString::fromUtf8(c.script)), c.targets) << c.name;
    }
    // The sample holds two things that must give no name: the definition start_peer() has a
    // parenthesis where a name would follow, and the path inside it goes on with a slash after
    // tools. The call after || shows that a peer is found on an indented line of its own.
    EXPECT_EQ(sorted(RunScript::startedPrograms(
                  QStringLiteral("start_peer() {\n  \"$bin/tools/$name/$name\" &\n}\n"
                                 "start_peer backoffice-sim log --port 0\nx ||\n"
                                 "    start_peer printer-sink log\n\"$bin/zelvik-pos\" --a\n"))),
              (QStringList{"backoffice-sim", "printer-sink", "zelvik-pos"}));
}

// A first run builds what it starts and not the hundreds of test and benchmark objects;
// scripts/test.sh builds those.
TEST(RunScript, RunBuildsTheRegisterAndItsPeersOnly)
{
    const QString run = RunScript::read(kSource + QStringLiteral("/scripts/run.sh"));
    ASSERT_FALSE(run.isEmpty());
    // In alphabetical order, since both results are sorted before they are compared. The match is
    // exact, so a peer added to run.sh has to be added to its build targets and to this list.
    const QStringList programs = {"backoffice-sim", "printer-sink", "terminal-sim", "zelvik-pos"};
    const QStringList started = RunScript::startedPrograms(run);
    EXPECT_EQ(sorted(started), programs) << "run.sh starts " << started.join(' ').toStdString();
    const QStringList targets = RunScript::buildTargets(run);
    EXPECT_EQ(sorted(targets), programs) << "run.sh builds " << targets.join(' ').toStdString();

    const QStringList inputs = RunScript::buildInputs(kBuild, targets);
    // buildInputs returns an empty list when ninja fails, and an empty list would pass the check
    // for extra files below. These two sources show that the list is real.
    EXPECT_TRUE(inputs.contains(kSource + QStringLiteral("/src/app/main.cpp")))
        << inputs.size() << " inputs";
    EXPECT_TRUE(inputs.contains(kSource + QStringLiteral("/tools/printer-sink/main.cpp")));
    QStringList extra;
    for (const QString& in : inputs) {
        for (const QString& root : {kSource, kBuild}) {
            if (in.startsWith(root + QStringLiteral("/tests/")) ||
                in.startsWith(root + QStringLiteral("/bench/"))) {
                extra << in;
            }
        }
    }
    EXPECT_TRUE(extra.isEmpty()) << extra.size() << " test and benchmark inputs, such as "
                                 << extra.mid(0, 5).join('\n').toStdString();

    const QString test = RunScript::read(kSource + QStringLiteral("/scripts/test.sh"));
    ASSERT_FALSE(test.isEmpty());
    EXPECT_TRUE(RunScript::buildTargets(test).isEmpty()) << "test.sh builds everything";
}

// Without a session bus, run.sh gives the register a keychain of its own: a private bus with the
// secret service on it, whose login keyring opens again at the next run, and which is stopped
// with the rest. Where a bus runs, it starts nothing.
TEST(RunScript, KeychainStartsOnlyWithoutASessionBusAndStopsWithTheRest)
{
    // run.sh starts it before the register and stops it in its clean-up.
    const QString run = RunScript::read(kSource + QStringLiteral("/scripts/run.sh"));
    // The leading line break ties each match to the start of a line, so a mention in a comment or
    // an indented call does not count. A missing step gives -1 and fails one of the comparisons,
    // which together ask for source, start and register in that order.
    const qsizetype sourced = run.indexOf(QStringLiteral("\nsource scripts/session-keyring.sh\n"));
    const qsizetype started = run.indexOf(QStringLiteral("\nstart_session_keyring \""));
    const qsizetype registerStart = run.indexOf(QStringLiteral("\n\"$bin/zelvik-pos\""));
    const qsizetype cleanup = run.indexOf(QStringLiteral("\ncleanup() {\n"));
    EXPECT_GE(sourced, 0);
    EXPECT_GT(started, sourced);
    EXPECT_GT(registerStart, started);
    ASSERT_GE(cleanup, 0);
    // The body ends at the first closing brace that stands alone at the start of a line; braces of
    // indented blocks do not end it.
    const QString cleanupBody =
        run.mid(cleanup, run.indexOf(QStringLiteral("\n}\n"), cleanup) - cleanup);
    EXPECT_TRUE(cleanupBody.contains(QStringLiteral("\n    stop_session_keyring")))
        << cleanupBody.toStdString();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString runtime = dir.filePath(QStringLiteral("xdg"));
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    const QString withBus = dir.filePath(QStringLiteral("xdg-bus"));
    // The folders lie side by side: xdg is a runtime folder without a bus, xdg-bus one with a bus,
    // and tmp serves as TMPDIR. The private bus is expected under tmp, which is also where
    // left-over daemons are searched for.
    ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(tmp) && QDir().mkpath(withBus));
    // A listening socket named "bus" stands in for a session bus; it speaks no D-Bus, so the
    // script has to be content with finding it.
    QLocalServer bus;
    ASSERT_TRUE(bus.listen(withBus + QStringLiteral("/bus"))) << bus.errorString().toStdString();
    const QString keyring = dir.filePath(QStringLiteral("keyring"));

    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    // The bus of the session that runs the tests would otherwise reach the cases meant to have
    // none.
    base.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    base.insert(QStringLiteral("TMPDIR"), tmp);
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    struct Case
    {
        const char* name;
        const char* address; // nullptr: none set
        QString runtimeDir;
        bool starts;
    };
    // The second row repeats the first with the same keyring folder, so its login keyring must
    // open with what the first run left there. The named address leads nowhere: a set variable is
    // enough for the script to start nothing.
    const QList<Case> cases = {
        {"no session bus", nullptr, runtime, true},
        {"no session bus, the next run", nullptr, runtime, true},
        {"a session bus named", "unix:path=/nonexistent/bus", runtime, false},
        {"a session bus in the runtime folder", nullptr, withBus, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = base;
        if (c.address) {
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLatin1(c.address));
        }
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), c.runtimeDir);
        const KeyringRun r = runKeyringStart(env, keyring);
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        ASSERT_EQ(r.value("done"), "1") << r.output.toStdString();
        EXPECT_FALSE(r.has("alive")) << r.output.toStdString();
        EXPECT_FALSE(r.has("left")) << r.output.toStdString();
        // Searches by environment, not by the ids the script kept, so a daemon whose id was lost
        // is found as well.
        const QStringList leftRunning = stopProcessesUnder(tmp);
        EXPECT_TRUE(leftRunning.isEmpty())
            << "still running: " << leftRunning.join(", ").toStdString();
        if (!c.starts) {
            EXPECT_FALSE(r.has("pids")) << r.output.toStdString();
            // Where nothing is started, the address must come out as it went in, set or not.
            EXPECT_EQ(r.value("address"), QString::fromLatin1(c.address ? c.address : ""));
            continue;
        }
        // The kernel cuts the name in comm to 15 characters, which turns gnome-keyring-daemon into
        // gnome-keyring-d. The names come in the order of the id array, the bus first.
        EXPECT_EQ(r.value("names"), "dbus-daemon gnome-keyring-d")
            << "the ids kept are the daemons'\n"
            << r.output.toStdString();
        EXPECT_TRUE(r.value("address").startsWith(QStringLiteral("unix:path=") + tmp))
            << r.output.toStdString();
        EXPECT_EQ(r.value("secrets"), "owned") << r.output.toStdString();
        EXPECT_EQ(r.value("login"), "boolean false") << "the login keyring is open\n"
                                                     << r.output.toStdString();
    }
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
    // Qt reports the rights of the user running the test in bits of their own, beside those of the
    // owner. They are masked out, and what is left must be exactly read and write for the owner,
    // mode 0600.
    EXPECT_EQ(QFile::permissions(keyring + QStringLiteral("/password")) & ~QFile::ReadUser &
                  ~QFile::WriteUser,
              owner)
        << "the keyring's password is the user's alone";
    EXPECT_TRUE(QFile::exists(keyring + QStringLiteral("/data/keyrings/login.keyring")));
}
