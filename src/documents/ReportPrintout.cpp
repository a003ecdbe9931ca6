/*
 * Turns a computed daily report into two matching halves: a map of finished texts, and template
 * markup whose placeholders name the keys of that map. printData has to run first and its result
 * go to markup, because the column widths are taken from the lengths of those texts. PairLayout
 * and VatLayout choose the widths, and the small helpers above them write the elements, rows and
 * line ends. The employee flags act only in markup; printData fills the values of every section
 * whatever the flags say.
 */
#include "documents/ReportPrintout.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/VatRates.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr int kMinWidth = 10;
constexpr int kFallbackWidth = 32;
constexpr int kAmountCols = 10;
constexpr int kQuantityCols = 7;
// A title keeps at least this many columns beside a widened value, else it goes above it.
constexpr int kMinTitleCols = 8;
const QString kNoAmount = QStringLiteral("__________");

// One text of a line. With cols 0 it has no column and no alignment, so right counts only together
// with a positive cols.
struct Cell
{
    QString value;
    int cols = 0;
    bool right = false;
    bool bold = false;
};

QString element(const Cell& c)
{
    QString attrs;
    if (c.cols > 0) {
        attrs += QStringLiteral(" cols=\"%1\"").arg(c.cols);
        if (c.right) {
            attrs += QStringLiteral(" align=\"right\"");
        }
    }
    if (c.bold) {
        attrs += QStringLiteral(" style=\"bold\"");
    }
    return QStringLiteral("<text%1>%2</text>").arg(attrs, c.value);
}

const QString kNewLine = QStringLiteral("<new_line></new_line>");

QString line(const QList<Cell>& cells)
{
    QString out;
    for (const Cell& c : cells) {
        out += element(c);
    }
    return out + kNewLine;
}

QString separator(int w)
{
    return QStringLiteral("<text cols=\"%1\" space_value=\"-\"></text>").arg(w) + kNewLine;
}

QString label(const char* key)
{
    return LangPack::tr(QLatin1String(key));
}

QString heading(const char* key)
{
    return line({{label(key) + QLatin1Char(':')}});
}

// The after text stands outside the braces: total_quantity with "x" gives {%total_quantity%}x.
// Code that measures the value must add that character itself.
QString placeholder(const QString& key, const QString& after = {})
{
    return QStringLiteral("{%") + key + QStringLiteral("%}") + after;
}

// The tag is also the key of a list in printData's map, and the placeholders inside the block name
// keys of one row of that list.
QString rowBlock(const QString& tag, const QString& content)
{
    return QLatin1Char('<') + tag + QLatin1Char('>') + content + QStringLiteral("</") + tag +
           QLatin1Char('>');
}

// Length of the longest text under key, where extra counts a suffix that the markup adds to each
// value. Quantities "2" and "12.5" with extra 1 give 5. An empty list gives 0, without the extra.
int longest(const QVariantList& rows, const QString& key, int extra = 0)
{
    int n = 0;
    for (const QVariant& v : rows) {
        n = std::max(n, static_cast<int>(v.toMap().value(key).toString().size()) + extra);
    }
    return n;
}

// A title and its value: on one line with the value's column widened to its longest text, or,
// when the title would keep too little, the title above and the value below it.
struct PairLayout
{
    int width;
    int valueCols;
    bool twoLines;

    // At w 32 and usual 10, a value of 12 characters gets 12 columns and leaves the title 20. One
    // of 25 would leave 7, below the minimum of 8, so the pair takes two lines and the value gets
    // all 32 columns. A narrow receipt splits even short values: at w 17, 17 - 10 is 7.
    PairLayout(int w, int usual, int longestValue) : width(w)
    {
        valueCols = std::max(usual, longestValue);
        twoLines = w - valueCols < kMinTitleCols;
        if (twoLines) {
            // Wider than the receipt: written whole, without a column.
            valueCols = longestValue <= w ? w : 0;
        }
    }

    QString render(const QString& title, const QString& value, bool bold = false) const
    {
        const Cell amount{value, valueCols, true, bold};
        if (!twoLines) {
            // The title takes what the value leaves, so both add up to the width and rows drawn by
            // one layout line up.
            return line({{title, width - valueCols, false, bold}, amount});
        }
        return line({{title, width, false, bold}}) + line({amount});
    }
};

// The VAT table: rate, net, tax and gross. One line of F, C, C, C columns with spacers; when
// an amount widens C so far that the rates no longer fit, the rate and net above the tax and
// gross; when even that is too narrow, one value per line.
struct VatLayout
{
    enum Form { OneLine, TwoLines, OnePerLine };
    int w;
    Form form = OneLine;
    int rate = 0, net = 0, tax = 0, gross = 0;

    VatLayout(int width, int longestRate, int longestAmount) : w(width)
    {
        // The 7 stands for three spacers of one column and at least 4 columns for the rate, which
        // also gets what the division drops. At w 32, C is 25 / 3 = 8 and F is 32 - 3 - 24 = 5.
        const int usualC = (w - 7) / 3;
        const int usualF = w - 3 - 3 * usualC;
        const int c = std::max(usualC, longestAmount);
        const int f = w - 3 - 3 * c;
        // The 1 keeps the rate column positive when there are no rates, because element writes no
        // column for a width of 0. With amounts of 9 at w 32, f is 32 - 3 - 27 = 2, too little for
        // "22%", so the two-line form is tried.
        if (f >= std::max(1, longestRate)) {
            rate = f;
            net = tax = gross = c;
            return;
        }
        // Each of the two lines holds two columns and one spacer. At w 32 with a rate of 5, net
        // gets 26, tax 31 / 2 = 15 and gross the remaining 16.
        rate = std::max(usualF, longestRate);
        net = w - rate - 1;
        tax = (w - 1) / 2;
        gross = w - 1 - tax;
        // Gross is never narrower than tax, since it takes the remainder of the halving, so
        // comparing with net and tax covers all three. In the example above amounts of up to 15
        // pass, and 16 leads to one value per line.
        if (rate < w && longestAmount <= std::min(net, tax)) {
            form = TwoLines;
            return;
        }
        form = OnePerLine;
        rate = longestRate <= w ? w : 0;
        net = tax = gross = longestAmount <= w ? w : 0;
    }

    QString render(const Cell& r, const QString& n, const QString& t, const QString& g) const
    {
        const Cell spacer{QString(), 1};
        // Only the text and alignment of r are used; its width comes from the layout. The totals
        // line passes an empty r, which keeps the amounts under those of the rows.
        const Cell cr{r.value, rate, r.right};
        const Cell cn{n, net, true}, ct{t, tax, true}, cg{g, gross, true};
        switch (form) {
        case OneLine:
            return line({cr, spacer, cn, spacer, ct, spacer, cg});
        case TwoLines:
            return line({cr, spacer, cn}) + line({ct, spacer, cg});
        case OnePerLine:
            break;
        }
        return line({cr}) + line({cn}) + line({ct}) + line({cg});
    }
};

// Article or service lines with their quantity total.
QString quantitySection(const char* titleKey, const QString& rowTag, const QString& totalKey,
                        const QVariantMap& data, int w)
{
    // rowTag is both the key of the list and the tag of its block. Rows and total have separate
    // layouts, and the 1 added in each is for the "x" behind the quantity.
    const QVariantList rows = data.value(rowTag).toList();
    const PairLayout rowLayout(w, kQuantityCols,
                               longest(rows, QStringLiteral("total_quantity"), 1));
    const PairLayout totalLayout(w, kAmountCols,
                                 static_cast<int>(data.value(totalKey).toString().size()) + 1);
    QStringList out;
    out << heading(titleKey) << separator(w)
        << rowBlock(rowTag, rowLayout.render(
                                placeholder(QStringLiteral("title")),
                                placeholder(QStringLiteral("total_quantity"), QStringLiteral("x"))))
        << separator(w)
        << totalLayout.render(label("report_print_total"),
                              placeholder(totalKey, QStringLiteral("x")), true)
        << kNewLine;
    return out.join(QLatin1Char('\n'));
}

// Returns the rows as texts and their sum through total, which must not be null; an empty list
// gives a sum of 0.
QVariantList quantityRows(const QVariantList& rows, double* total)
{
    QVariantList out;
    double sum = 0;
    for (const QVariant& v : rows) {
        const QVariantMap row = v.toMap();
        const double q = VatRates::amount(row.value(QStringLiteral("total_quantity")));
        // Rounding after each addition keeps binary fractions from piling up, so 0.1 and 0.2 add
        // up to 0.3.
        sum = VatRates::amount(sum + q);
        out.append(QVariantMap{{QStringLiteral("title"), row.value(QStringLiteral("title"))},
                               {QStringLiteral("total_quantity"), VatRates::quantityText(q)}});
    }
    *total = sum;
    return out;
}

} // namespace

ReportPrintout::Flags ReportPrintout::Flags::of(const QVariantMap& employee)
{
    Flags f;
    // This flag masks rather than hides: without it markup still prints the summary section, with
    // underscores for the row amounts and the total. The other four leave their sections out.
    f.summary = Settings::isOnValue(employee.value(QStringLiteral("reports_summary")));
    f.vats = Settings::isOnValue(employee.value(QStringLiteral("reports_vats")));
    f.employees = Settings::isOnValue(employee.value(QStringLiteral("reports_employees")));
    f.articles = Settings::isOnValue(employee.value(QStringLiteral("reports_articles")));
    f.services = Settings::isOnValue(employee.value(QStringLiteral("reports_services")));
    return f;
}

int ReportPrintout::width(int colMax)
{
    return colMax < kMinWidth ? kFallbackWidth : colMax;
}

QVariantMap ReportPrintout::printData(const ReportData& report, const QString& date)
{
    // The decimals for all prices below. They are formatted here because markup measures these
    // very texts.
    const int p = static_cast<int>(Settings::integer(SettingsKeys::number_decimal_precision, 2));
    QVariantMap data;
    const QString day = FormatHelper::_formatDateAsString(date);
    const QString pos = Settings::text(SettingsKeys::device_title);
    data.insert(QStringLiteral("date"), day);
    data.insert(QStringLiteral("pos_title"), pos);
    data.insert(QStringLiteral("print_title"),
                label("report_print_report") + QLatin1Char(' ') + pos + QLatin1Char(' ') + day);

    QVariantList summary;
    double summaryTotal = 0;
    for (const QVariant& v : report.summary) {
        const QVariantMap row = v.toMap();
        const double amount = VatRates::amount(row.value(QStringLiteral("total_price")));
        // The total adds the payment rows only; start cash and deposits have keys of their own and
        // are not part of it.
        summaryTotal = VatRates::amount(summaryTotal + amount);
        summary.append(
            QVariantMap{{QStringLiteral("title"), row.value(QStringLiteral("title"))},
                        {QStringLiteral("total_price"), FormatHelper::_formatPrice(amount, p)}});
    }
    data.insert(QStringLiteral("summary_row"), summary);
    data.insert(QStringLiteral("summary_total_price"), FormatHelper::_formatPrice(summaryTotal, p));
    data.insert(QStringLiteral("summary_start_cash"),
                FormatHelper::_formatPrice(VatRates::amount(report.summary_start_cash), p));
    data.insert(QStringLiteral("summary_deposit_cash"),
                FormatHelper::_formatPrice(VatRates::amount(report.summary_deposit_cash), p));

    QList<VatRates::Row> vatRows;
    for (const QVariant& v : report.vats) {
        const QVariantMap row = v.toMap();
        vatRows.append(VatRates::split(VatRates::amount(row.value(QStringLiteral("perc"))),
                                       VatRates::amount(row.value(QStringLiteral("value"))), p));
    }
    // Merges the VAT keys into the map; markup later reads vat_row and the three totals from it.
    data.insert(VatRates::printValues(vatRows, p));

    QVariantList employees;
    for (const QVariant& v : report.employees) {
        const QVariantMap row = v.toMap();
        employees.append(
            QVariantMap{{QStringLiteral("title"), row.value(QStringLiteral("title"))},
                        {QStringLiteral("total_price"),
                         FormatHelper::_formatPrice(
                             VatRates::amount(row.value(QStringLiteral("total_price"))), p)}});
    }
    data.insert(QStringLiteral("employees_row"), employees);

    // quantityRows sets these through its pointer, so each total can be read only after its rows
    // are built.
    double articles = 0, services = 0;
    data.insert(QStringLiteral("articles_row"), quantityRows(report.articles, &articles));
    data.insert(QStringLiteral("articles_total_quantity"), VatRates::quantityText(articles));
    data.insert(QStringLiteral("services_row"), quantityRows(report.services, &services));
    data.insert(QStringLiteral("services_total_quantity"), VatRates::quantityText(services));
    return data;
}

QString ReportPrintout::markup(const ReportData& report, const QVariantMap& data,
                               const Flags& flags, int w)
{
    QStringList out;
    // The replacement matches only because this cell has neither a column nor bold. With either,
    // element would write an attribute into the tag and the big size would be lost.
    out << line({{label("report_print_report")}})
               .replace(QStringLiteral("<text>"), QStringLiteral("<text size=\"big\">"))
        << kNewLine
        << line({{label("report_print_date") + QStringLiteral(": ") +
                  placeholder(QStringLiteral("date"))}})
        << line({{label("report_print_pos") + QStringLiteral(": ") +
                  placeholder(QStringLiteral("pos_title"))}})
        << kNewLine;

    // Summary: every amount of the section in one column.
    const bool startCash = VatRates::amount(report.summary_start_cash) != 0;
    const bool deposits = VatRates::amount(report.summary_deposit_cash) != 0;
    // With the flag off the underscores are what is printed, so their length is measured and not
    // that of the real amounts.
    int longestAmount =
        flags.summary
            ? std::max(longest(data.value(QStringLiteral("summary_row")).toList(),
                               QStringLiteral("total_price")),
                       static_cast<int>(
                           data.value(QStringLiteral("summary_total_price")).toString().size()))
            : static_cast<int>(kNoAmount.size());
    // Start cash and deposits are printed even when the summary flag is off, so their lengths
    // count in both cases. A zero amount has no line and must not widen the column.
    if (startCash) {
        longestAmount = std::max(
            longestAmount,
            static_cast<int>(data.value(QStringLiteral("summary_start_cash")).toString().size()));
    }
    if (deposits) {
        longestAmount = std::max(
            longestAmount,
            static_cast<int>(data.value(QStringLiteral("summary_deposit_cash")).toString().size()));
    }
    const PairLayout summary(w, kAmountCols, longestAmount);
    out << heading("report_print_summary") << separator(w)
        << rowBlock(QStringLiteral("summary_row"),
                    summary.render(placeholder(QStringLiteral("title")),
                                   flags.summary ? placeholder(QStringLiteral("total_price"))
                                                 : kNoAmount))
        << separator(w)
        << summary.render(label("report_print_total"),
                          flags.summary ? placeholder(QStringLiteral("summary_total_price"))
                                        : kNoAmount,
                          true);
    if (startCash) {
        out << summary.render(label("report_print_start_cash"),
                              placeholder(QStringLiteral("summary_start_cash")));
    }
    if (deposits) {
        out << summary.render(label("report_print_deposit_cash"),
                              placeholder(QStringLiteral("summary_deposit_cash")));
    }
    out << kNewLine;

    if (flags.vats) {
        const QVariantList rows = data.value(QStringLiteral("vat_row")).toList();
        // Net, tax and gross share one width, so the longest text among the rows and the three
        // totals decides. A total of "12345.67" has 8 characters and just fits the usual 8 columns
        // at w 32.
        int amounts = 0;
        for (const char* key : {"vat_row_novat_total", "vat_row_vat_total", "vat_row_total"}) {
            amounts = std::max(amounts, longest(rows, QLatin1String(key)));
        }
        for (const char* key : {"vat_novat_total", "vat_vat_total", "vat_total"}) {
            amounts = std::max(amounts,
                               static_cast<int>(data.value(QLatin1String(key)).toString().size()));
        }
        // The 1 is for the percent sign that the row markup puts behind the rate.
        const VatLayout vat(w, longest(rows, QStringLiteral("vat_row_percents"), 1), amounts);
        out << heading("report_print_vats") << separator(w)
            << vat.render({label("report_print_vat_perc")}, label("report_print_subtotal"),
                          label("report_print_vat"), label("report_print_total"))
            << separator(w)
            << rowBlock(
                   QStringLiteral("vat_row"),
                   vat.render({placeholder(QStringLiteral("vat_row_percents"), QStringLiteral("%")),
                               0, true},
                              placeholder(QStringLiteral("vat_row_novat_total")),
                              placeholder(QStringLiteral("vat_row_vat_total")),
                              placeholder(QStringLiteral("vat_row_total"))))
            << separator(w)
            << vat.render({}, placeholder(QStringLiteral("vat_novat_total")),
                          placeholder(QStringLiteral("vat_vat_total")),
                          placeholder(QStringLiteral("vat_total")))
            << kNewLine;
    }

    if (flags.employees) {
        // This section has no total line, so only its rows are measured.
        const PairLayout employees(w, kAmountCols,
                                   longest(data.value(QStringLiteral("employees_row")).toList(),
                                           QStringLiteral("total_price")));
        out << heading("report_print_employees") << separator(w)
            << rowBlock(QStringLiteral("employees_row"),
                        employees.render(placeholder(QStringLiteral("title")),
                                         placeholder(QStringLiteral("total_price"))))
            << kNewLine;
    }
    if (flags.articles) {
        out << quantitySection("report_print_articles", QStringLiteral("articles_row"),
                               QStringLiteral("articles_total_quantity"), data, w);
    }
    if (flags.services) {
        out << quantitySection("report_print_services", QStringLiteral("services_row"),
                               QStringLiteral("services_total_quantity"), data, w);
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
