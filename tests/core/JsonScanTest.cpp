/*
 * Checks a scanner that finds JSON values as begin and end offsets into the original bytes. The
 * second test walks one document downwards: each span returned for a member or element is passed,
 * with the same full text, to the next call, and a value is parsed only where it is compared.
 */
#include "core/JsonScan.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QString spanText(const QByteArray& text, const std::optional<JsonScan::Span>& span)
{
    return span ? QString::fromUtf8(text.mid(span->begin, span->end - span->begin))
                : QStringLiteral("<none>");
}

TEST(JsonScanTest, ValuesEndWhereTheirTextEnds)
{
    // Brackets inside strings must not count, and in "x\\" the second backslash is itself escaped,
    // so the quote after it closes the string. A value cut short gives no span.
    const QList<std::pair<QByteArray, QString>> cases = {
        {R"(  {"a":[1,{"b":"}]"}],"c":"\"{"} tail)", R"({"a":[1,{"b":"}]"}],"c":"\"{"})"},
        {R"("x\\" , 1)", R"("x\\")"},
        {"-12.5e3,", "-12.5e3"},
        {"null]", "null"},
        {R"({"a":"cut)", "<none>"},
        {R"([1,[2,3])", "<none>"},
        {"   ", "<none>"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(spanText(text, JsonScan::value(text)), expected) << text.constData();
    }
}

TEST(JsonScanTest, MembersAndElementsAreFoundWithoutParsingThem)
{
    const QByteArray text = R"({"status":1, "data" : {"arts":[{"id":1},{"id":2,"t":"a,b"}],
        "cats":[], "links":[ ]}, "sess":"s1"})";
    const auto top = JsonScan::members(text, {0, text.size()});
    ASSERT_TRUE(top.has_value());
    ASSERT_EQ(top->size(), 3);
    EXPECT_EQ(top->at(1).first, "data");
    const auto data = JsonScan::members(text, top->at(1).second);
    ASSERT_TRUE(data.has_value());
    ASSERT_EQ(data->size(), 3);
    const auto arts = JsonScan::elements(text, data->at(0).second);
    ASSERT_TRUE(arts.has_value());
    ASSERT_EQ(arts->size(), 2);
    EXPECT_EQ(JsonScan::parse(text, arts->at(1)).toObject().value("t"), "a,b");
    EXPECT_EQ(JsonScan::elements(text, data->at(1).second)->size(), 0);
    EXPECT_EQ(JsonScan::elements(text, data->at(2).second)->size(), 0);
    EXPECT_EQ(JsonScan::parse(text, top->at(2).second), "s1");
    EXPECT_EQ(JsonScan::parse(text, top->at(0).second).toDouble(), 1);

    // Not an object, not an array, broken between members.
    EXPECT_FALSE(JsonScan::members(text, arts->at(0)).value().isEmpty());
    EXPECT_FALSE(JsonScan::members(text, data->at(0).second).has_value());
    EXPECT_FALSE(JsonScan::elements(text, top->at(1).second).has_value());
    const QByteArray broken = R"({"a":1 "b":2})";
    EXPECT_FALSE(JsonScan::members(broken, {0, broken.size()}).has_value());
    // The six bytes form an object whose member has no value; parse answers undefined.
    EXPECT_TRUE(JsonScan::parse(QByteArray("{\"a\":}"), {0, 6}).isUndefined());
}

} // namespace
