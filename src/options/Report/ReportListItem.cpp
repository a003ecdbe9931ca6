/*
 * Turns a ReportData into titles and rows of text and works out its own height from them. The
 * constructor makes the background, the section titles and the print button once; _update then
 * deletes the rows and draws them anew, for the rights of the employee stored in GlobalStore at
 * that moment. drawSection returns the bottom of what it drew, and each band and the button are
 * placed from these bottoms. The view stays hidden until the first _update.
 */
#include "options/Report/ReportListItem.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "options/Report/ReportRow.h"
#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "shell/ScrollListItem.h"
#include "shell/ScrollMotion.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

constexpr qreal kTitleHeight = 34;
constexpr qreal kSectionGap = 24;
const QSizeF kButtonSize(220, Theme::touchTarget);

// The keys of m_sections. _update looks its sections up by the same strings, and drawSection uses
// the title without a check, so a section drawn there must be listed here to have one.
const QStringList kSections = {QStringLiteral("summary"), QStringLiteral("employees"),
                               QStringLiteral("articles"), QStringLiteral("services")};

// Read at each call, so a changed setting shows at the next redraw. Text that is not a whole
// number gives 0 decimals.
int decimals()
{
    return Settings::text(SettingsKeys::number_decimal_precision, QStringLiteral("2")).toInt();
}

QString amount(double value)
{
    return FormatHelper::_formatPrice(value, decimals());
}

// Quantities are sums of stored values: rounding to the columns' six decimals first keeps
// binary noise such as 0.30000000000000004 out of the text.
double quantityValue(const QVariant& v)
{
    return FormatHelper::_roundNum(v, 6);
}

QString quantity(double value)
{
    return FormatHelper::_formatNumber(value) + QLatin1Char('x');
}

bool holds(const QVariantMap& employee, const QString& right)
{
    return Settings::isOnValue(employee.value(right));
}

} // namespace

ReportListItem::ReportListItem(qreal width, QGraphicsItem* parent)
    : DisplayObject(parent), m_width(width)
{
    setName(QStringLiteral("report_list_item_mc"));
    m_bg = new RectShape(width, 100, Theme::panel, Theme::radius, this);
    m_bg->setName(QStringLiteral("report_bg_mc"));
    m_bg->setMouseEnabled(true);
    m_bg->addEventListener(MOUSE_DOWN, this, [this](const CustomEvent& e) {
        m_pressStageY = e.params().value(QStringLiteral("stageY")).toDouble();
        m_watching = true;
    });
    m_bg->addEventListener(MOUSE_MOVE, this, [this](const CustomEvent& e) {
        // The flag goes off before the event is sent, so one press reports a drag at most once;
        // further moves are ignored until the next MOUSE_DOWN.
        if (m_watching && ScrollMotion::passesTolerance(
                              m_pressStageY, e.params().value(QStringLiteral("stageY")).toDouble(),
                              GlobalStore::rescaleRatio())) {
            m_watching = false;
            dispatchEvent(ScrollListItem::MOVE_UP_DOWN, {{QStringLiteral("id"), _id()}});
        }
    });
    m_bg->addEventListener(MOUSE_UP, this, [this](const CustomEvent&) { m_watching = false; });
    for (const QString& key : kSections) {
        auto* t = new TextField(this);
        t->setName(key + QStringLiteral("_title_txt"));
        t->setFontSize(Theme::fontBody);
        t->setColor(Theme::accent);
        t->setMouseEnabled(false);
        t->setVisible(false);
        m_sections[key].title = t;
    }
    m_print = new CustomButton(QStringLiteral("print_btn"), kButtonSize,
                               CustomButton::Look::Primary, true, 4, this);
    m_print->onClick(this, [this] { dispatchEvent(ACTION, {{QStringLiteral("type"), "print"}}); });
    setVisible(false);
}

ReportListItem::~ReportListItem()
{
    removeAllListeners(this);
}

// An unknown section gives null: value() returns a default Section and, unlike operator[], adds
// nothing to the map.
TextField* ReportListItem::sectionTitle(const QString& section) const
{
    return m_sections.value(section).title;
}

QList<ReportRow*> ReportListItem::rows(const QString& section) const
{
    return m_sections.value(section).rows;
}

QRectF ReportListItem::boundingRect() const
{
    return QRectF(0, 0, m_width, m_height);
}

// Appends to s.rows, so the caller empties that list first. The bottom is y + 34 for the title
// plus 30 for each line: three lines from y = 100 end at 224, and no lines at 134.
qreal ReportListItem::drawSection(Section& s, const QString& titleKey,
                                  const QList<QPair<QString, QString>>& lines,
                                  const QList<int>& boldLines, qreal x, qreal y)
{
    const qreal colWidth = (m_width - 2 * Theme::padding - kColumnGap) / 2;
    // setHtmlText reads markup, so the translated title is escaped before the bold tags are put
    // round it.
    s.title->setHtmlText(QStringLiteral("<b>") +
                         LangPack::escapeMarkup(LangPack::tr(titleKey) + QLatin1Char(':')) +
                         QStringLiteral("</b>"));
    s.title->setBox(colWidth, kTitleHeight);
    s.title->setPos(x, y);
    s.title->setVisible(true);
    y += kTitleHeight;
    for (int i = 0; i < lines.size(); ++i) {
        auto* row =
            new ReportRow(lines[i].first, lines[i].second, colWidth, boldLines.contains(i), this);
        row->setPos(x, y);
        s.rows << row;
        y += ReportRow::kHeight;
    }
    return y;
}

// Pointers taken from rows() before this call are dangling after it, as the old rows are deleted
// at once. The titles are only hidden, and drawSection shows those it uses again.
void ReportListItem::_update(const ReportData& data)
{
    m_data = data;
    const QVariantMap employee = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
    for (Section& s : m_sections) {
        qDeleteAll(s.rows);
        s.rows.clear();
        s.title->setVisible(false);
    }
    const qreal left = Theme::padding;
    // The column width here must be the same as in drawSection. With a width of 1000 and a padding
    // of 20, a column would be (1000 - 40 - 32) / 2 = 464 wide and the right one would start at 20
    // + 464 + 32 = 516.
    const qreal right =
        Theme::padding + (m_width - 2 * Theme::padding - kColumnGap) / 2 + kColumnGap;
    const qreal top = Theme::padding;

    // Quantities are rounded one by one and again as a sum, because adding rounded values brings
    // the noise back, as 0.1 + 0.2 does. Prices are added as they are and rounded only when
    // formatted.
    auto sumOf = [](const QVariantList& rows, const QString& column, bool quantities) {
        double sum = 0;
        for (const QVariant& r : rows) {
            const QVariant v = r.toMap().value(column);
            sum += quantities ? quantityValue(v) : v.toDouble();
        }
        return quantities ? FormatHelper::_roundNum(sum, 6) : sum;
    };
    auto priceLines = [](const QVariantList& rows) {
        QList<QPair<QString, QString>> lines;
        for (const QVariant& r : rows) {
            const QVariantMap m = r.toMap();
            lines << qMakePair(m.value(QStringLiteral("title")).toString(),
                               amount(m.value(QStringLiteral("total_price")).toDouble()));
        }
        return lines;
    };
    // The total line is added even when there are no rows, so the list is never empty and size() -
    // 1 is a valid index for the bold line.
    auto quantityLines = [&](const QVariantList& rows) {
        QList<QPair<QString, QString>> lines;
        for (const QVariant& r : rows) {
            const QVariantMap m = r.toMap();
            lines << qMakePair(m.value(QStringLiteral("title")).toString(),
                               quantity(quantityValue(m.value(QStringLiteral("total_quantity")))));
        }
        lines << qMakePair(LangPack::tr(QStringLiteral("report_total")),
                           quantity(sumOf(rows, QStringLiteral("total_quantity"), true)));
        return lines;
    };

    // Top band: the summary, then the employees in the next free column.
    qreal col = left;
    qreal topBottom = top;
    if (holds(employee, QStringLiteral("reports_summary"))) {
        auto lines = priceLines(data.summary);
        const int totalLine = int(lines.size());
        lines << qMakePair(LangPack::tr(QStringLiteral("report_total")),
                           amount(sumOf(data.summary, QStringLiteral("total_price"), false)));
        if (data.summary_start_cash != 0) {
            lines << qMakePair(LangPack::tr(QStringLiteral("report_print_start_cash")),
                               amount(data.summary_start_cash));
        }
        if (data.summary_deposit_cash != 0) {
            lines << qMakePair(LangPack::tr(QStringLiteral("report_print_deposit_cash")),
                               amount(data.summary_deposit_cash));
        }
        topBottom = qMax(topBottom, drawSection(m_sections[QStringLiteral("summary")],
                                                QStringLiteral("report_summary_title"), lines,
                                                {totalLine}, col, top));
        // The column moves on only when the summary was drawn; without that right the employees
        // take the left column.
        col = right;
    }
    if (holds(employee, QStringLiteral("reports_employees"))) {
        topBottom = qMax(topBottom, drawSection(m_sections[QStringLiteral("employees")],
                                                QStringLiteral("report_employees_title"),
                                                priceLines(data.employees), {}, col, top));
    }
    // Bottom band below the taller column of the top band.
    const qreal bandTop = topBottom > top ? topBottom + kSectionGap : top;
    // Starts from the top band, so the print button still lands below it when neither lower
    // section is drawn.
    qreal bottom = topBottom;
    col = left;
    if (holds(employee, QStringLiteral("reports_articles"))) {
        const auto lines = quantityLines(data.articles);
        bottom = qMax(bottom, drawSection(m_sections[QStringLiteral("articles")],
                                          QStringLiteral("report_articles_title"), lines,
                                          {int(lines.size()) - 1}, col, bandTop));
        col = right;
    }
    if (holds(employee, QStringLiteral("reports_services"))) {
        const auto lines = quantityLines(data.services);
        bottom = qMax(bottom, drawSection(m_sections[QStringLiteral("services")],
                                          QStringLiteral("report_services_title"), lines,
                                          {int(lines.size()) - 1}, col, bandTop));
    }

    // Puts the normal label back, whatever _updatePrintButton set before.
    m_print->_changeText(
        LangPack::escapeMarkup(LangPack::tr(QStringLiteral("report_button_print"))));
    m_print->setPos(left, bottom + kSectionGap);
    // Qt needs this call before boundingRect() changes, and that depends on m_height.
    prepareGeometryChange();
    m_height = m_print->y() + kButtonSize.height() + Theme::padding;
    m_bg->setSize(m_width, m_height);
    setVisible(true);
    // Sent last, when the height and the visibility are final, so that a listener measures the new
    // layout.
    dispatchEvent(ScrollListItem::RERENDER_LIST);
}

void ReportListItem::_updatePrintButton(const QString& label)
{
    m_print->_changeText(LangPack::escapeMarkup(label));
    dispatchEvent(ScrollListItem::RERENDER_LIST);
}
