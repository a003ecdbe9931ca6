/*
 * Compares the ESC/POS bytes rendered from receipt markup with expected commands written as hex
 * text. Markup goes through the fixture's bytes() helper, and the invoice template set beforehand
 * decides the receipt width, which in turn decides how many Code 128 commands a long value is
 * split into. Tests that depend on the width therefore set the template before rendering. One test
 * decodes the commands back to text, so it checks the content without fixing every byte.
 */
#include "PrintingFixture.h"

#include "peripherals/Printing/EscPosRenderer.h"

namespace {

class EscPos : public PrintingFixture
{
};

struct BytesCase
{
    const char* name;
    const char* markup;
    const char* bytes;
};

// Sixty digits divide evenly into three parts of 20 or four parts of 15, the two splits checked
// byte by byte below.
const QString kSixty = QStringLiteral("0123456789").repeated(6);

} // namespace

TEST_F(EscPos, BlocksToBytes)
{
    // Padding stays outside the bold commands: "ab" in 6 columns on the right is four spaces, bold
    // on, the text, bold off. In the QR commands the two bytes after 1D 28 6B give the length of
    // what follows, so storing "123" takes 06 00, three bytes of parameters and three of data. The
    // closing 1B 61 30 is sent even where an unknown alignment sent no opening command.
    const BytesCase cases[] = {
        {"big bold right", R"(<text size="big" style="bold" cols="6" align="right">ab</text>)",
         "1B 21 10 20 20 20 20 1B 45 01 61 62 1B 45 00 1B 21 00"},
        {"small", R"(<text size="small">a</text>)", "1B 21 01 61 1B 21 00"},
        {"odd size only resets", R"(<text size="huge">a</text>)", "61 1B 21 00"},
        {"size kept when nothing yields", R"(<text size="big" empty="false"></text>)",
         "1B 21 10 1B 21 00"},
        {"bold covers value only", R"(<text style="bold" cols="4" align="center">ab</text>)",
         "20 1B 45 01 61 62 1B 45 00 20"},
        {"other style prints normal", R"(<text style="italic">a</text>)", "61"},
        {"new_line", "<new_line></new_line>", "0A"},
        {"qr size 5 centre", R"(<barcode type="1" size="5" align="center">123</barcode>)",
         "1B 61 31 1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 05 1D 28 6B 03 00 31 45 31 "
         "1D 28 6B 06 00 31 50 30 31 32 33 1D 28 6B 03 00 31 51 30 1B 61 30"},
        {"qr default", R"(<barcode>1</barcode>)",
         "1B 61 30 1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 04 1D 28 6B 03 00 31 45 31 "
         "1D 28 6B 04 00 31 50 30 31 1D 28 6B 03 00 31 51 30 1B 61 30"},
        {"qr right", R"(<barcode align="right" size="3">7</barcode>)",
         "1B 61 32 1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 03 1D 28 6B 03 00 31 45 31 "
         "1D 28 6B 04 00 31 50 30 37 1D 28 6B 03 00 31 51 30 1B 61 30"},
        {"type 3", R"(<barcode type="3">123</barcode>)",
         "1B 61 30 0A 1F 1C 05 01 03 00 31 32 33 1B 61 30"},
        {"type 7", R"(<barcode type="7" align="center">1</barcode>)",
         "1B 61 31 55 6E 6B 6E 6F 77 6E 1B 61 30"},
        {"odd align sends none", R"(<barcode type="3" align="top">1</barcode>)",
         "0A 1F 1C 05 01 01 00 31 1B 61 30"},
        {"empty barcode", R"(<barcode type="1"></barcode>)", ""},
    };
    for (const BytesCase& c : cases) {
        // Both sides are turned into spaced hex so that a failure prints readable bytes.
        EXPECT_EQ(bytes(QString::fromUtf8(c.markup)).toHex(' '), hex(c.bytes).toHex(' ')) << c.name;
    }
}

TEST_F(EscPos, Code128PartsFollowTheReceiptWidth)
{
    const QString markup = QStringLiteral("<barcode type=\"2\">") + kSixty + "</barcode>";

    setInvoiceTemplate(R"(<text cols="42"></text>)");
    QByteArray out = bytes(markup);
    // Left alignment, line feed, 1D 48 00, then the bar height, whose value is the byte at index 9
    // read further down.
    QByteArray head = hex("1B 61 30 0A 1D 48 00 1D 68 1E");
    ASSERT_TRUE(out.startsWith(head)) << out.toHex(' ').constData();
    out = out.mid(head.size());
    // Each part starts with its own number, 41, 42 or 43, which is 29, 2A or 2B as a code set C
    // byte. The next bytes are 01 and 23, since every 20-digit part of the value begins with 0123.
    // The length 0D counts the two bytes of 7B 43, the number and ten digit pairs; four command
    // bytes come before them.
    for (const char* lead : {"29 01 17", "2A 01 17", "2B 01 17"}) {
        EXPECT_TRUE(out.startsWith(hex("1D 6B 49 0D 7B 43") + hex(lead))) << lead;
        out = out.mid(4 + 13);
    }
    EXPECT_EQ(out, hex("1B 61 30"));

    setInvoiceTemplate(R"(<text cols="36"></text>)");
    out = bytes(markup);
    // Four parts use a three-digit number, so 441 and the 15 digits 012345678901234 make nine
    // pairs: 44 10 12 34 56 78 90 12 34. With 7B 43 that is 0B bytes.
    const QByteArray first = hex("1D 6B 49 0B 7B 43 2C 0A 0C 22 38 4E 5A 0C 22");
    EXPECT_EQ(out.mid(head.size(), first.size()).toHex(' '), first.toHex(' '));
    EXPECT_EQ(out.count(QByteArray("\x1D\x6B\x49", 3)), 4);

    // Bar heights by size.
    const std::pair<const char*, char> heights[] = {
        {"3", 25}, {"4", 30}, {"5", 35}, {"6", 40}, {"9", 30}};
    for (const auto& [size, height] : heights) {
        const QByteArray b = bytes(QStringLiteral("<barcode type=\"2\" size=\"%1\">12</barcode>")
                                       .arg(QString::fromLatin1(size)));
        EXPECT_EQ(b.mid(9, 1), QByteArray(1, height)) << size;
    }
}

// Every digit of a value reaches a command, whatever its length, and digits stay digits.
TEST_F(EscPos, Code128CoversEveryDigit)
{
    // Decodes one command's data back to its text, as a scanner reads code sets C and B.
    const auto decode = [](const QByteArray& data) {
        QString text;
        bool setC = false;
        for (qsizetype i = 0; i < data.size(); ++i) {
            // In set C a byte holds a pair from 00 to 99, and "{" is 123, so it cannot be mistaken
            // for data there.
            if (data.at(i) == '{' && i + 1 < data.size() &&
                (data[i + 1] == 'C' || data[i + 1] == 'B')) {
                setC = data[i + 1] == 'C';
                ++i;
                continue;
            }
            if (setC)
                text += QStringLiteral("%1").arg(int(static_cast<unsigned char>(data[i])), 2, 10,
                                                 QLatin1Char('0'));
            else
                text += QLatin1Char(data[i]);
        }
        return text;
    };
    const auto parts = [&](const QByteArray& out) {
        QStringList list;
        qsizetype at = out.indexOf(QByteArray("\x1D\x6B\x49", 3));
        while (at >= 0) {
            const int length = static_cast<unsigned char>(out.at(at + 3));
            list.append(decode(out.mid(at + 4, length)));
            // The search goes on behind the data, using the length byte, so data is not scanned
            // for a command start.
            at = out.indexOf(QByteArray("\x1D\x6B\x49", 3), at + 4 + length);
        }
        return list;
    };
    struct Case
    {
        int columns;
        QString value;
    };
    const QString fiftyNine =
        QStringLiteral("00000000000000000000000000000000000000012345678000000000000");
    // The long zero runs reveal a part that loses leading zeros, and the letter in 12A45 has no
    // code in set C.
    const Case cases[] = {{42, fiftyNine}, {36, fiftyNine}, {30, fiftyNine}, {20, fiftyNine},
                          {42, kSixty},    {42, "1"},       {36, "12345"},   {42, "12A45"}};
    for (const Case& c : cases) {
        setInvoiceTemplate(QStringLiteral("<text cols=\"%1\"></text>").arg(c.columns));
        const QStringList got =
            parts(bytes(QStringLiteral("<barcode type=\"2\">") + c.value + "</barcode>"));
        const int n = EscPosRenderer::code128Parts(c.columns);
        // The number of commands depends on the width alone: "1" at 42 columns still gives three,
        // two of them carrying only their part number.
        ASSERT_EQ(got.size(), n) << c.columns;
        QString joined;
        for (int i = 0; i < n; ++i) {
            const QString prefix =
                (n == 4 ? QStringLiteral("44") : QStringLiteral("4")) + QString::number(i + 1);
            ASSERT_TRUE(got[i].startsWith(prefix)) << got[i].toStdString();
            joined += got[i].mid(prefix.size());
        }
        EXPECT_EQ(joined, c.value) << c.columns << " " << c.value.toStdString();
    }
    // An odd last digit goes in code set B as itself.
    EXPECT_EQ(EscPosRenderer::generateBarcodeBytes("415").toHex(' '),
              hex("1D 6B 49 06 7B 43 29 7B 42 35").toHex(' '));
}

TEST_F(EscPos, LongTypeThreeIsSentAsQr)
{
    const QString value(300, QLatin1Char('9'));
    const QByteArray out = bytes(QStringLiteral("<barcode type=\"3\">") + value + "</barcode>");
    // 300 digits and three parameter bytes make 303, or 012F, sent low byte first as 2F 01.
    EXPECT_TRUE(out.contains(hex("1D 28 6B 2F 01 31 50 30")));
    EXPECT_FALSE(out.contains(hex("1F 1C 05 01")));
}

TEST_F(EscPos, TextEncodedInTheRunsCharacterSet)
{
    const QString markup = QStringLiteral("<text cols=\"6\" align=\"right\">ČAŠA</text>");
    // Padding counts characters, not bytes: the four letters take six bytes in UTF-8 but still get
    // two spaces in 6 columns.
    EXPECT_EQ(bytes(markup, {}, "cp852"), hex("20 20 AC 41 E6 41"));
    EXPECT_EQ(bytes(markup, {}, ""), QByteArray("  CASA"));
    EXPECT_EQ(bytes(markup, {}, "windows-1250"), hex("20 20 C8 41 8A 41"));
}
