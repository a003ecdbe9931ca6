/*
 * Checks how receipt markup and data turn into printer bytes, terminal text or a page. Most tests
 * pass through the fixture's bytes() or ecr(), so they see the finished output and not the
 * parser's steps. The rules fall into three groups: layout of a block in columns, filling of
 * placeholders, and what counts as a block at all. The widest column count is kept between calls
 * until the next parse, so the test for it depends on the order of its calls.
 */
#include "PrintingFixture.h"

namespace {

class PrintTemplate : public PrintingFixture
{
};

// One row of the table below: markup and data go in, and the output must equal expected exactly,
// including spaces and line ends. The name is printed when a row fails.
struct MarkupCase
{
    const char* name;
    const char* markup;
    QVariantMap data;
    const char* expected;
};

// Builds the data map of a case; if a key is given twice, the later value stays.
QVariantMap values(std::initializer_list<std::pair<QString, QVariant>> list)
{
    QVariantMap m;
    for (const auto& [k, v] : list)
        m.insert(k, v);
    return m;
}

} // namespace

// The layout and fill rules, seen through the byte output in UTF-8.
TEST_F(PrintTemplate, LayoutAndFillRules)
{
    // Two rows, so a container that repeats gives "ab", and a document value "D" that overrides
    // both gives "DD".
    const QVariantList rows{values({{"n", "a"}}), values({{"n", "b"}})};
    // Some results need working out. Centring "abc" in 10 columns leaves 7 spaces, 3 on the left
    // and 4 on the right. A two-character fill is repeated once per column, so 20 columns give 40
    // characters. With empty="false" a block prints nothing when it has no text and otherwise ends
    // its line. A null or absent value leaves the placeholder standing, while 0 prints as "0". A
    // column count of "4px" is read as 4, but one in single quotes is not seen, so the text keeps
    // its own width.
    const MarkupCase cases[] = {
        {"right fill", R"(<text cols="5" align="right">{%v%}</text>)", values({{"v", "12"}}),
         "   12"},
        {"left fill", R"(<text cols="5" align="left">{%v%}</text>)", values({{"v", "12"}}),
         "12   "},
        {"default left", R"(<text cols="5">{%v%}</text>)", values({{"v", "12"}}), "12   "},
        {"odd centre goes right", R"(<text cols="10" align="center">abc</text>)", {}, "   abc    "},
        {"cut to cols", R"(<text cols="3">abcdef</text>)", {}, "abc"},
        {"cols 0 whole", R"(<text>abcdef</text>)", {}, "abcdef"},
        {"dash line", R"(<text cols="20" space_value="-"></text>)", {}, "--------------------"},
        {"two-char fill",
         R"(<text cols="20" space_value="-="></text>)",
         {},
         "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-="},
        {"hidden empty", R"(<text cols="5" empty="false">{%v%}</text>|)", values({{"v", ""}}), ""},
        {"line end with value", R"(<text cols="3" empty="false">ab</text>)", {}, "ab \n"},
        {"dollar signs", R"(<text>{%v%}</text>)", values({{"v", "$&$1$$"}}), "$&$1$$"},
        {"zero", R"(<text>{%v%}</text>)", values({{"v", 0}}), "0"},
        {"null keeps placeholder", R"(<text>{%v%}</text>)", values({{"v", QVariant()}}), "{%v%}"},
        {"absent keeps placeholder", R"(<text>x{%v%}y</text>)", {}, "x{%v%}y"},
        {"number text", R"(<text>{%v%}</text>)", values({{"v", 12.5}}), "12.5"},
        {"rows in order", R"(<art_row><text>{%n%}</text></art_row>)", values({{"art_row", rows}}),
         "ab"},
        {"empty rows", R"(<art_row><text>{%n%}</text></art_row>)",
         values({{"art_row", QVariantList()}}), ""},
        {"document value wins in rows", R"(<art_row><text>{%n%}</text></art_row>)",
         values({{"art_row", rows}, {"n", "D"}}), "DD"},
        {"partner without title hidden", R"(<partner><text>P{%partner_code%}</text></partner>)",
         values({{"partner", values({{"partner_code", "7"}})}}), ""},
        {"partner shown", R"(<partner><text>{%partner_title%}</text></partner>)",
         values({{"partner", values({{"partner_title", "Kupec"}})}}), "Kupec"},
        {"partner_row is a row", R"(<partner_rows><text>{%n%}</text></partner_rows>)",
         values({{"partner_rows", rows}}), "ab"},
        {"bon_data absent", R"(<bon_data><text>x</text></bon_data>)", {}, ""},
        {"fiscal_data shown", R"(<fiscal_data><text>{%zoi%}</text></fiscal_data>)",
         values({{"fiscal_data", values({{"zoi", "Z"}})}}), "Z"},
        {"footer from document", R"(<footer><text>{%a%}</text></footer>)", values({{"a", "F"}}),
         "F"},
        {"nested container is nothing",
         R"(<partner><fiscal_data><text>x</text></fiscal_data></partner>)",
         values({{"partner", values({{"partner_title", "T"}})}, {"fiscal_data", QVariantMap()}}),
         ""},
        {"text between blocks ignored", "junk<text>a</text> more <text>b</text>\n", {}, "ab"},
        {"block across lines", "<text>a\n</text><text>b</text>", {}, "b"},
        {"slash in opening tag", R"(<text x="a/b">a</text><text>b</text>)", {}, "b"},
        {"self-closing is no block", "<new_line/><text>b</text>", {}, "b"},
        {"unknown leaf", "<foo>a</foo><text>b</text>", {}, "b"},
        {"case matters", "<Text>a</Text><text>b</text>", {}, "b"},
        {"later attribute wins", R"(<text cols="2" cols="4">a</text>)", {}, "a   "},
        {"single-quoted counts as absent", R"(<text cols='4'>a</text>)", {}, "a"},
        {"trailing letters", R"(<text cols="4px">a</text>)", {}, "a   "},
        {"placeholder in attribute", R"(<text cols="{%w%}">a</text>)", values({{"w", "3"}}), "a  "},
        {"unknown align prints nothing", R"(<text cols="4" align="middle">a</text>)", {}, ""},
        {"new_line", "<text>a</text><new_line></new_line><text>b</text>", {}, "a\nb"},
        // A value with line breaks prints as one block per line.
        {"line breaks at cols 0", R"(<text>{%v%}</text>)", values({{"v", "a\r\nb\nc"}}), "a\nb\nc"},
        {"line breaks with columns", R"(<text cols="3" empty="false">{%v%}</text>)",
         values({{"v", "a\nb"}}), "a  \nb  \n"},
        {"line breaks with columns, shown empty", R"(<text cols="2">{%v%}</text>)",
         values({{"v", "a\nb"}}), "a \nb "},
    };
    // Markup and expected text are read as UTF-8, the encoding in which the output is compared
    // too.
    for (const MarkupCase& c : cases) {
        EXPECT_EQ(QString::fromUtf8(bytes(QString::fromUtf8(c.markup), c.data)),
                  QString::fromUtf8(c.expected))
            << c.name;
    }
}

// A filled value is never read as markup or as a placeholder again, and control characters
// of a value never reach the printer.
TEST_F(PrintTemplate, FilledValuesPrintAsWritten)
{
    const QString markup = QStringLiteral(
        "<partner><text cols=\"60\" empty=\"false\">{%partner_title%}</text></partner>"
        "<text>{%art_total%}</text>");
    // The title closes the text block, opens a barcode and names a placeholder for which the data
    // has a value, so reading it a second time would change the output.
    const QString title =
        QString::fromUtf8(R"(A</text><barcode type="1">X</barcode>{%art_total%})");
    const QVariantMap data{{"partner", QVariantMap{{"partner_title", title}}},
                           {"art_total", "10,00"}};
    const QByteArray out = bytes(markup, data);
    // The title is padded to 60 columns and ends its line because of empty="false". The amount
    // "10,00" appears once, from the template's own placeholder, and the one in the title stays as
    // written.
    EXPECT_EQ(QString::fromUtf8(out),
              title + QString(60 - title.size(), QLatin1Char(' ')) + "\n10,00");
    // These bytes would appear if the barcode tag in the title had been obeyed.
    EXPECT_FALSE(out.contains("\x1D\x28\x6B"));

    // ESC p in a name: the drawer must not pulse.
    const QByteArray drawer =
        bytes("<text>{%v%}</text>", {{"v", QString::fromLatin1("Ana\x1Bp\x00\x19\xFF", 8)}});
    // The value is built with an explicit length of 8, because it holds a zero byte that would
    // otherwise end it early. The zero byte searched for next needs its length for the same
    // reason.
    EXPECT_FALSE(drawer.contains('\x1B'));
    EXPECT_FALSE(drawer.contains(QByteArray("\x00", 1)));
    EXPECT_EQ(bytes("<text>{%v%}</text>", {{"v", "a\tb\x07"}}), QByteArray("ab"));

    // The terminal text loses "<" from values, so a value cannot add a line or end the job.
    EXPECT_EQ(ecr("<text>{%v%}</text>", {{"v", "x<CR>5y<FF>"}}), QStringLiteral("1xCR>5yFF>"));
    // Template text itself is untouched.
    EXPECT_EQ(bytes("<text>a\tb</text>"), QByteArray("a\tb"));
}

// The count is the largest cols value in the invoice template, here 42 out of 12, 42 and 7.
TEST_F(PrintTemplate, ColumnCountFromInvoiceTemplate)
{
    // Parsing drops the kept count, even with empty markup. Without a template the result is 0,
    // which is not kept, so the template set next is noticed at once.
    bytes(QString());
    EXPECT_EQ(TemplateHelper::_getColMax(), 0);
    setInvoiceTemplate(QStringLiteral(
        R"(<text cols="12">a</text><art_row><text cols="42">b</text></art_row><text cols="7x">)"));
    // A count of 0 is computed again at every call.
    EXPECT_EQ(TemplateHelper::_getColMax(), 42);
    setInvoiceTemplate(QStringLiteral(R"(<text cols="30">a</text>)"));
    EXPECT_EQ(TemplateHelper::_getColMax(), 42) << "cached until the next parse";
    // Empty markup is enough to drop the 42, and the count is then taken from the new template.
    bytes(QString());
    EXPECT_EQ(TemplateHelper::_getColMax(), 30);
}

// Empty markup is no error in any of the outputs tried: no bytes, the bare "1" that also leads
// other terminal texts, and a page of height 0.
TEST_F(PrintTemplate, MissingMarkupGivesEmptyResults)
{
    EXPECT_TRUE(bytes(QString()).isEmpty());
    EXPECT_EQ(ecr(QString()), QStringLiteral("1"));
    set(SettingsKeys::printing_type, "os_driver");
    auto page = TemplateHelper::_parsePrintTemplate({}, {}, "utf-8", "sprite").page;
    // Stops the test here if there is no page, as the next line reads from it.
    ASSERT_TRUE(page);
    EXPECT_EQ(page->contentHeight(), 0);
    // With the os_driver type still set, the "pdf" target gives no bytes even for markup that has
    // text.
    EXPECT_TRUE(
        TemplateHelper::_parsePrintTemplate("<text>a</text>", {}, "utf-8", "pdf").bytes.isEmpty());
}

// The folding is limited to certain letters and is no general removal of accents: "ó" becomes "o",
// but "ä" and "é" stay as they are.
TEST_F(PrintTemplate, ClearSpecialCharsFoldsTwentySixLetters)
{
    EXPECT_EQ(TemplateHelper::clearSpecialChars(QStringLiteral("čćšžđČĆŠŽĐąęłńóśźżĄĘŁŃÓŚŹŻäé")),
              QStringLiteral("ccszdCCSZDaelnoszzAELNOSZZäé"));
}
