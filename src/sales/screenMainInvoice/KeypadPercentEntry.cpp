/*
 * Applies a key by turning the value into unsigned text, editing that text, and reading it back
 * with limit and sign.
 */
#include "sales/screenMainInvoice/KeypadPercentEntry.h"

#include "core/NumberText.h"

void KeypadPercentEntry::_apply(double& value, bool& reset, const QString& key)
{
    const QString minus = QStringLiteral("-");
    const QString clear = QStringLiteral("Clear");
    const QString del = QStringLiteral("Del");
    // Read before the reset, so the sign survives it: -10 followed by "5" gives -5.
    bool negative = value < 0;
    if (reset && key != minus && key != clear && key != del) {
        value = 0;
    }
    reset = false;
    QString t = value == 0 ? QString() : NumberText::fromDouble(value);
    if (negative && !t.isEmpty()) {
        t.remove(0, 1);
    }
    if (key == minus) {
        negative = !negative;
    } else if (key == clear) {
        t = QStringLiteral("0");
    } else if (key == del) {
        t.chop(1);
    } else {
        t += key;
    }
    const double read = t.toDouble();
    // 12 followed by "5" reads as 125 and becomes 100.
    if (read > 100) {
        t = QStringLiteral("100");
    } else if (read == 0) {
        t = QStringLiteral("0");
    }
    const double v = t.toDouble();
    // Minus on 0 leaves 0, without a sign.
    value = (negative && v != 0) ? -v : v;
}
