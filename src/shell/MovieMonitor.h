#pragma once

#include "ui/DisplayObject.h"

#include <QList>

class Stage;
class TextField;

// The development monitor behind Main::_app_debug: a small panel refreshed once a second with
// the frame rate against the stage's, its average over the last 60 s, milliseconds per frame,
// memory in MB (in use, highest, private, free), the content and stage size, and the number of
// display objects.
class MovieMonitor : public DisplayObject
{
    Q_OBJECT
public:
    explicit MovieMonitor(Stage* stage, QGraphicsItem* parent = nullptr);
    ~MovieMonitor() override;

    QString text() const;

private:
    void refresh();

    Stage* m_stage;
    TextField* m_text = nullptr;
    quint64 m_frameListener = 0;
    quint64 m_timer = 0;
    int m_frames = 0;
    qint64 m_lastRefresh = 0;
    QList<double> m_history;
    double m_peakMb = 0;
};
