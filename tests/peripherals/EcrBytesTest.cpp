/*
 * Pins the bytes exchanged with the payment terminal in both directions. Requests are built as
 * tagged text by EcrRequest, framed by EcrProtocol::frame and compared with literal bytes; replies
 * are built by the local helpers and read back through formatECRresponse into a map of named
 * values. EcrStream is tested as the step before that reading, where raw input is cut into frames
 * and single reply bytes. A stream carries bytes from one feed to the next, and the address test
 * carries settings from row to row, so the order of steps matters in both.
 */
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "peripherals/Bankart/EcrProtocol.h"
#include "peripherals/Bankart/EcrRequest.h"
#include "peripherals/Bankart/EcrStream.h"
#include "peripherals/Bankart/PaymentBankart.h"
#include "peripherals/Bankart/TerminalAddress.h"
#include "peripherals/Bankart/TerminalResponse.h"

#include "support/TempDataDir.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

QByteArray hexBytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// Between two values a run of n separators stands for n - 1 empty fields, so fs(11) skips ten
// positions.
QByteArray fs(int n)
{
    return QByteArray(n, EcrProtocol::FS);
}

// A terminal message: fields each closed by FS, framed.
QByteArray message(const QList<QByteArray>& fields, bool closeLast = true)
{
    // The payload runs from the first field through ETX. With closeLast false the last field runs
    // straight into ETX, which FieldsWithoutClosingSeparator relies on.
    QByteArray payload;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        payload += fields[i];
        if (closeLast || i + 1 < fields.size()) {
            payload += EcrProtocol::FS;
        }
    }
    payload += EcrProtocol::ETX;
    // The check byte covers the payload with its ETX but neither STX, so it is computed after ETX
    // is appended and without the two bytes in front.
    return QByteArray(2, EcrProtocol::STX) + payload +
           static_cast<char>(EcrProtocol::calculateLRC(payload));
}

// Builds the 40 fields of a final message; positions not set here stay empty so that later fields
// keep their index. An empty display selects the default text, so no caller can get an empty field
// 20 from this helper, while an empty emv does leave field 23 empty.
QList<QByteArray> finalFields(const QByteArray& emv = {}, const QByteArray& display = {})
{
    QList<QByteArray> f(40);
    // The adjacent literals join into one field of 36 characters with no separator inside, so it
    // can only be cut by fixed widths. 140326 is day, month and year and comes back as 2026-03-14.
    f[0] = "10"
           "01"
           "02"
           "0042"
           "01"
           "02"
           "123456"
           "0007"
           "140326"
           "093005";
    // Amounts travel as whole cents without a decimal point: 1250 here and in field 36 both read
    // back as 12.5.
    f[1] = "1250";
    f[3] = "+0";
    f[4] = "978";
    f[5] = "C";
    f[6] = "5413330089010019";
    f[7] = "2812";
    f[10] = "654321";
    f[11] = "BK004711";
    f[12] = "000000000123456";
    f[13] = "MASTERCARD";
    f[20] = display.isEmpty() ? QByteArray("ODOBRENO            HVALA") : display;
    f[23] = emv;
    // CardNumberMaskAndRedactedFrame searches the redacted frame for exactly this text, so the two
    // must change together.
    f[32] = "1234ABCD5678EF90";
    f[36] = "1250";
    return f;
}

TEST(EcrBytes, LinkTestFrameIsTheFortySevenBytes)
{
    const QByteArray frame =
        EcrProtocol::frame(EcrRequest::test().payloadText(), QStringLiteral("utf-8"));
    // The length is 2 STX, 23 characters of text, 20 separators, ETX and the check byte, 47 in
    // all. The check byte is the XOR from the header through ETX. The header gives 31, "0" gives
    // 30, "+0" gives 1B, "978" gives 36, "08" gives 08 and ETX is 03; the even number of
    // separators cancels out. Step by step that is 31, 01, 1A, 2C, 24, 27.
    const QByteArray expected = QByteArray(2, EcrProtocol::STX) + "000000000000100" + fs(1) + "0" +
                                fs(2) + "+0" + fs(1) + "978" + fs(11) + "08" + fs(5) +
                                EcrProtocol::ETX + char(0x27);
    EXPECT_EQ(frame.size(), 47);
    EXPECT_EQ(frame, expected);
}

TEST(EcrBytes, SaleOfTwelveFiftyWithBothReceiptFlags)
{
    const QByteArray off =
        EcrProtocol::frame(EcrRequest::sale(12.50, false).payloadText(), QStringLiteral("utf-8"));
    const QByteArray on =
        EcrProtocol::frame(EcrRequest::sale(12.50, true).payloadText(), QStringLiteral("utf-8"));
    // Three bytes more than the link test, because 1250 takes the place of 0 in field 1.
    EXPECT_EQ(off.size(), 50);
    // Asking for the receipt turns header position 12, counted from 0, from 1 into 0. The two
    // digits differ in their lowest bit only, so the XOR moves by that same bit, from 10 to 11.
    EXPECT_EQ(static_cast<quint8>(off.back()), 0x10);
    EXPECT_EQ(static_cast<quint8>(on.back()), 0x11);
    EXPECT_EQ(EcrProtocol::fields(off).value(0), QStringLiteral("000000000001100"));
    EXPECT_EQ(EcrProtocol::fields(on).value(0), QStringLiteral("000000000001000"));
    EXPECT_EQ(EcrProtocol::fields(off).value(1), QStringLiteral("1250"));
    // A field counts when a separator closes it; the ETX and check byte behind the last separator
    // are not a field.
    EXPECT_EQ(EcrProtocol::fields(off).size(), 20);
}

TEST(EcrBytes, AmountsInCents)
{
    // Halves round upwards, not away from zero: 12.5 becomes 13 but -12.5 becomes -12. 1.005 has
    // no exact double and lies just below, so it gives 100, while 2.55, also just below its
    // written value, still rounds to 255.
    const QList<std::pair<double, qint64>> cases = {{0.125, 13},  {-0.125, -12}, {2.55, 255},
                                                    {1.005, 100}, {12.5, 1250},  {0, 0}};
    for (const auto& [amount, cents] : cases) {
        EXPECT_EQ(EcrProtocol::amountToCents(amount), cents) << amount;
    }
    // payloadText still spells the separator as the tag <FS>, so section 1 is the amount field,
    // sign included.
    EXPECT_EQ(EcrRequest::sale(-0.125, false).payloadText().section(QStringLiteral("<FS>"), 1, 1),
              QStringLiteral("-12"));
}

TEST(EcrBytes, VoidCarriesTheSaleNumberInItsHeader)
{
    // Positions 10 and 11 hold 10 where a sale has 01. The sale number follows the usual 15
    // characters with its leading zeros, hence 21.
    const QString head = EcrRequest::voidOf(QStringLiteral("000123"), 12.5).header();
    EXPECT_EQ(head.size(), 21);
    EXPECT_EQ(head.mid(10, 2), QStringLiteral("10"));
    EXPECT_EQ(head.mid(12, 1), QStringLiteral("1"));
    EXPECT_EQ(head.mid(15), QStringLiteral("000123"));
}

TEST(EcrBytes, PrintPartCarriesLineAndClosingLines)
{
    const QStringList parts = PaymentBankart::printParts(QStringLiteral("1ABC"));
    ASSERT_EQ(parts.size(), 1);
    // printParts has already closed the last line with <CR>, so the appended text can begin
    // directly with the next line's leading 1.
    const QString text = parts.first() + QStringLiteral("1<CR>1<CR><FF>");
    const QByteArray frame =
        EcrProtocol::frame(EcrRequest::print(text).payloadText(), QStringLiteral("utf-8"));
    const QByteArray field16 = frame.split(EcrProtocol::FS).value(16);
    // The tag <FF> becomes the byte FF, not the ASCII form feed 0C.
    EXPECT_EQ(field16, hexBytes("31 41 42 43 0D 31 0D 31 0D FF"));
    // A "<" that opens no tag vanishes; a character whose bytes hold a control byte is "?".
    EXPECT_EQ(EcrProtocol::string2ECRbytes(QStringLiteral("1a<b<CR")), QByteArray("1abCR"));
    // U+02D9 is the byte FF in windows-1250, the same byte the tag <FF> produces, hence the
    // question mark. U+010D is E8 there and passes.
    EXPECT_EQ(
        EcrProtocol::string2ECRbytes(QStringLiteral("x\u02D9y"), QStringLiteral("windows-1250")),
        QByteArray("x?y"));
    EXPECT_EQ(
        EcrProtocol::string2ECRbytes(QStringLiteral("\u010D"), QStringLiteral("windows-1250")),
        QByteArray("\xE8"));
    EXPECT_EQ(EcrProtocol::string2ECRbytes(QStringLiteral("<STX><ETX><ACK><NAK><FS><CR><FF>")),
              hexBytes("02 03 06 15 1C 0D FF"));
}

TEST(EcrBytes, PrintPartsOfEighteenLines)
{
    auto lines = [](int n) {
        QStringList l;
        for (int i = 0; i < n; ++i) {
            l << QStringLiteral("1L%1").arg(i);
        }
        return l.join(QStringLiteral("<CR>"));
    };
    EXPECT_EQ(PaymentBankart::printParts(lines(1)).size(), 1);
    const QStringList twenty = PaymentBankart::printParts(lines(20));
    ASSERT_EQ(twenty.size(), 2);
    EXPECT_EQ(twenty[0].count(QStringLiteral("<CR>")), 18);
    EXPECT_EQ(twenty[1], QStringLiteral("1L18<CR>1L19<CR>"));
    const QStringList thirtySix = PaymentBankart::printParts(lines(36));
    // 36 lines fill two parts exactly and still yield a third, empty one, so a caller has to
    // expect an empty last part.
    ASSERT_EQ(thirtySix.size(), 3);
    EXPECT_EQ(thirtySix[2], QString());
}

TEST(EcrBytes, BytesToTaggedTextAndCheckByte)
{
    EXPECT_EQ(EcrProtocol::ECRbytes2String({}), QString());
    // Bytes without a tag read as Latin-1: E8 is U+00E8 here, although the same byte means U+010D
    // in windows-1250.
    EXPECT_EQ(EcrProtocol::ECRbytes2String(hexBytes("02 41 1C 0D FF E8 03")),
              QStringLiteral("<STX>A<FS><CR><FF>\u00E8<ETX>"));
    EXPECT_EQ(EcrProtocol::calculateLRC({}), 0);
    const QByteArray good = message({"20010100TEXT"});
    QByteArray bad = good;
    bad.back() = static_cast<char>(bad.back() ^ 0x01);
    EXPECT_TRUE(EcrProtocol::checkLRC(good));
    EXPECT_FALSE(EcrProtocol::checkLRC(bad));
    // The check value of no bytes is 0, yet an empty frame must not pass as valid.
    EXPECT_FALSE(EcrProtocol::checkLRC({}));
}

TEST(EcrBytes, StatusAndErrorMessages)
{
    // The check byte 0 does not match the XOR of this payload, which is 76, and the message is
    // read all the same: formatECRresponse parses only, and checkLRC is a separate step for the
    // caller. The text starts after eight characters and ends at ETX when no separator closes it.
    const QByteArray noFs =
        QByteArray(2, EcrProtocol::STX) + "20010100VSTAVITE KARTICO" + EcrProtocol::ETX + char(0);
    const QVariantMap status = EcrProtocol::formatECRresponse(noFs);
    EXPECT_EQ(status.value("identifier").toString(), QStringLiteral("20"));
    EXPECT_EQ(status.value("display_msg").toString(), QStringLiteral("VSTAVITE KARTICO"));
    const QVariantMap error = EcrProtocol::formatECRresponse(message({"22010100PREKINJENO"}));
    EXPECT_EQ(error.value("display_msg").toString(), QStringLiteral("PREKINJENO"));
    const QVariantMap other = EcrProtocol::formatECRresponse(message({"55xyz"}));
    // An identifier with no known layout yields the identifier alone; the rest of the message is
    // dropped.
    EXPECT_EQ(other, (QVariantMap{{"identifier", "55"}}));
}

TEST(EcrBytes, FinalMessageIsReadWhole)
{
    // Tag, length and value as hex text: 4F with length 07 takes the next 14 digits as aid_number,
    // and 9F26 with length 08 takes the next 16 as reference_id.
    const QByteArray emv = "4F07A00000000410109F260811223344556677889F2701809F360200";
    const QVariantMap r = EcrProtocol::formatECRresponse(message(finalFields(emv)));
    EXPECT_EQ(r.value("identifier").toString(), "10");
    EXPECT_EQ(r.value("terminal_id").toString(), "01");
    EXPECT_EQ(r.value("source_id").toString(), "02");
    EXPECT_EQ(r.value("seq_number").toString(), "0042");
    EXPECT_EQ(r.value("trans_type").toString(), "01");
    EXPECT_EQ(r.value("trans_flag").toString(), "02");
    EXPECT_EQ(r.value("trans_number").toString(), "123456");
    EXPECT_EQ(r.value("batch_number").toString(), "0007");
    EXPECT_EQ(r.value("trans_date").toString(), "2026-03-14");
    EXPECT_EQ(r.value("trans_time").toString(), "09:30:05");
    EXPECT_DOUBLE_EQ(r.value("trans_amount").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(r.value("trans_amount2").toDouble(), 12.5);
    EXPECT_EQ(r.value("amount_currency").toString(), "978");
    EXPECT_EQ(r.value("tid_number").toString(), "BK004711");
    EXPECT_EQ(r.value("company_name").toString(), "MASTERCARD");
    EXPECT_EQ(r.value("display_msg").toString(), "ODOBRENO");
    EXPECT_EQ(r.value("aid_number").toString(), "A0000000041010");
    EXPECT_EQ(r.value("reference_id").toString(), "1122334455667788");
    // Card data is never kept whole.
    EXPECT_EQ(r.value("card_number").toString(), "541333******0019");
    // Holds for a missing key as well as for an empty value, since both convert to an empty
    // string.
    EXPECT_EQ(r.value("pin_block").toString(), QString());
}

TEST(EcrBytes, ReferenceFallsBackToTheDigest)
{
    const QVariantMap r = EcrProtocol::formatECRresponse(message(finalFields()));
    // Without a usable 9F26 the reference is the middle 16 of the 32 hex digits of an MD5 over
    // terminal id, transaction number, date and time. Date and time go in as already reformatted,
    // so another output format would change every such reference.
    const QString expected = QString::fromLatin1(QCryptographicHash::hash("BK004711"
                                                                          "123456"
                                                                          "2026-03-14"
                                                                          "09:30:05",
                                                                          QCryptographicHash::Md5)
                                                     .toHex()
                                                     .mid(8, 16));
    EXPECT_EQ(r.value("reference_id").toString(), expected);
    // A 9F26 without a 9F27 behind it falls back too.
    EXPECT_EQ(
        TerminalResponse::referenceId("9F26081122", "BK004711", "123456", "2026-03-14", "09:30:05"),
        expected);
}

TEST(EcrBytes, DisplayTextCuts)
{
    // The text is cut at the first run of two or more spaces, and a single space stays. A field
    // that starts with such a run is kept whole, later runs included.
    const QList<std::pair<QString, QString>> cases = {
        {"ODOBRENO   HVALA", "ODOBRENO"},
        {"ODOBRENO HVALA", "ODOBRENO HVALA"},
        {"  ODOBRENO  HVALA", "  ODOBRENO  HVALA"},
        {"A  B", "A"},
        {"", ""},
    };
    for (const auto& [field, shown] : cases) {
        EXPECT_EQ(TerminalResponse::displayText(field), shown) << field.toStdString();
    }
}

TEST(EcrBytes, FieldsWithoutClosingSeparator)
{
    QList<QByteArray> f = finalFields();
    f.resize(37); // field 36 is the last one
    // Both messages carry 1250 in field 36. Only the closed one yields it, because an unclosed
    // last field is not counted and its amount then reads as 0.
    const QVariantMap kept = EcrProtocol::formatECRresponse(message(f, true));
    const QVariantMap lost = EcrProtocol::formatECRresponse(message(f, false));
    EXPECT_DOUBLE_EQ(kept.value("trans_amount2").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(lost.value("trans_amount2").toDouble(), 0);
    EXPECT_EQ(lost.value("offline_crypto").toString(), QString());
    // Amounts that are missing, empty or no number read as 0.
    EXPECT_DOUBLE_EQ(TerminalResponse::amount(QString()), 0);
    EXPECT_DOUBLE_EQ(TerminalResponse::amount(QStringLiteral("abc")), 0);
    EXPECT_DOUBLE_EQ(TerminalResponse::amount(QStringLiteral("1")), 0.01);
}

TEST(EcrBytes, CardNumberMaskAndRedactedFrame)
{
    // The first six and last four digits stay, with one star for each digit between: 16 digits
    // give 6 stars, 19 give 9. Ten digits leave nothing between, and masking a masked number
    // changes nothing.
    const QList<std::pair<QString, QString>> cases = {
        {"5413330089010019", "541333******0019"},
        {"541333******0019", "541333******0019"},
        {"4111111111111111111", "411111*********1111"},
        {"1234567890", "1234567890"},
        {"", ""},
    };
    for (const auto& [number, masked] : cases) {
        EXPECT_EQ(TerminalResponse::maskCardNumber(number), masked) << number.toStdString();
    }
    const QByteArray frame = message(finalFields());
    const QByteArray redacted = TerminalResponse::redactedFrame(frame);
    EXPECT_FALSE(redacted.contains("5413330089010019"));
    EXPECT_TRUE(redacted.contains("541333******0019"));
    EXPECT_FALSE(redacted.contains("1234ABCD5678EF90"));
    // Redaction keeps the number of separators, so field positions in a redacted frame still match
    // the original.
    EXPECT_EQ(redacted.count(EcrProtocol::FS), frame.count(EcrProtocol::FS));
    const QByteArray status = message({"20010100TEXT"});
    EXPECT_EQ(TerminalResponse::redactedFrame(status), status);
}

TEST(EcrBytes, StreamCutsItems)
{
    EcrStream stream;
    const QByteArray msg = message({"20010100TEXT"});
    // An ACK and a whole frame in one read are two items.
    EXPECT_EQ(stream.feed(QByteArray(1, EcrProtocol::ACK) + msg),
              (QList<QByteArray>{QByteArray(1, EcrProtocol::ACK), msg}));
    // A frame in pieces waits for the rest, also when the piece ends at its ETX.
    const qsizetype etx = msg.indexOf(EcrProtocol::ETX);
    EXPECT_TRUE(stream.feed(msg.left(5)).isEmpty());
    // This piece starts at index 5 and is etx - 4 bytes long, so its last byte is the ETX itself.
    // The frame is complete only with the check byte, which opens the next read.
    EXPECT_TRUE(stream.feed(msg.mid(5, etx - 4)).isEmpty());
    EXPECT_EQ(stream.feed(msg.mid(etx + 1) + QByteArray(1, EcrProtocol::NAK)),
              (QList<QByteArray>{msg, QByteArray(1, EcrProtocol::NAK)}));
    EXPECT_FALSE(stream.hasPartial());
    // Bytes outside a frame are one item up to the next frame or reply byte.
    EXPECT_EQ(stream.feed("xy" + msg), (QList<QByteArray>{"xy", msg}));
}

TEST(EcrBytes, StreamTakesFramesUpToItsLimit)
{
    const qsizetype max = EcrStream::kMaxFrameBytes;
    // A frame of n bytes in all: STX STX, filler, ETX and the check byte; or without its end.
    auto frame = [](qsizetype n, bool ended) {
        // The filler takes n - 4 bytes, leaving room for two STX and two bytes at the end. The
        // check byte 41 is wrong for any n, as the true one is 03 or 42, so a frame the stream
        // hands out has not been verified.
        QByteArray f = QByteArray(2, EcrProtocol::STX) + QByteArray(n - 4, 'A');
        return ended ? f + EcrProtocol::ETX + char(0x41) : f + "AA";
    };
    const struct
    {
        qsizetype bytes;
        bool ended;
        int items;
        bool overflowed;
    } cases[] = {
        {max, true, 1, false},      // the longest frame taken
        {max + 1, true, 0, true},   // one byte more is refused, although it ends
        {max - 1, false, 0, false}, // still open, may yet end
        {max, false, 0, true},      // open at the limit: it never will
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << (c.ended ? " ended" : " open"));
        // Overflow lasts until clear(), so each case needs its own stream.
        EcrStream stream;
        const QByteArray bytes = frame(c.bytes, c.ended);
        QList<QByteArray> items;
        // In pieces, as a fast terminal's bytes arrive.
        for (qsizetype at = 0; at < bytes.size(); at += 1000) {
            items += stream.feed(bytes.mid(at, 1000));
        }
        EXPECT_EQ(items.size(), c.items);
        EXPECT_EQ(stream.overflowed(), c.overflowed);
        if (c.overflowed) {
            // What is held stays within the limit, and nothing more is taken.
            EXPECT_LE(stream.partial().size(), max);
            EXPECT_TRUE(stream.feed(QByteArray(1, EcrProtocol::ACK)).isEmpty());
            stream.clear();
            EXPECT_EQ(stream.feed(QByteArray(1, EcrProtocol::ACK)).size(), 1);
        }
    }
}

} // namespace

namespace {

TEST(TerminalAddressArgument, SetsTheLanTerminal)
{
    TempDataDir dir;
    Settings::_init();
    // The rows share one settings store and must stay in this order: the last three expect the
    // address and port left by the second, which shows that a bad or absent argument overwrites
    // nothing. 99999 is above the highest port, 65535.
    const struct
    {
        QStringList args;
        QString address;
        QString port;
    } cases[] = {
        {{"zelvik-pos", "--pos-terminal", "127.0.0.1:1500"}, "127.0.0.1", "1500"},
        {{"zelvik-pos", "--pos-terminal=127.0.0.1:41234"}, "127.0.0.1", "41234"},
        {{"zelvik-pos", "--pos-terminal", "127.0.0.1"}, "127.0.0.1", "41234"}, // no port: ignored
        {{"zelvik-pos", "--pos-terminal", "127.0.0.1:99999"}, "127.0.0.1", "41234"},
        {{"zelvik-pos"}, "127.0.0.1", "41234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        TerminalAddress::applyArguments(c.args);
        EXPECT_EQ(Settings::text(SettingsKeys::pos_terminal_type), "LAN");
        EXPECT_EQ(Settings::text(SettingsKeys::pos_terminal_LAN_address), c.address);
        EXPECT_EQ(Settings::text(SettingsKeys::pos_terminal_LAN_port), c.port);
    }
}

} // namespace
