/*
 * Checks the text form in which a map is stored: JSON, then Base64, then the two halves of that
 * text swapped. Fixed examples pin the exact result, round trips cover other lengths and contents,
 * and damaged texts have to give no value instead of a partial map.
 */
#include "core/StoreEncoding.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

TEST(StoreEncoding, ExampleObjectIsStoredWithItsHalvesSwapped)
{
    const QVariantMap object{{QStringLiteral("a"), QStringLiteral("1")}};
    // The JSON {"a":"1"} is 9 bytes long and gives the 12 characters eyJhIjoiMSJ9. Cut after 6,
    // the halves eyJhIj and oiMSJ9 change places.
    EXPECT_EQ(StoreEncoding::encode(object), "oiMSJ9eyJhIj");
    EXPECT_EQ(StoreEncoding::fromStoredText(QStringLiteral("oiMSJ9eyJhIj")), "eyJhIjoiMSJ9");
    EXPECT_EQ(StoreEncoding::decode(QStringLiteral("oiMSJ9eyJhIj")), object);
}

TEST(StoreEncoding, CutRuleUndoesItselfForEveryLength)
{
    // With 7 characters the cut falls after 3, ABC and DEFG, so the longer part comes first in the
    // stored text. The way back therefore has to cut after 4; cutting after 3 again would give
    // GABCDEF.
    EXPECT_EQ(StoreEncoding::toStoredText(QStringLiteral("ABCDEFG")), "DEFGABC");
    EXPECT_EQ(StoreEncoding::fromStoredText(QStringLiteral("DEFGABC")), "ABCDEFG");
    const QString all = QStringLiteral("ABCDEFGHIJK");
    for (int n = 0; n <= all.size(); ++n) {
        const QString text = all.left(n);
        EXPECT_EQ(StoreEncoding::fromStoredText(StoreEncoding::toStoredText(text)), text) << n;
    }
}

TEST(StoreEncoding, OddLengthStoredTextDecodes)
{
    // Another writer may leave out the "=" fill; its Base64 text then has an odd length.
    const QString base64 = QStringLiteral("eyJhYmMiOiIxIn0"); // {"abc":"1"} without fill
    // The 11 bytes of JSON need 15 characters without the fill and 16 with it.
    ASSERT_EQ(base64.size() % 2, 1);
    const QString stored = StoreEncoding::toStoredText(base64);
    EXPECT_EQ(StoreEncoding::decode(stored),
              (QVariantMap{{QStringLiteral("abc"), QStringLiteral("1")}}));
}

TEST(StoreEncoding, ObjectsRoundTrip)
{
    const QVariantMap cases[] = {
        {},
        {{QStringLiteral("a"), QStringLiteral("1")}},
        {{QStringLiteral("company_title"), QStringLiteral("Čevapčići d.o.o. \"Pri Žabi\" 's")},
         {QStringLiteral("empty"), QVariant::fromValue(nullptr)},
         {QStringLiteral("blank"), QString()},
         {QStringLiteral("markup"), QStringLiteral("<b>a\\b</b>\n\t{%x%}")}},
    };
    for (const QVariantMap& object : cases) {
        const QString stored = StoreEncoding::encode(object);
        // A null, a blank text, quotes, line breaks and letters outside ASCII all have to come
        // back unchanged.
        EXPECT_EQ(StoreEncoding::decode(stored), object) << stored.toStdString();
    }
    // An empty map is stored as an empty text, not as an encoded "{}".
    EXPECT_EQ(StoreEncoding::encode({}), QString());
    EXPECT_EQ(StoreEncoding::decode(QString()), QVariantMap());
    EXPECT_TRUE(
        StoreEncoding::decode(StoreEncoding::encode({{QStringLiteral("empty"), QVariant()}}))
            ->value(QStringLiteral("empty"))
            .isNull());
}

TEST(StoreEncoding, DamagedTextsGiveNothing)
{
    const QString notJson =
        StoreEncoding::toStoredText(QStringLiteral("bm90IGpzb24="));               // "not json"
    // Valid Base64 and valid JSON, but an array: decoding must insist on an object.
    const QString array = StoreEncoding::toStoredText(QStringLiteral("WyIxIl0=")); // ["1"]
    const QString cases[] = {
        QStringLiteral("%%%not base64%%%"),
        QStringLiteral("oiMSJ9eyJhI"), // cut short
        notJson,
        array,
        QStringLiteral("oiMSJ9eyJhIjé"),
    };
    for (const QString& text : cases) {
        // No value at all is different from the empty map that an empty text gives, so a caller
        // can tell damage from a new store.
        EXPECT_FALSE(StoreEncoding::decode(text).has_value()) << text.toStdString();
    }
}
