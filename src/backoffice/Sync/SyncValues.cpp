/*
 * Converts pulled values, held as QVariant or QJsonValue, into what is stored. The JSON overload
 * of number() and the numeric case of received() go through number(QVariant), so whole and
 * fractional numbers come out alike from each.
 */
#include "backoffice/Sync/SyncValues.h"

#include "backoffice/ApiResponse.h"
#include "core/NumberText.h"

#include <cmath>

QString SyncValues::text(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (!value.isValid() || value.isNull()) {
        return QString();
    }
    return NumberText::fromVariant(value);
}

QString SyncValues::text(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return NumberText::fromDouble(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return QString();
    }
}

QVariant SyncValues::number(const QVariant& value)
{
    // Infinities and not-a-number become 0 here, so neither reaches the database.
    const double n = ApiResponse::numeric(value);
    if (!std::isfinite(n)) {
        return 0;
    }
    // Below 9e15 a double holds whole numbers exactly, so 12.0 becomes the integer 12, while 12.5
    // stays a double.
    if (std::floor(n) == n && std::fabs(n) < 9e15) {
        return static_cast<qint64>(n);
    }
    return n;
}

QVariant SyncValues::number(const QJsonValue& value)
{
    if (value.isDouble()) {
        return number(QVariant(value.toDouble()));
    }
    if (value.isString()) {
        return number(QVariant(value.toString()));
    }
    if (value.isBool()) {
        return value.toBool() ? 1 : 0;
    }
    return 0;
}

QVariant SyncValues::received(const QJsonValue& value)
{
    // Text stays text, so "12" is not turned into a number; null, lists and objects give an
    // invalid QVariant.
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return number(QVariant(value.toDouble()));
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return QVariant();
    }
}
