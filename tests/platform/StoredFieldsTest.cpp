/*
 * Checks how stored fields survive the trip to bytes and back, and what decoding does with bytes
 * that hold no object. A counting store stands in for the real one, so a test can see whether
 * decoding asked for a damaged copy. Warnings pass through a Qt message handler into a shared
 * list, which is cleared before each decode that reads it.
 */
#include "platform/StoredFields.h"

#include "platform/FieldStore.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Counts the copies asked for; holds nothing itself.
class CopyCounter : public FieldStore
{
public:
    bool load() override { return true; }
    QString field(const QString&) const override { return {}; }
    void setField(const QString&, const QString&) override {}
    bool flush() override { return true; }
    QString keepDamagedCopy() override
    {
        ++copies;
        return QStringLiteral("/data/x.json.damaged-1");
    }
    int copies = 0;
};

// Qt takes a plain function pointer as message handler, which can capture nothing, so the list
// lives at namespace scope.
QStringList s_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg) {
        s_warnings << message;
    }
}

} // namespace

TEST(StoredFields, AnythingButAnObjectIsKeptAsideLoggedAndReadsAsNoFields)
{
    for (const QByteArray& bytes : {QByteArray(), QByteArray("{\"a\": \"b"), QByteArray("[1, 2]"),
                                    QByteArray("\"text\""), QByteArray("\x01\x02garbage")}) {
        SCOPED_TRACE(bytes.toStdString());
        CopyCounter store;
        // Starts filled, so the empty map expected below proves that decode removes old fields on
        // failure.
        QVariantMap fields{{QStringLiteral("old"), QStringLiteral("1")}};
        s_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(&collectWarnings);
        const bool ok =
            StoredFields::decode(bytes, store, QStringLiteral("Store /data/x.json"), fields);
        // Put back before the expectations, so that later messages reach the usual handler again.
        qInstallMessageHandler(previous);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(fields.isEmpty());
        EXPECT_EQ(store.copies, 1);
        EXPECT_EQ(s_warnings,
                  QStringList{QStringLiteral("Store /data/x.json is damaged; kept as "
                                             "/data/x.json.damaged-1, starting empty")});
    }
}

TEST(StoredFields, FieldsComeBackAsTheyWereWritten)
{
    const QVariantMap written{{QStringLiteral("name"), QStringLiteral("O'Brien \\ \"Ž\"")},
                              {QStringLiteral("empty"), QString()},
                              {QStringLiteral("line"), QStringLiteral("a\nb")}};
    const QByteArray bytes = StoredFields::encode(written);
    // Holds although one value is "a\nb": the newline inside it has to be written escaped.
    EXPECT_FALSE(bytes.contains('\n')); // compact: one line
    CopyCounter store;
    QVariantMap read{{QStringLiteral("stale"), QStringLiteral("x")}};
    EXPECT_TRUE(StoredFields::decode(bytes, store, QStringLiteral("Store"), read));
    EXPECT_EQ(read, written);
    EXPECT_EQ(store.copies, 0);
}
