/*
 * Measures the frame rate by counting frame callbacks and turns the count into a text panel about
 * once a second. A frame listener raises m_frames, and a timer calls refresh(), which divides the
 * count by the time really passed, resets it and adds the result to a rolling history. Memory
 * figures are read from the /proc files at each refresh.
 */
#include "shell/MovieMonitor.h"

#include "platform/Clock.h"
#include "ui/FrameClock.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QFile>
#include <QGraphicsScene>

#include <numeric>

namespace {

// Kilobytes under a key of /proc/self/status or /proc/meminfo; 0 where there is none.
double procKb(const QString& path, const QByteArray& key)
{
    // Where these files don't exist, as on Windows, opening fails and the memory figures show 0.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key)) {
            // For "VmRSS:   20480 kB" the key is cut off, the rest trimmed and its first word
            // taken: 20480, which refresh() shows as 20.000 MB.
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble();
        }
    }
    return 0;
}

} // namespace

MovieMonitor::MovieMonitor(Stage* stage, QGraphicsItem* parent)
    : DisplayObject(parent), m_stage(stage)
{
    setName(QStringLiteral("movie_monitor_mc"));
    auto* bg = new RectShape(300, 150, Theme::dim, Theme::radius, this);
    bg->setMouseEnabled(false);
    m_text = new TextField(this);
    m_text->setFontSize(Theme::fontSmall - 2);
    m_text->setPos(8, 6);
    setMouseEnabled(false);
    m_lastRefresh = Clock::monotonicMs();
    m_frameListener = FrameClock::addFrameListener([this] { ++m_frames; }, this);
    m_timer = Clock::setInterval(
        1000, [this] { refresh(); }, this);
    // Fills the panel at once instead of leaving it empty until the timer first fires.
    refresh();
}

// Both callbacks use this object, so they are cancelled before it goes.
MovieMonitor::~MovieMonitor()
{
    FrameClock::removeFrameListener(m_frameListener);
    Clock::clearTimer(m_timer);
}

QString MovieMonitor::text() const
{
    return m_text->text();
}

void MovieMonitor::refresh()
{
    const qint64 now = Clock::monotonicMs();
    // The timer may fire late, so the real interval counts: 30 frames in 1500 ms are 20 fps. The
    // minimum of 1 ms prevents a division by zero.
    const double seconds = std::max<qint64>(1, now - m_lastRefresh) / 1000.0;
    const double fps = m_frames / seconds;
    m_frames = 0;
    m_lastRefresh = now;
    m_history << fps;
    // One sample is added per refresh, so 60 of them cover about a minute. The list has just
    // received a value, so the average never divides by zero.
    while (m_history.size() > 60) {
        m_history.removeFirst();
    }
    const double avg = std::accumulate(m_history.begin(), m_history.end(), 0.0) / m_history.size();
    const double usedMb = procKb(QStringLiteral("/proc/self/status"), "VmRSS:") / 1024;
    // The highest value seen at a refresh; a peak between two refreshes goes unnoticed.
    m_peakMb = std::max(m_peakMb, usedMb);
    const double privateMb = procKb(QStringLiteral("/proc/self/status"), "RssAnon:") / 1024;
    const double freeMb = procKb(QStringLiteral("/proc/meminfo"), "MemAvailable:") / 1024;
    const int objects = m_stage->scene() ? int(m_stage->scene()->items().size()) : 0;
    const QRectF content = m_stage->scene() ? m_stage->scene()->itemsBoundingRect() : QRectF();
    const auto mb = [](double v) { return QString::number(v, 'f', 3); };
    // Each arg() call fills the lowest-numbered markers left, so the calls must stay in the order
    // of the numbers. The four memory values fill %5 to %8 in one call.
    m_text->setText(
        QStringLiteral("FPS %1 / %2\navg 60 s %3\nms/frame %4\nMEM %5 max %6 priv %7 free %8\n"
                       "content %9x%10 stage %11x%12\nobjects %13")
            .arg(fps, 0, 'f', 1)
            .arg(m_stage->frameRate())
            .arg(avg, 0, 'f', 1)
            .arg(fps > 0 ? 1000.0 / fps : 0.0, 0, 'f', 1)
            .arg(mb(usedMb), mb(m_peakMb), mb(privateMb), mb(freeMb))
            .arg(int(content.width()))
            .arg(int(content.height()))
            .arg(m_stage->size().width())
            .arg(m_stage->size().height())
            .arg(objects));
}
