/*
 * Checks how the register's device identifier is created, stored and replaced, what its user agent
 * looks like, and how reply envelopes are judged. The fixture tests go through the settings store
 * in a temporary data folder, while the two plain tests call the generator and the parser
 * directly.
 */
#include "backoffice/DeviceId.h"
#include "backoffice/ApiResponse.h"
#include "backoffice/ZelvikAPI.h"
#include "core/Settings.h"

#include "support/TempDataDir.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

class DeviceIdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the settings are initialised, so that the secret store is already chosen when
        // they first read it.
        qputenv("ZELVIK_SECRET_STORE", "file");
        Settings::_init();
    }
    TempDataDir m_dir;
};

TEST_F(DeviceIdTest, FirstStartCreatesAnIdentifierThatLaterStartsKeep)
{
    ASSERT_TRUE(Settings::secret("deviceID").isEmpty());
    ZelvikAPI::_init("si");
    const QString id = ZelvikAPI::_deviceID();
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{64}$").match(id).hasMatch()) << id.toStdString();

    // A restart reads the store afresh and keeps the identifier.
    Settings::_init();
    // Read from the store before the API is initialised again, so an identifier created by that
    // call could not hide a lost one.
    EXPECT_EQ(Settings::secret("deviceID"), id);
    ZelvikAPI::_init("si");
    EXPECT_EQ(ZelvikAPI::_deviceID(), id);
}

TEST_F(DeviceIdTest, AStoredValueOfTheWrongLengthIsReplaced)
{
    // One character short of the required 64. Comparing the first 63 below shows that the value
    // was replaced, not padded by one character.
    const QString short63(63, QLatin1Char('a'));
    Settings::_writeLocalEncryptedSettings("deviceID", short63);
    ZelvikAPI::_init();
    EXPECT_EQ(ZelvikAPI::_deviceID().size(), 64);
    EXPECT_NE(ZelvikAPI::_deviceID().left(63), short63);
    EXPECT_EQ(Settings::secret("deviceID"), ZelvikAPI::_deviceID());
}

TEST_F(DeviceIdTest, UserAgentEndsInTheVersion)
{
    ZelvikAPI::_init();
    EXPECT_EQ(ZelvikAPI::_user_agent(), "Zelvik POS v" + Settings::_appVer());
    EXPECT_FALSE(Settings::_appVer().isEmpty());
}

TEST(DeviceId, IdentifiersUseTheWholeAlphabetAndDoNotRepeat)
{
    QSet<QString> ids;
    QSet<QChar> seen;
    // 200 identifiers of 64 characters give the 12,800 draws counted below.
    for (int i = 0; i < 200; ++i) {
        const QString id = DeviceId::generate();
        ASSERT_EQ(id.size(), DeviceId::kLength);
        ids.insert(id);
        for (const QChar c : id) {
            seen.insert(c);
        }
    }
    EXPECT_EQ(ids.size(), 200);
    // 12,800 draws from 62 characters reach every one of them.
    EXPECT_EQ(seen.size(), 62);
}

TEST(ApiResponse, StatusAndErrorAreComparedByValue)
{
    struct Case
    {
        const char* json;
        bool accepted, refused, expired;
    };
    // Numbers and numeric strings must give the same answer. Status 0 is a refusal, and error 1 on
    // top of it also means expired, while error 2 does not. Status 2 and "yes" are neither
    // accepted nor refused.
    const QList<Case> cases = {
        {R"({"status":1})", true, false, false},
        {R"({"status":"1"})", true, false, false},
        {R"({"status":0,"error":1})", false, true, true},
        {R"({"status":"0","error":"1"})", false, true, true},
        {R"({"status":0,"error":2})", false, true, false},
        {R"({"status":2})", false, false, false},
        {R"({"status":"yes"})", false, false, false},
    };
    for (const Case& c : cases) {
        const auto env = ApiResponse::parse(c.json);
        ASSERT_TRUE(env) << c.json;
        EXPECT_EQ(ApiResponse::isAccepted(*env), c.accepted) << c.json;
        EXPECT_EQ(ApiResponse::isRefused(*env), c.refused) << c.json;
        EXPECT_EQ(ApiResponse::isExpired(*env), c.expired) << c.json;
    }
    // Valid JSON is not enough: null, a number, an array and a string are rejected like HTML and
    // empty input, because an envelope must be an object.
    for (const char* notAnObject : {"<html></html>", "null", "1", "[1,2]", "\"x\"", ""}) {
        EXPECT_FALSE(ApiResponse::parse(notAnObject)) << notAnObject;
    }
}

} // namespace
