/*
 * Builds, copies and prints the event record that listeners receive.
 */
#include "core/CustomEvent.h"

#include <QJsonDocument>
#include <QJsonObject>

CustomEvent::CustomEvent(QString type, QVariantMap params, bool bubbles, bool cancelable)
    : m_type(std::move(type)), m_params(std::move(params)), m_bubbles(bubbles),
      m_cancelable(cancelable)
{
}

// The target is not copied: the clone starts with none until a registry sets it.
CustomEvent CustomEvent::clone() const
{
    // QVariantMap is shared on copy, so the clone carries the same params record.
    return CustomEvent(m_type, m_params, m_bubbles, m_cancelable);
}

QString CustomEvent::toString() const
{
    const QString params = QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(m_params)).toJson(QJsonDocument::Compact));
    // All four values go into one arg() call, which replaces the markers in a single pass, so a
    // "%2" inside the parameters stays as it is.
    return QStringLiteral("[CustomEvent params=%1 type=\"%2\" bubbles=%3 cancelable=%4]")
        .arg(params, m_type, m_bubbles ? QStringLiteral("true") : QStringLiteral("false"),
             m_cancelable ? QStringLiteral("true") : QStringLiteral("false"));
}
