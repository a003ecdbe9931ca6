#pragma once

#include <QObject>

#include <functional>

// The display's frame tick, on Clock's timers (so a FakeClock runs frames when advanced).
// Frames come at the frame rate (60 by default, 0 stops them) while anyone listens; the
// timer runs only while there are listeners.
class FrameClock
{
public:
    using ListenerId = quint64;

    // Calls `fn` on every frame until removed (or the context is destroyed).
    static ListenerId addFrameListener(std::function<void()> fn, QObject* context = nullptr);
    static void removeFrameListener(ListenerId id);
    static int listenerCount();
    // Restarts the frames if the clock backend changed under them (a test's fake clock).
    static void ensureRunning();

    static void setFrameRate(int framesPerSecond);
    static int frameRate();
    // Frames delivered since the program started.
    static qint64 frameCount();
};
