/*
 * Gathers a reply's bytes in arrival order until take() hands them over and empties the list.
 */
#include "backoffice/ReplyBody.h"

#include <QNetworkReply>

#include <utility>

std::shared_ptr<ReplyBody> ReplyBody::collect(QNetworkReply* reply)
{
    auto body = std::make_shared<ReplyBody>();
    // Weak, so the connection does not keep the body alive after its owners drop it.
    std::weak_ptr<ReplyBody> weak = body;
    QObject::connect(reply, &QIODevice::readyRead, reply, [weak, reply] {
        if (const auto self = weak.lock()) {
            self->m_pieces << reply->readAll();
        }
    });
    return body;
}

QByteArrayList ReplyBody::take(QNetworkReply* reply)
{
    if (reply->bytesAvailable() > 0) {
        m_pieces << reply->readAll();
    }
    return std::exchange(m_pieces, {});
}
