/*
 * Holds one replaceable callback and asks it again at every call, so no row is cached and a change
 * of employee shows at once.
 */
#include "core/SignedInEmployee.h"

namespace {

SignedInEmployee::Source& source()
{
    static SignedInEmployee::Source instance;
    return instance;
}

} // namespace

void SignedInEmployee::setSource(Source s)
{
    source() = std::move(s);
}

QVariantMap SignedInEmployee::row()
{
    return source() ? source()() : QVariantMap();
}

QVariantMap SignedInEmployee::recordFields()
{
    // The row is fetched once, so all three fields describe the same employee even if the source
    // changes between calls.
    const QVariantMap r = row();
    return {{QStringLiteral("employee_id"), r.value(QStringLiteral("id"), 0)},
            {QStringLiteral("employee_code"), r.value(QStringLiteral("code"), QString())},
            {QStringLiteral("employee_title"), r.value(QStringLiteral("name")).toString() +
                                                   QLatin1Char(' ') +
                                                   r.value(QStringLiteral("surname")).toString()}};
}
