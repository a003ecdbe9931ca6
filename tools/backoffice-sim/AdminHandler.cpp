/*
 * Lets tests read what the simulator stored and change how it behaves while it runs. GET paths
 * turn database rows or live state into JSON; POST paths alter the shared SimContext, which the
 * API handler consults as it serves requests, so changes work without a restart. Arguments come
 * from the query string for both methods, and the body is not read. Successes leave through done()
 * and errors through failed(), so a test can look at "ok" first.
 */
#include "AdminHandler.h"

#include "SimContext.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

namespace {

HttpReply failed(const QString& error, int status = 400)
{
    return HttpReply::json(
        QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}}, status);
}

// Takes its own copy of the object and sets "ok" last, so the flag holds even if the caller's data
// had such a key.
HttpReply done(QJsonObject o = {})
{
    o.insert(QStringLiteral("ok"), true);
    return HttpReply::json(o);
}

// Rows of the store as JSON, with the JSON text columns opened up.
QJsonArray rowsToJson(const QList<QVariantMap>& rows, const QStringList& jsonColumns)
{
    QJsonArray list;
    for (const QVariantMap& r : rows) {
        QJsonObject o = QJsonObject::fromVariantMap(r);
        for (const QString& c : jsonColumns) {
            // Text that does not parse to an object or array keeps the value fromVariantMap() gave
            // it: {"a":1} becomes a nested object, while abc stays a string.
            const QJsonDocument d = QJsonDocument::fromJson(r.value(c).toString().toUtf8());
            if (d.isObject()) {
                o.insert(c, d.object());
            } else if (d.isArray()) {
                o.insert(c, d.array());
            }
        }
        list.append(o);
    }
    return list;
}

} // namespace

HttpReply AdminHandler::handle(const QHttpServerRequest& request)
{
    const QString path = request.url().path();
    const QUrlQuery q = request.query();
    // A missing key reads as an empty string, so "times=" and no "times" at all are treated alike.
    auto arg = [&](const char* key) {
        return q.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    const bool post = request.method() == QHttpServerRequest::Method::Post;

    // Each method but POST is handled as a read. A POST to a path known only here, such as
    // /admin/pushes, falls through to the 404 at the end.
    if (!post) {
        const QString set = arg("set");
        if (path == QLatin1String("/admin/pushes")) {
            // The set is bound twice: an empty value makes the first condition true for each row,
            // while "invoices" fails it and leaves the second to pick the matching rows.
            return done({{QStringLiteral("pushes"),
                          rowsToJson(m_ctx.store.query(
                                         QStringLiteral("SELECT * FROM pushes WHERE ? = '' OR "
                                                        "record_set = ? ORDER BY id"),
                                         {set, set}),
                                     {QStringLiteral("row_json")})}});
        }
        if (path == QLatin1String("/admin/records")) {
            return done({{QStringLiteral("records"),
                          rowsToJson(m_ctx.store.query(
                                         QStringLiteral("SELECT * FROM records WHERE ? = '' OR "
                                                        "record_set = ? ORDER BY id"),
                                         {set, set}),
                                     {QStringLiteral("row_json")})}});
        }
        if (path == QLatin1String("/admin/fiscal")) {
            return done({{QStringLiteral("fiscal"),
                          rowsToJson(m_ctx.store.query(QStringLiteral(
                                         "SELECT * FROM fiscal_requests ORDER BY id")),
                                     {QStringLiteral("data_json")})}});
        }
        if (path == QLatin1String("/admin/moneta")) {
            return done(
                {{QStringLiteral("payments"), m_ctx.moneta.toJson()},
                 {QStringLiteral("log"),
                  rowsToJson(
                      m_ctx.store.query(QStringLiteral("SELECT * FROM moneta_log ORDER BY id")),
                      {QStringLiteral("data_json"), QStringLiteral("reply_json")})}});
        }
        // Filters on the main action only. With action=moneta the rows of all its sub-actions come
        // back, told apart by the sub_action column.
        if (path == QLatin1String("/admin/requests")) {
            const QString action = arg("action");
            return done({{QStringLiteral("requests"),
                          rowsToJson(m_ctx.store.query(
                                         QStringLiteral("SELECT * FROM requests WHERE ? = '' OR "
                                                        "action = ? ORDER BY id"),
                                         {action, action}),
                                     {QStringLiteral("fields")})}});
        }
        if (path == QLatin1String("/admin/faults")) {
            return done({{QStringLiteral("faults"), m_ctx.faults.toJson()}});
        }
        if (path == QLatin1String("/admin/status")) {
            return done({{QStringLiteral("db"), m_ctx.store.path()},
                         {QStringLiteral("ca"), m_ctx.caFile},
                         {QStringLiteral("articles"),
                          m_ctx.catalogue.value(QStringLiteral("arts")).toArray().size()}});
        }
        return failed(QStringLiteral("unknown admin path"), 404);
    }

    if (path == QLatin1String("/admin/fault")) {
        Fault f;
        f.kind = arg("fault");
        f.param = arg("param");
        // Without "times" the fault keeps the default count of its type. "0", "-1" and "abc" are
        // refused here, before the fault table is touched.
        if (!arg("times").isEmpty()) {
            bool good = false;
            f.times = arg("times").toInt(&good);
            if (!good || f.times <= 0) {
                return failed(QStringLiteral("times must be a whole number above 0"));
            }
        }
        QString error;
        // The table may refuse the fault as well; its own error text is then passed on with status
        // 400.
        if (!m_ctx.faults.set(arg("action"), f, error)) {
            return failed(error);
        }
        return done({{QStringLiteral("faults"), m_ctx.faults.toJson()}});
    }
    if (path == QLatin1String("/admin/faults/clear")) {
        m_ctx.faults.clearAll();
        return done();
    }
    if (path == QLatin1String("/admin/expire")) {
        return done({{QStringLiteral("expired"), m_ctx.sessions.expire(arg("sess"))}});
    }
    if (path == QLatin1String("/admin/moneta")) {
        // Gives -1 for a missing, negative or non-numeric value, so "polls=-5" and "polls=x" reach
        // configure() just as an absent "polls" does, while 0 is passed on as a real value.
        auto num = [&](const char* key) {
            bool good = false;
            const int v = arg(key).toInt(&good);
            return good && v >= 0 ? v : -1;
        };
        QString error;
        if (!m_ctx.moneta.configure(num("polls"), arg("outcome"), num("validity"), error)) {
            return failed(error);
        }
        return done();
    }
    if (path == QLatin1String("/admin/settings")) {
        // Keys are taken as they come, without a check against known settings; overrides not named
        // in this request stay in force.
        for (const auto& item : q.queryItems(QUrl::FullyDecoded)) {
            m_ctx.settingsOverrides.insert(item.first, item.second);
        }
        return done();
    }
    if (path == QLatin1String("/admin/settings/clear")) {
        // Returns to the overrides given at start, which need not be an empty set.
        m_ctx.settingsOverrides = m_ctx.options.settings;
        return done();
    }
    return failed(QStringLiteral("unknown admin path"), 404);
}
