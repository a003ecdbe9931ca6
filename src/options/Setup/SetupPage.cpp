/*
 * Shared groundwork for the setup tabs: builds their labels, measures the label column and carries
 * text settings between the store and a page's held map. Reading fills the gaps with defaults,
 * while writing takes the held map as it stands, so between the two a page edits only its own
 * copy.
 */
#include "options/Setup/SetupPage.h"

#include "core/LangPack.h"
#include "core/Settings.h"
#include "options/SetupOptions.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <algorithm>
#include <cmath>

SetupPage::SetupPage(const QString& name, SetupOptions* screen)
    : DisplayObject(screen), m_screen(screen)
{
    setName(name);
}

QString SetupPage::lang(const char* key)
{
    return LangPack::tr(QString::fromLatin1(key));
}

QString SetupPage::esc(const QString& text)
{
    return LangPack::escapeMarkup(text);
}

QString SetupPage::flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

qreal SetupPage::labelColumn(std::initializer_list<const TextField*> labels)
{
    qreal column = kLabelWidth;
    for (const TextField* l : labels) {
        // Rounding up keeps a fraction of a unit from eating into the gap: a text 170.2 wide
        // counts as 171 before the spacing is added.
        column = std::max(column, std::ceil(l->textWidth()) + Theme::spacing);
    }
    return column;
}

TextField* SetupPage::label(QGraphicsItem* parent, const QString& name, bool bold)
{
    auto* t = new TextField(parent);
    t->setName(name);
    t->setFontSize(Theme::fontBody);
    t->setBold(bold);
    t->setColor(Theme::textOnDark);
    t->setMouseEnabled(false);
    return t;
}

QHash<QString, QString> SetupPage::heldFromStore(const Defaults& defaults)
{
    QHash<QString, QString> held;
    for (const auto& [key, fallback] : defaults) {
        const QString v = Settings::text(key);
        held.insert(key, v.isEmpty() ? fallback : v);
    }
    return held;
}

void SetupPage::storeHeld(const Defaults& defaults, const QHash<QString, QString>& held)
{
    for (const auto& entry : defaults) {
        // The pair's default plays no part here: a key absent from the held map is passed on as an
        // empty string.
        Settings::_writeLocalSettings(entry.first, held.value(entry.first));
    }
}
