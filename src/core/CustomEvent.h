#pragma once

#include <QString>
#include <QVariantMap>

class EventDispatcher;

// The record of every event: a type name and a record of named values.
class CustomEvent
{
public:
    CustomEvent() = default;
    explicit CustomEvent(QString type, QVariantMap params = {}, bool bubbles = false,
                         bool cancelable = false);
    virtual ~CustomEvent() = default;

    const QString& type() const { return m_type; }
    const QVariantMap& params() const { return m_params; }
    QVariantMap& params() { return m_params; }
    bool bubbles() const { return m_bubbles; }
    bool cancelable() const { return m_cancelable; }

    // The registry that is delivering the event; a handler may remove itself through it.
    EventDispatcher* target() const { return m_target; }
    void setTarget(EventDispatcher* target) { m_target = target; }

    virtual CustomEvent clone() const;
    virtual QString toString() const;

private:
    QString m_type;
    QVariantMap m_params;
    bool m_bubbles = false;
    bool m_cancelable = false;
    EventDispatcher* m_target = nullptr;
};
