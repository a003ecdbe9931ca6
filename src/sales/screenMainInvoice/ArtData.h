#pragma once

#include <QVariantMap>

// The record of an offered article and, once on the receipt, of a receipt line with its
// computed amounts. Amounts are numbers; a line is computed by compute() alone.
class ArtData
{
public:
    // Where a record comes from decides which article columns it carries.
    enum class Source { Tile, SearchRow, Scan };

    // The record a tap, search row or scan hands the receipt, from an `articles` row.
    static QVariantMap fromArticle(const QVariantMap& row, Source source);
    // The same from a row read as a list of values (SQLite::_sqlQueryRows): `at` gives the
    // place of each column the record takes, as articleColumns() finds them in the names.
    static QVariantMap fromArticleRow(const QList<int>& at, const QVariantList& row, Source source);
    static QList<int> articleColumns(const QStringList& names);
    // A receipt line from a stored or transferred line (`art_id`, net `price`, `vat` rate, …)
    // with the article's `bar_code`, `vat_percents`, `vat_nontaxable_id` and `image`: its
    // gross price rounded at `p` decimals. `vat_id` is left to the caller.
    static QVariantMap fromStoredLine(const QVariantMap& row, int p);
    // The `articles` columns a record is made of, for statements that read only those.
    static const QStringList& recordColumns();

    // The line's amounts from its gross unit price, quantity, discount and tax rate, rounded in
    // order, in double precision, at `p` decimals (`pa` for the unit price without tax):
    // price_novat, then gross, total_discount, total_price, subtotal and total_vat.
    static void compute(QVariantMap& line, int p, int pa);
    // compute() at the precisions of the settings.
    static void compute(QVariantMap& line);

    // A value read as a number: numbers as they are, texts by their decimal form; anything
    // else, or a value that is not finite, is 0.
    static double number(const QVariant& value);
    // True when the value reads as a finite number (a number, or a text of one).
    static bool isNumber(const QVariant& value);
    // A discount within -100..100; one that is no number counts as 0.
    static double clampDiscount(const QVariant& value);
    // True when `id` reads as a non-zero number (a text of digits counts).
    static bool isArticleId(const QVariant& id);

    static int precision();
    static int articlePrecision();
};
