/*
 * Builds one report line from two text fields, the title taking 62 percent of the width and the
 * right-aligned value the other 38.
 */
#include "options/Report/ReportRow.h"

#include "core/LangPack.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

TextField* rowText(QGraphicsItem* parent, const QString& name, const QString& text, bool bold)
{
    auto* t = new TextField(parent);
    t->setName(name);
    t->setFontSize(Theme::fontBody);
    t->setColor(Theme::textOnDark);
    t->setMouseEnabled(false);
    // Escaped before the tags are added, so markup signs in a title stay plain text while the bold
    // tags still work. The same goes for the value.
    const QString escaped = LangPack::escapeMarkup(text);
    t->setHtmlText(bold ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped);
    return t;
}

} // namespace

ReportRow::ReportRow(const QString& title, const QString& value, qreal width, bool bold,
                     QGraphicsItem* parent)
    : DisplayObject(parent)
{
    setName(QStringLiteral("report_row_mc"));
    m_title = rowText(this, QStringLiteral("title_txt"), title, bold);
    m_title->setBox(width * 0.62, kHeight);
    m_value = rowText(this, QStringLiteral("value_txt"), value, bold);
    m_value->setBox(width * 0.38, kHeight);
    m_value->setAlignment(Qt::AlignRight);
    m_value->setPos(width * 0.62, 0);
}
