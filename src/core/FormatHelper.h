#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

// Numbers, amounts, dates, times and document numbers as the screens and printouts show them,
// following the format settings at the moment of the call. Input of another form gives a text
// built from what is there; nothing here fails loudly.
//
// Values given as text are read as their leading decimal number ("12,5" is 12); a value without
// one is not a number and is written as "NaN". Fixed-point texts have exactly d digits after
// ".", are rounded on the exact binary value with ties away from zero, never read "-0.00", and
// show large values in plain digits.
class FormatHelper
{
public:
    // With decimals: fixed-point; without: the value's plain text form. "." becomes the decimal
    // separator; no grouping.
    static QString _formatNumber(const QVariant& value, std::optional<int> decimals = std::nullopt);
    // Fixed-point with thousands grouping and both separators of the settings.
    static QString _formatPrice(const QVariant& value, int decimals = 2);
    // value × 10^d to the nearest integer (ties towards +infinity) and back, without correcting
    // the product's floating-point error: 1.005 gives 1, 2.345 gives 2.35.
    static double _roundNum(const QVariant& value, int decimals = 2);
    // The fixed-point text itself: "." and exactly d digits, whatever the settings say.
    static QString fixedPoint(double value, int decimals);

    static QString _formatDate(const QDateTime& value, bool withDayName = false);
    static QString _formatTime(const QDateTime& value, bool withSeconds = false);
    // From a stored "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" text, its parts as they stand.
    static QString _formatDateAsString(const QString& stored);
    static QString _formatTimeAsString(const QString& stored, bool withSeconds = false);
    // The local date ("YYYY-MM-DD"), with the time ("YYYY-MM-DD HH:MM:SS"): the stored form.
    static QString _getNow(bool withTime = false);

    // Suffix and prefix are a text or a list of texts (joined by "-"); empty ones are left out.
    static QString _formatDocNumber(const QVariant& number, const QVariant& suffix = {},
                                    const QVariant& prefix = {}, bool pad = true);

    static QString _strReplace(const QString& search, const QString& replacement,
                               const QString& subject);
    static QString _chunkSplit(const QString& text, int size, const QString& separator);
    // "dark" for a light colour (dark text on it), "light" otherwise and for an unreadable one.
    static QString _getContrastYIQ(const QString& colour);
    // The Slovene tax-number check digit over the digits of the text.
    static bool _verifyVatNumber(const QString& text);
    // A typed number with the separators of the settings; 0 when it is none.
    static double _convertNumberToFloat(const QVariant& value);
    static QString _trimStr(const QString& text);
};
