#pragma once

#include <QByteArrayList>

#include <memory>

class QNetworkReply;

// The body of a back-office reply, taken piece by piece as it arrives, so that the UI thread
// never copies a large reply whole: the pieces are joined where the reply is read (on a
// worker, ApiResponse::parseOffThread).
class ReplyBody
{
public:
    // Starts taking what `reply` receives, for as long as the reply and the returned body live.
    static std::shared_ptr<ReplyBody> collect(QNetworkReply* reply);
    // Every piece in order: those taken so far and what is still buffered in `reply`.
    QByteArrayList take(QNetworkReply* reply);

private:
    QByteArrayList m_pieces;
};
