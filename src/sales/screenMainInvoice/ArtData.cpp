/*
 * Builds article records and receipt lines as variant maps and computes a line's amounts. Article
 * rows arrive by name or by position, and both ways end in buildRecord(), which asks a small
 * function for the value at each place of recordColumns(). Stored lines take their own path
 * through fromStoredLine(), which turns a net price into a gross one. compute() then reads price,
 * quantity, discount and vat_calc from the line and adds the results to it. Values are read
 * through number(), so texts and nulls do not break the arithmetic.
 */
#include "sales/screenMainInvoice/ArtData.h"

#include "core/FormatHelper.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"

#include <cmath>

namespace {

// The order matters: recordColumns(), articleColumns() and buildRecord() refer to a field by its
// place here. The colour and picture columns follow directly after.
const QStringList kArticleFields = {
    QStringLiteral("id"),         QStringLiteral("code"),
    QStringLiteral("bar_code"),   QStringLiteral("title"),
    QStringLiteral("unit_id"),    QStringLiteral("unit_mark"),
    QStringLiteral("unit_title"), QStringLiteral("price"),
    QStringLiteral("vat_id"),     QStringLiteral("vat_percents"),
    QStringLiteral("vat_calc"),   QStringLiteral("vat_nontaxable_id")};

// Read besides the line fields: the tile's colour and picture.
const QString kColor = QStringLiteral("color");
const QString kImage = QStringLiteral("image_file_local");

// The record from the value of each of recordColumns(), by its place in that list.
template <typename Cell> QVariantMap buildRecord(const Cell& cell, ArtData::Source source)
{
    QVariantMap out;
    // With the twelve fields above, the colour is at place 12 and the picture at place 13.
    const qsizetype fields = kArticleFields.size();
    for (qsizetype i = 0; i < fields; ++i) {
        out.insert(kArticleFields.at(i), cell(i));
    }
    out.insert(QStringLiteral("short_desc"), QString());
    out.insert(QStringLiteral("quantity"), 1.0);
    out.insert(QStringLiteral("discount"), 0.0);
    // Other sources carry no "color" key at all.
    if (source == ArtData::Source::Tile) {
        out.insert(kColor, cell(fields).toString());
    }
    out.insert(QStringLiteral("image"), cell(fields + 1).toString());
    return out;
}

} // namespace

const QStringList& ArtData::recordColumns()
{
    static const QStringList columns = kArticleFields + QStringList{kColor, kImage};
    return columns;
}

QList<int> ArtData::articleColumns(const QStringList& names)
{
    QList<int> at;
    for (const QString& c : recordColumns()) {
        // A column that is not among the names gets -1 but keeps its place, so later places do not
        // shift.
        at << static_cast<int>(names.indexOf(c));
    }
    return at;
}

QVariantMap ArtData::fromArticleRow(const QList<int>& at, const QVariantList& row, Source source)
{
    return buildRecord(
        [&](qsizetype i) {
            // A column that was not found, or a row that is too short, yields an invalid value
            // instead of reading out of range.
            const int c = at.value(i, -1);
            return c >= 0 && c < row.size() ? row.at(c) : QVariant();
        },
        source);
}

QVariantMap ArtData::fromArticle(const QVariantMap& row, Source source)
{
    const QStringList& columns = recordColumns();
    return buildRecord([&](qsizetype i) { return row.value(columns.at(i)); }, source);
}

QVariantMap ArtData::fromStoredLine(const QVariantMap& row, int p)
{
    auto text = [&](const char* key) { return row.value(QLatin1String(key)).toString(); };
    auto num = [&](const char* key) { return number(row.value(QLatin1String(key))); };
    // The rate is a fraction: a net price of 10 at 0.2 becomes a gross price of 12, and the same
    // 0.2 goes on to compute() as vat_calc.
    const double vat = num("vat");
    return QVariantMap{
        {QStringLiteral("id"), num("art_id")},
        {QStringLiteral("code"), text("code")},
        {QStringLiteral("title"), text("title")},
        {QStringLiteral("short_desc"), text("short_desc")},
        {QStringLiteral("unit_id"), num("unit_id")},
        {QStringLiteral("unit_mark"), text("unit_mark")},
        {QStringLiteral("unit_title"), text("unit_title")},
        {QStringLiteral("price"), FormatHelper::_roundNum(num("price") * (1 + vat), p)},
        {QStringLiteral("bar_code"), text("bar_code")},
        {QStringLiteral("vat_calc"), vat},
        {QStringLiteral("vat_percents"), num("vat_percents")},
        {QStringLiteral("vat_nontaxable_id"), num("vat_nontaxable_id")},
        {QStringLiteral("image"), text("image")},
        {QStringLiteral("quantity"), num("quantity")},
        {QStringLiteral("discount"), clampDiscount(row.value(QStringLiteral("discount")))}};
}

// Each step starts from the rounded result before it, so changing the order can shift amounts by a
// cent. Price 9.99, quantity 3, discount 10 and rate 0.25 at two decimals give price_novat 7.99,
// gross 29.97, total_discount 3.00, total_price 26.97, subtotal 21.58 and total_vat 5.39. Gross
// itself is not stored in the line.
void ArtData::compute(QVariantMap& line, int p, int pa)
{
    const double price = number(line.value(QStringLiteral("price")));
    const double quantity = number(line.value(QStringLiteral("quantity")));
    const double discount = clampDiscount(line.value(QStringLiteral("discount")));
    const double vat = number(line.value(QStringLiteral("vat_calc")));
    const double priceNovat = FormatHelper::_roundNum(price / (1 + vat), pa);
    const double gross = FormatHelper::_roundNum(price * quantity, p);
    const double totalDiscount = FormatHelper::_roundNum(gross * (discount / 100), p);
    const double totalPrice = FormatHelper::_roundNum(gross - totalDiscount, p);
    const double subtotal = FormatHelper::_roundNum(totalPrice / (1 + vat), p);
    // Taken by subtraction rather than from the rate, so that subtotal and tax add up to the
    // total: 21.58 + 5.39 = 26.97.
    const double totalVat = FormatHelper::_roundNum(totalPrice - subtotal, p);
    line.insert(QStringLiteral("price_novat"), priceNovat);
    line.insert(QStringLiteral("total_discount"), totalDiscount);
    line.insert(QStringLiteral("total_price"), totalPrice);
    line.insert(QStringLiteral("subtotal"), subtotal);
    line.insert(QStringLiteral("total_vat"), totalVat);
}

void ArtData::compute(QVariantMap& line)
{
    compute(line, precision(), articlePrecision());
}

bool ArtData::isNumber(const QVariant& value)
{
    // A null is no number here, while number() reads it as 0; callers that must tell the two apart
    // ask isNumber() first.
    if (!value.isValid() || value.isNull()) {
        return false;
    }
    bool ok = false;
    double d = 0;
    if (value.typeId() == QMetaType::QString) {
        d = value.toString().trimmed().toDouble(&ok);
    } else {
        d = value.toDouble(&ok);
    }
    // Texts such as "inf" and "nan" parse successfully, so the result is checked for being finite
    // as well.
    return ok && std::isfinite(d);
}

double ArtData::number(const QVariant& value)
{
    if (!isNumber(value)) {
        return 0;
    }
    if (value.typeId() == QMetaType::QString) {
        return value.toString().trimmed().toDouble();
    }
    return value.toDouble();
}

double ArtData::clampDiscount(const QVariant& value)
{
    const double d = number(value);
    // 150 becomes 100 and -130 becomes -100. A negative discount raises the total: -10 on a gross
    // of 36 gives 39.6.
    return d > 100 ? 100 : (d < -100 ? -100 : d);
}

bool ArtData::isArticleId(const QVariant& id)
{
    // "7" and 7 pass; 0, "0", an empty text and null do not.
    return isNumber(id) && number(id) != 0;
}

int ArtData::precision()
{
    return static_cast<int>(Settings::integer(SettingsKeys::number_decimal_precision, 2));
}

int ArtData::articlePrecision()
{
    return static_cast<int>(Settings::integer(SettingsKeys::number_art_decimal_precision, 2));
}
