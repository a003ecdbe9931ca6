#pragma once

#include "HttpReply.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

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

    HttpReply handle(const QHttpServerRequest& request);

private:
    using Fields = QMap<QString, QString>;

    QJsonObject dispatch(const QString& action, const Fields& f, Session& s, const Fault& fault,
                         qint64 requestId);
    QJsonObject doRegister(const Fields& f, const Fault& fault);
    QJsonObject doActivate(const Fields& f, const Fault& fault);
    QJsonObject doConnect(const Fields& f, Session& s);
    QJsonObject signedInAction(const QString& action, const Fields& f, Session& s,
                               const Fault& fault, qint64 requestId);
    QJsonObject settings(const Fields& f, const Session& s, const Fault& fault);
    QJsonObject printTemplates(const Fields& f);
    QJsonObject setData(const Fields& f, const Session& s, const Fault& fault, qint64 requestId);

    qint64 logRequest(const QString& method, const QString& action, const QString& sub,
                      const QString& sess, const QString& query, const Fields& f,
                      const Fault& fault);

    SimContext& m_ctx;
};
