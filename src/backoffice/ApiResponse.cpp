/*
 * Turns the bytes of a reply into an envelope map and answers questions about that map. The status
 * tests build on one another: isExpired on isRefused, isRefused and isAccepted on status, and
 * status on numeric. An unreadable or missing status becomes not-a-number there, which equals
 * neither 0 nor 1, so such a reply is neither accepted nor refused.
 */
#include "backoffice/ApiResponse.h"

#include "core/JsonScan.h"
#include "core/NumberText.h"
#include "core/WorkerTask.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

std::optional<QVariantMap> ApiResponse::parse(const QByteArray& body, bool rawData)
{
    if (!rawData) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject()) {
            return std::nullopt;
        }
        return doc.object().toVariantMap();
    }
    const std::optional<JsonScan::Span> whole = JsonScan::value(body);
    // The value has to be the last thing in the body: a further byte found after it makes the
    // whole reply unreadable.
    if (!whole || JsonScan::firstByte(body, {whole->end, body.size()}) != '\0') {
        return std::nullopt;
    }
    const auto members = JsonScan::members(body, *whole);
    if (!members) {
        return std::nullopt;
    }
    QVariantMap envelope;
    for (const auto& [key, span] : *members) {
        if (key == QLatin1String("data")) {
            // The span's end is exclusive. In {"status":1,"data":[1,2]} it runs from 19 to 24,
            // which gives the five bytes [1,2].
            envelope.insert(key, body.mid(span.begin, span.end - span.begin));
            continue;
        }
        const QJsonValue value = JsonScan::parse(body, span);
        // One unreadable member fails the whole envelope, so callers get no partial one. A JSON
        // null is not undefined and is kept.
        if (value.isUndefined()) {
            return std::nullopt;
        }
        envelope.insert(key, value.toVariant());
    }
    return envelope;
}

void ApiResponse::parseOffThread(const QByteArrayList& pieces, bool rawData,
                                 std::function<void(const std::optional<QVariantMap>&)> done)
{
    WorkerTask::run<std::optional<QVariantMap>>(
        [pieces, rawData] {
            // A reply that came in one piece needs no joining.
            return parse(pieces.size() == 1 ? pieces.first() : pieces.join(), rawData);
        },
        std::move(done));
}

double ApiResponse::numeric(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        // " 1 " reads as 1, while an empty text or "abc" gives not-a-number.
        const double v = value.toString().trimmed().toDouble(&ok);
        return ok ? v : std::numeric_limits<double>::quiet_NaN();
    }
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

bool ApiResponse::hasStatus(const QVariantMap& envelope)
{
    // Tells a missing status from an unreadable one; status() gives not-a-number for both.
    return envelope.contains(QStringLiteral("status"));
}

double ApiResponse::status(const QVariantMap& envelope)
{
    return numeric(envelope.value(QStringLiteral("status")));
}

bool ApiResponse::isAccepted(const QVariantMap& envelope)
{
    return status(envelope) == 1;
}

bool ApiResponse::isRefused(const QVariantMap& envelope)
{
    return status(envelope) == 0;
}

bool ApiResponse::isExpired(const QVariantMap& envelope)
{
    return isRefused(envelope) && numeric(envelope.value(QStringLiteral("error"))) == 1;
}

QString ApiResponse::sess(const QVariantMap& envelope)
{
    const QVariant v = envelope.value(QStringLiteral("sess"));
    // Covers both a missing member and a JSON null.
    return v.isNull() ? QString() : NumberText::fromVariant(v);
}

QVariant ApiResponse::data(const QVariantMap& envelope)
{
    return envelope.value(QStringLiteral("data"));
}
