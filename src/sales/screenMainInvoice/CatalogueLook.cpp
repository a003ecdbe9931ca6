/*
 * Turns RRGGBB text into a colour and asks the YIQ contrast helper whether dark text suits it.
 */
#include "sales/screenMainInvoice/CatalogueLook.h"

#include "core/FormatHelper.h"

QColor CatalogueLook::tint(const QString& rrggbb)
{
    const QString t = rrggbb.trimmed();
    // QColor also reads other lengths after the #, such as three digits, so the length is checked
    // here.
    if (t.size() != 6) {
        return {};
    }
    QColor c(QStringLiteral("#") + t);
    return c.isValid() ? c : QColor();
}

bool CatalogueLook::wantsDarkText(const QColor& colour)
{
    return FormatHelper::_getContrastYIQ(colour.name().mid(1)) == QLatin1String("dark");
}
