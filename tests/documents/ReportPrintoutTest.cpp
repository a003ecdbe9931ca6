/*
 * Checks the printed day report from data to paper. Hand-made ReportData goes through
 * ReportPrintout::printData(), which yields formatted strings, then through
 * ReportPrintout::markup() for a given width, and ReceiptText lays that markup out as plain lines.
 * The tests look at column widths, line lengths and cut values, and compare whole printouts with
 * golden files. Expected strings such as "1.599,70" depend on the separators that the fixture's
 * SetUp() writes to the settings before each test.
 */
#include "Golden.h"

#include "core/LangPack.h"
#include "core/Settings.h"
#include "documents/ReportPrintout.h"

#include "support/TempDataDir.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Lays the markup out as a receipt printer would, by the column rules of the markup: fills
// placeholders (document values first, then the row's), cuts a value to its columns and fills
// the rest. Only what the report's markup uses: text, new_line and row containers.
class ReceiptText
{
public:
    // The whole layout is worked out here, so lines() and cut() just hand back finished lists. A
    // row container runs its inner elements once for each map in the list stored under its own tag
    // name, and prints nothing when that list is empty.
    ReceiptText(const QString& markup, const QVariantMap& data)
    {
        // The back-reference ties the closing tag to the opening one, so a container such as
        // vat_row is matched whole, with its children in group 3.
        static const QRegularExpression block(QStringLiteral("<(\\w+)([^>]*)>(.*?)</\\1>"));
        auto it = block.globalMatch(markup);
        while (it.hasNext()) {
            const auto m = it.next();
            const QString tag = m.captured(1);
            if (tag.contains(QLatin1String("_row"))) {
                for (const QVariant& row : data.value(tag).toList()) {
                    auto inner = block.globalMatch(m.captured(3));
                    while (inner.hasNext()) {
                        const auto leaf = inner.next();
                        // Once the document values are filled in, the placeholder is gone, so a
                        // key present in both maps prints the document's value and not the row's.
                        this->leaf(leaf.captured(1),
                                   fill(fill(leaf.captured(2), data), row.toMap()),
                                   fill(fill(leaf.captured(3), data), row.toMap()));
                    }
                }
            } else {
                leaf(tag, fill(m.captured(2), data), fill(m.captured(3), data));
            }
        }
        // Keeps a last line that has no new_line after it; an empty one is dropped, so a closing
        // new_line adds no extra blank line.
        if (!m_line.isEmpty()) {
            m_lines << m_line;
        }
    }

    const QStringList& lines() const { return m_lines; }
    // Values written shorter than they are.
    const QStringList& cut() const { return m_cut; }

private:
    static QString fill(QString text, const QVariantMap& values)
    {
        for (auto it = values.begin(); it != values.end(); ++it) {
            // Lists and maps hold the data of row containers. Their toString() is empty, so
            // replacing with it would erase a placeholder without a trace.
            if (it.value().typeId() != QMetaType::QVariantList &&
                it.value().typeId() != QMetaType::QVariantMap) {
                text.replace("{%" + it.key() + "%}", it.value().toString());
            }
        }
        return text;
    }

    static QString attr(const QString& attrs, const QString& name)
    {
        const QRegularExpression re(name + QStringLiteral("=\"([^\"]+)\""));
        return re.match(attrs).captured(1);
    }

    void leaf(const QString& tag, const QString& attrs, const QString& value)
    {
        // Ends the current line even if nothing was written to it, which is how two in a row give
        // a blank line.
        if (tag == QLatin1String("new_line")) {
            m_lines << m_line;
            m_line.clear();
            return;
        }
        const int cols = attr(attrs, "cols").toInt();
        // Without cols, toInt() on the empty string gives 0, and the value is written whole, with
        // no padding and no entry in m_cut.
        if (cols <= 0) {
            m_line += value;
            return;
        }
        const QString shown = value.left(cols);
        if (shown.size() < value.size()) {
            m_cut << value;
        }
        const QString space =
            attr(attrs, "space_value").isEmpty() ? QStringLiteral(" ") : attr(attrs, "space_value");
        // shown is at most cols long, so the count cannot be negative. With cols 6 and the value
        // "2,5x", two fill characters are added: before it for align right, after it otherwise.
        const QString pad = space.repeated(cols - shown.size());
        m_line += attr(attrs, "align") == QLatin1String("right") ? pad + shown : shown + pad;
    }

    QStringList m_lines;
    QString m_line;
    QStringList m_cut;
};

class ReportPrintoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment variable and the data directory are in place before Settings::_init(),
        // and the settings are written after it; keep this order when adding a line.
        qputenv("ZELVIK_SECRET_STORE", "file");
        m_dir = std::make_unique<TempDataDir>();
        Settings::_init();
        LangPack::_loadLangPack(QStringLiteral("si"));
        // With two decimals, a decimal comma and a dot for thousands, 1234.5 is expected in print
        // as 1.234,50.
        Settings::_writeLocalSettings("number_decimal_precision", "2");
        Settings::_writeLocalSettings("number_decimal_separator", ",");
        Settings::_writeLocalSettings("number_thousand_separator", ".");
        Settings::_writeLocalSettings("device_title", "Blagajna 1");
    }
    void TearDown() override { m_dir.reset(); }

    static QVariantMap row(const char* a, const QVariant& av, const char* b, const QVariant& bv)
    {
        return {{a, av}, {b, bv}};
    }

    // The amounts agree with one another: the four payment rows add up to 1599.7, as do the two
    // employees, while the VAT rows add up to 1544.7, the same total less the 55 of the delivery
    // row.
    static ReportData busyDay()
    {
        ReportData r;
        r.summary = {
            QVariantMap{{"title", "Gotovina"}, {"total_price", 1234.5}, {"order_num", 1}},
            QVariantMap{{"title", "Kartica"}, {"total_price", 310.2}, {"order_num", 2}},
            QVariantMap{{"title", "Mobilno"}, {"total_price", 0}, {"order_num", 3}},
            QVariantMap{{"title", "Postopna dobava"}, {"total_price", 55}, {"order_num", 999}}};
        r.summary_start_cash = 100;
        r.summary_deposit_cash = -70;
        r.vats = {row("perc", 0.095, "value", 109.5), row("perc", 0.22, "value", 1435.2)};
        r.employees = {QVariantMap{{"em_id", 7}, {"title", "Ana Novak"}, {"total_price", 1000}},
                       QVariantMap{{"em_id", 8}, {"title", "Marko Kovač"}, {"total_price", 599.7}}};
        r.articles = {row("title", "Kava z mlekom", "total_quantity", 120),
                      row("title", "Čaj", "total_quantity", 2.5)};
        r.services = {row("title", "Striženje", "total_quantity", 6)};
        return r;
    }

    // A day whose amounts do not fit the usual columns of a narrow receipt.
    static ReportData wideDay()
    {
        // The starting cash of 100 and the one service row stay as in busyDay(). Payments, VAT and
        // the single employee again share one total, 1333333.29.
        ReportData r = busyDay();
        r.summary = {
            QVariantMap{{"title", "Gotovina"}, {"total_price", 1234567.89}, {"order_num", 1}},
            QVariantMap{{"title", "Kartica"}, {"total_price", 98765.4}, {"order_num", 2}}};
        r.summary_deposit_cash = -1500000;
        r.vats = {row("perc", 0.095, "value", 13518.07), row("perc", 0.22, "value", 1319815.22)};
        r.employees = {
            QVariantMap{{"em_id", 7}, {"title", "Ana Novak"}, {"total_price", 1333333.29}}};
        r.articles = {row("title", "Vijak M4", "total_quantity", 123456.5),
                      row("title", "Matica", "total_quantity", 0.25)};
        return r;
    }

    static ReportPrintout::Flags allFlags() { return {true, true, true, true, true}; }

    // The cols of the elements of a row container, in order.
    static QList<int> blockCols(const QString& markup, const QString& tag)
    {
        const QRegularExpression re("<" + tag + ">(.*?)</" + tag + ">");
        const QString inner = re.match(markup).captured(1);
        QList<int> out;
        static const QRegularExpression cols(
            QStringLiteral("<text[^>]*?(?: cols=\"(\\d+)\")?[^>]*>"));
        auto it = cols.globalMatch(inner);
        while (it.hasNext()) {
            // An element with no captured cols adds 0, so the list keeps one entry per text
            // element and a comparison also checks how many there are.
            out << it.next().captured(1).toInt();
        }
        return out;
    }

    // Builds the text kept in the golden files: the raw markup first, then the same markup laid
    // out, so that a difference in either shows up.
    static QString printout(const ReportData& r, const ReportPrintout::Flags& f, int w)
    {
        const QVariantMap data = ReportPrintout::printData(r, "2026-03-14");
        const QString markup = ReportPrintout::markup(r, data, f, w);
        const ReceiptText text(markup, data);
        return markup + "\n---- as printed, " + QString::number(w) + " columns ----\n" +
               text.lines().join('\n') + "\n";
    }

    std::unique_ptr<TempDataDir> m_dir;
};

// The columns must add up to the receipt width exactly. For 32 the VAT row is 5+1+8+1+8+1+8, and
// an amount such as 1.176,39, with eight characters, just fills its column.
TEST_F(ReportPrintoutTest, UsualWidthsStandExactlyWhenEveryValueFits)
{
    struct Case
    {
        int w;
        QList<int> vat;
    };
    const QList<Case> cases = {
        {48, {6, 1, 13, 1, 13, 1, 13}},
        {42, {6, 1, 11, 1, 11, 1, 11}},
        {40, {4, 1, 11, 1, 11, 1, 11}},
        {32, {5, 1, 8, 1, 8, 1, 8}},
    };
    const ReportData r = busyDay();
    const QVariantMap data = ReportPrintout::printData(r, "2026-03-14");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const QString markup = ReportPrintout::markup(r, data, allFlags(), c.w);
        EXPECT_EQ(blockCols(markup, "vat_row"), c.vat);
        EXPECT_EQ(blockCols(markup, "summary_row"), QList<int>({c.w - 10, 10}));
        EXPECT_EQ(blockCols(markup, "employees_row"), QList<int>({c.w - 10, 10}));
        EXPECT_EQ(blockCols(markup, "articles_row"), QList<int>({c.w - 7, 7}));
        EXPECT_EQ(blockCols(markup, "services_row"), QList<int>({c.w - 7, 7}));
        const ReceiptText text(markup, data);
        EXPECT_TRUE(text.cut().isEmpty()) << text.cut().join(", ").toStdString();
        for (const QString& l : text.lines()) {
            EXPECT_LE(l.size(), c.w) << l.toStdString();
        }
        const QString name = QString("report_w%1_all_flags.txt").arg(c.w);
        const QString diff = golden::compare(name, printout(r, allFlags(), c.w));
        EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
    }
}

TEST_F(ReportPrintoutTest, WithoutReportFlagsOnlyTheSummaryWithoutAmounts)
{
    const ReportData r = busyDay();
    const QVariantMap data = ReportPrintout::printData(r, "2026-03-14");
    // lines() returns a reference into the temporary ReceiptText, so the list has to be copied
    // here; a reference would be left dangling.
    const QStringList lines = ReceiptText(ReportPrintout::markup(r, data, {}, 42), data).lines();
    // Four payment rows and the total, each with the blank line in place of an amount.
    EXPECT_EQ(lines.filter(QRegularExpression("^\\S.* {2,}__________$")).size(), 5);
    EXPECT_EQ(lines.filter("Skupaj").size(), 1);
    for (const char* section : {"Specifikacija DDV", "Zaposleni", "Artikli", "Storitve"}) {
        EXPECT_TRUE(lines.filter(section).isEmpty()) << section;
    }
    // Cash lines keep their amounts even without flags: 10 letters, 26 spaces and 6 characters
    // make the 42 columns.
    EXPECT_TRUE(lines.contains("Menjalnina" + QString(26, ' ') + "100,00"));
    EXPECT_TRUE(lines.contains("Polog gotovine" + QString(22, ' ') + "-70,00"));
    const QString text = printout(r, {}, 42);
    const QString diff = golden::compare("report_w42_no_flags.txt", text);
    EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();

    ReportData quiet = r;
    quiet.summary_start_cash = 0;
    quiet.summary_deposit_cash = 0;
    const QString none = printout(quiet, {}, 42);
    // printout() includes the markup, so this proves that the elements themselves are left out at
    // 0, not just that their text is blank.
    EXPECT_FALSE(none.contains("Menjalnina"));
    EXPECT_FALSE(none.contains("Polog gotovine"));
}

TEST_F(ReportPrintoutTest, AmountsThatDoNotFitWidenTheirColumnAndAreNeverCut)
{
    const ReportData r = wideDay();
    const QVariantMap data = ReportPrintout::printData(r, "2026-03-14");
    // Every amount and quantity as printed.
    QStringList values;
    for (const char* key : {"summary_total_price", "summary_start_cash", "summary_deposit_cash",
                            "vat_novat_total", "vat_vat_total", "vat_total"}) {
        values << data.value(key).toString();
    }
    for (const char* key : {"articles_total_quantity", "services_total_quantity"}) {
        // Quantities are printed with an x straight after the number. A shortened one would be
        // recorded as "6x", and the exact comparison with cut() would miss it without the x.
        values << data.value(key).toString() + "x";
    }
    for (const char* rows :
         {"summary_row", "employees_row", "vat_row", "articles_row", "services_row"}) {
        for (const QVariant& row : data.value(rows).toList()) {
            const QVariantMap m = row.toMap();
            for (const char* key :
                 {"total_price", "vat_row_novat_total", "vat_row_vat_total", "vat_row_total"}) {
                if (m.contains(key)) {
                    values << m.value(key).toString();
                }
            }
            if (m.contains("total_quantity")) {
                values << m.value("total_quantity").toString() + "x";
            }
        }
    }
    // 6 document totals, 2 quantity totals, 2 payments, 1 employee, 2 VAT rows with 3 amounts
    // each, 2 articles and 1 service make 20. The count guards against a renamed row key or list,
    // which would quietly drop values from the checks.
    ASSERT_EQ(values.size(), 20);
    // 16 and 10 columns: rows over two lines, and values wider than the receipt written whole.
    for (int w : {10, 16, 32, 40, 48}) {
        SCOPED_TRACE(w);
        const QString markup = ReportPrintout::markup(r, data, allFlags(), w);
        const ReceiptText text(markup, data);
        for (const QString& cut : text.cut()) {
            EXPECT_FALSE(values.contains(cut)) << cut.toStdString();
        }
        // Joined with line breaks, so a value split over two lines would not be found.
        const QString all = text.lines().join('\n');
        for (const QString& value : values) {
            EXPECT_TRUE(all.contains(value)) << value.toStdString();
        }
        if (w >= 32) {
            // Titles and labels fit too, and no line runs past the edge.
            EXPECT_TRUE(text.cut().isEmpty()) << text.cut().join(", ").toStdString();
            for (const QString& l : text.lines()) {
                EXPECT_LE(l.size(), w) << l.toStdString();
            }
        }
    }
    const QString diff =
        golden::compare("report_w32_wide_amounts.txt", printout(r, allFlags(), 32));
    EXPECT_TRUE(diff.isEmpty()) << diff.toStdString();
}

TEST_F(ReportPrintoutTest, PrintDataValues)
{
    const QVariantMap data = ReportPrintout::printData(busyDay(), "2026-03-14");
    EXPECT_EQ(data.value("date"), "14.03.2026");
    EXPECT_EQ(data.value("pos_title"), "Blagajna 1");
    EXPECT_EQ(data.value("print_title"), "Poročilo Blagajna 1 14.03.2026");
    EXPECT_EQ(data.value("summary_total_price"), "1.599,70"); // the delivery row counts
    EXPECT_EQ(data.value("summary_start_cash"), "100,00");
    EXPECT_EQ(data.value("summary_deposit_cash"), "-70,00");
    const QVariantList vat = data.value("vat_row").toList();
    ASSERT_EQ(vat.size(), 2);
    EXPECT_EQ(vat.at(0).toMap(), QVariantMap({{"vat_row_percents", "9,5"},
                                              {"vat_row_novat_total", "100,00"},
                                              {"vat_row_vat_total", "9,50"},
                                              {"vat_row_total", "109,50"}}));
    // 1435.2 / 1.22 is 1176.39 after rounding, which leaves 258.81 for the tax.
    EXPECT_EQ(vat.at(1).toMap().value("vat_row_novat_total"), "1.176,39");
    EXPECT_EQ(vat.at(1).toMap().value("vat_row_vat_total"), "258,81");
    EXPECT_EQ(data.value("vat_novat_total"), "1.276,39");
    EXPECT_EQ(data.value("vat_vat_total"), "268,31");
    EXPECT_EQ(data.value("vat_total"), "1.544,70");
    EXPECT_EQ(data.value("employees_row").toList().at(1).toMap().value("total_price"), "599,70");
    EXPECT_EQ(data.value("articles_row").toList().at(1).toMap().value("total_quantity"), "2,5");
    EXPECT_EQ(data.value("articles_total_quantity"), "122,5");
    EXPECT_EQ(data.value("services_total_quantity"), "6");

    // Sums of quantities carry no floating-point artefacts.
    ReportData r;
    // In binary floating point 0.1 + 0.2 gives 0.30000000000000004, so the plain sum does not
    // equal 0.3.
    r.articles = {row("title", "A", "total_quantity", 0.1),
                  row("title", "B", "total_quantity", 0.2)};
    EXPECT_EQ(ReportPrintout::printData(r, "2026-03-14").value("articles_total_quantity"), "0,3");
}

TEST_F(ReportPrintoutTest, NarrowOrMissingTemplateWidthIsTakenAs32)
{
    EXPECT_EQ(ReportPrintout::width(0), 32);
    // The boundary lies between 9 and 10: 9 falls back to 32, while 10 is taken as given.
    EXPECT_EQ(ReportPrintout::width(9), 32);
    EXPECT_EQ(ReportPrintout::width(10), 10);
    EXPECT_EQ(ReportPrintout::width(56), 56);
}

} // namespace
