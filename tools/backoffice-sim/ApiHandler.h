#pragma once

#include "HttpReply.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QVariant>

#include <optional>

class QHttpServerRequest;
struct Fault;
struct Session;
struct SimContext;

// The back-office API under "/zelvik-pos/": query keys `action`, `sess`, `mode`, `lang`, `f`,
// form fields in the body, replies in the envelope {status, error, msg, sess, data}.
class ApiHandler
{
public:
    explicit ApiHandler(SimContext& ctx) : m_ctx(ctx) {}

    // `rawQuery` is the query exactly as it came over the wire, if the server could tell it.
    HttpReply handle(const QHttpServerRequest& request, const std::optional<QByteArray>& rawQuery);

private:
    using Fields = QMap<QString, QString>;

    QJsonObject dispatch(const QString& action, const Fields& f, Session& s, const Fault& fault,
                         qint64 requestId);
    QJsonObject doRegister(const Fields& f, const Fault& fault);
    QJsonObject doActivate(const Fields& f, const Fault& fault);
    // A refused registration or activation: its data under the status the options name.
    QJsonObject refusedWithData(const QJsonObject& data) const;
    QJsonObject doConnect(const Fields& f, Session& s);
    QJsonObject signedInAction(const QString& action, const Fields& f, Session& s,
                               const Fault& fault, qint64 requestId);
    QJsonObject settings(const Fields& f, const Session& s, const Fault& fault);
    QJsonObject printTemplates(const Fields& f);
    QJsonObject setData(const Fields& f, const Session& s, const Fault& fault, qint64 requestId);

    struct Received
    {
        QString method;
        QString query;      // decoded
        QVariant rawQuery;  // as received; null when unknown
        QVariant userAgent; // null when the header was missing
    };
    qint64 logRequest(const Received& in, const QString& action, const QString& sub,
                      const QString& sess, const Fields& f, const Fault& fault);

    SimContext& m_ctx;
};
