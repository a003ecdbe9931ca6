#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// The reply envelope of every back-office request: {status, error, sess, data}. Status and
// error are compared by numeric value, so the text "1" counts as 1.
class ApiResponse
{
public:
    // The reply as an envelope; nothing when the text is not a JSON object.
    // With `rawData` the member `data` stays its JSON text (a QByteArray), unparsed, so that a
    // large payload can be read one element at a time (JsonScan).
    static std::optional<QVariantMap> parse(const QByteArray& body, bool rawData = false);
    // The same on a worker thread, as the text of a large reply takes longer to read than a
    // frame lasts: the body's pieces are joined there, and `done` gets what parse() gives of
    // them, on the UI thread, always after the call.
    static void parseOffThread(const QByteArrayList& pieces, bool rawData,
                               std::function<void(const std::optional<QVariantMap>&)> done);

    static bool hasStatus(const QVariantMap& envelope);
    static double status(const QVariantMap& envelope);
    static bool isAccepted(const QVariantMap& envelope); // status 1
    static bool isRefused(const QVariantMap& envelope);  // status 0
    static bool isExpired(const QVariantMap& envelope);  // status 0 with error 1
    static QString sess(const QVariantMap& envelope);
    static QVariant data(const QVariantMap& envelope);

    // A value read as a number: numbers as they are, texts by their numeric reading, anything
    // else (or an unreadable text) as not-a-number.
    static double numeric(const QVariant& value);
};
