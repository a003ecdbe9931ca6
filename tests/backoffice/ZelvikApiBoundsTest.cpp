#include "ZelvikApiFixture.h"

#include "support/FakeClockScope.h"
#include "support/PeakMemory.h"
#include "support/WarningLog.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

// A back office that answers too slowly or too much: the client ends the request with its
// transport failure within a stated time and in bounded memory, and the next request works.

namespace {

const QStringList kApiEvents = {"complete", "error", "authError"};
const char* const kChildUrlVar = "ZELVIK_TEST_BOUNDS_URL";
const char* const kChildCaVar = "ZELVIK_TEST_BOUNDS_CA";
constexpr qint64 kMiB = 1024 * 1024;

// Removes the listeners of `owner` however the test leaves the scope.
struct ListenersOf
{
    const void* owner;
    ~ListenersOf() { ZelvikAPI::removeAllListeners(owner); }
};

class ZelvikApiBoundsTest : public ZelvikApiFixture
{
protected:
    void SetUp() override
    {
        freshSettings();
        if (qEnvironmentVariableIsSet(kChildUrlVar)) {
            Settings::_writeLocalSettings(QLatin1String(BackofficeAddress::kUrlKey),
                                          qEnvironmentVariable(kChildUrlVar));
            Settings::_writeLocalSettings(QLatin1String(BackofficeAddress::kCaFileKey),
                                          qEnvironmentVariable(kChildCaVar));
        } else {
            ASSERT_NO_FATAL_FAILURE(startSim());
        }
        ZelvikAPI::_init(QStringLiteral("si"));
    }

    // The transport failure's two events, with the client idle again.
    static void expectTransportFailure(const EventRecorder& rec)
    {
        ASSERT_EQ(rec.types(), QStringList({"error", "error"}));
        EXPECT_EQ(rec.events().at(0).params(), QVariantMap({{"status", 2}, {"msg", "IO Error"}}));
        EXPECT_FALSE(ZelvikAPI::_isInProgress());
    }

    // The client still works: an action without a fault is answered.
    static void expectNextRequestAnswered()
    {
        EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
        ASSERT_TRUE(ZelvikAPI::_call_action("get_positions"));
        const auto e = waitOutcome(rec);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->type(), "complete");
    }
};

// The peer: headers at once, then a byte at a time, never 30 s apart. The request ends
// about a minute into it (60 s, plus a second for every 4 KiB moved), however long the reply.
TEST_F(ZelvikApiBoundsTest, ADrippedReplyEndsAtTheWholeRequestDeadline)
{
    FakeClockScope clock;
    ASSERT_TRUE(connectDemo());
    m_sim->fault("get_employees", "drip", "1/50", 1);
    EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
    qint64 loaded = 0;
    const ListenersOf scope{this};
    ZelvikAPI::addEventListener("progress", this, [&](const CustomEvent& e) {
        loaded = e.params().value("bytes_loaded").toLongLong();
    });
    ASSERT_TRUE(ZelvikAPI::_call_action("get_employees"));
    ASSERT_TRUE(testloop::runUntil([&] { return loaded >= 2; }, 10000));
    clock.advance(59000);
    testloop::runUntil([] { return false; }, 300);
    EXPECT_TRUE(rec.events().isEmpty());
    EXPECT_TRUE(ZelvikAPI::_isInProgress());
    clock.advance(2000);
    ASSERT_TRUE(waitOutcome(rec, 5000));
    expectTransportFailure(rec);
    expectNextRequestAnswered();
}

// A large reply on a slow link: the catalogue comes in pieces, and each piece that arrives
// moves the clock on as a link of the given rate would. Above the floor of 4 KiB/s the reply
// arrives whole, well past the first minute; below it the request ends.
TEST_F(ZelvikApiBoundsTest, ALargeReplyArrivesOnASlowLinkAboveTheMinimumRate)
{
    struct Case
    {
        const char* name;
        qint64 bytesPerSecond;
        bool arrives;
    };
    const QList<Case> cases = {
        {"16 KiB/s", 16 * 1024, true},
        {"6 KiB/s", 6 * 1024, true},
        {"2 KiB/s", 2 * 1024, false},
    };
    // About 1.7 MB of articles: 108 s at 16 KiB/s, 288 s at 6 KiB/s.
    ASSERT_NO_FATAL_FAILURE(startSim({"--catalogue", "6000"}));
    ZelvikAPI::_init(QStringLiteral("si"));
    ASSERT_TRUE(connectDemo());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClockScope clock;
        m_sim->fault("get_articles", "drip", "16384/5", 1);
        EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
        qint64 loaded = 0;
        qint64 fakeMs = 0;
        const ListenersOf scope{this};
        ZelvikAPI::addEventListener("progress", this, [&](const CustomEvent& e) {
            const qint64 now = e.params().value("bytes_loaded").toLongLong();
            const qint64 step = (now - loaded) * 1000 / c.bytesPerSecond;
            loaded = now;
            fakeMs += step;
            clock.advance(step);
        });
        ASSERT_TRUE(ZelvikAPI::_call_action("get_articles", {}, true));
        const auto e = waitOutcome(rec);
        ASSERT_TRUE(e);
        if (c.arrives) {
            EXPECT_EQ(rec.types(), QStringList({"complete"}));
            EXPECT_GT(e->params().value("data").toByteArray().size(), 1500000);
            EXPECT_GT(fakeMs, 100000);
        } else {
            expectTransportFailure(rec);
            // Cut off at about two minutes (60 s, plus 60 s for the 240 KiB moved by then; the
            // clock moves a piece at a time, so a little later), long before the 14 minutes
            // the whole reply takes at this rate.
            EXPECT_LT(fakeMs, 300000);
            EXPECT_LT(loaded, 1000000);
        }
    }
    expectNextRequestAnswered();
}

// A chunked reply far larger than any catalogue: it is cut off as it passes the cap, so the
// memory stays bounded. The client runs in a child process (this test again) whose peak
// memory is read from /proc; the cap is lowered to 8 MiB (256 MiB by default) and the reply is
// 100 MiB, so a client that held it all would show several times the cap.
TEST_F(ZelvikApiBoundsTest, AnEnormousReplyIsCutOffAtTheCapInBoundedMemory)
{
    if (qEnvironmentVariableIsSet(kChildUrlVar)) {
        ZelvikAPI::setMaxReplyBytes(8 * kMiB);
        ASSERT_TRUE(connectDemo());
        std::printf("rss %lld\n", procStatusKiB("self", "VmRSS"));
        EventRecorder rec(ZelvikAPI::dispatcher(), kApiEvents);
        WarningLog warnings;
        ASSERT_TRUE(ZelvikAPI::_call_action("get_employees"));
        ASSERT_TRUE(waitOutcome(rec, 60000));
        std::printf("peak %lld\n", procStatusKiB("self", "VmHWM"));
        std::printf("events %s\n", qPrintable(rec.types().join(',')));
        std::printf("logged %d\n", warnings.contains("passed 8388608 bytes") ? 1 : 0);
        expectTransportFailure(rec);
        expectNextRequestAnswered();
        std::fflush(stdout);
        return;
    }
    m_sim->fault("get_employees", "huge", "100", 1);
    QProcess child;
    const ChildrenWithoutQuarantine quarantineOff;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildUrlVar, m_sim->url());
    env.insert(kChildCaVar, m_sim->caFile());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(
        QCoreApplication::applicationFilePath(),
        {"--gtest_filter=ZelvikApiBoundsTest.AnEnormousReplyIsCutOffAtTheCapInBoundedMemory"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray out = child.readAllStandardOutput();
    QMap<QByteArray, QByteArray> said;
    for (const QByteArray& line : out.split('\n')) {
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0) {
            said.insert(line.left(blank), line.mid(blank + 1).trimmed());
        }
    }
    const qint64 growthKb = said.value("peak").toLongLong() - said.value("rss").toLongLong();
    std::fprintf(stderr, "enormous reply: peak +%lld kB, events %s\n", growthKb,
                 said.value("events").constData());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_EQ(said.value("events"), "error,error");
    EXPECT_EQ(said.value("logged"), "1");
    ASSERT_TRUE(said.contains("peak") && said.contains("rss")) << out.toStdString();
    EXPECT_LT(growthKb, 64 * 1024);
}

} // namespace
