/*
 * Lays out a piece of rich text in the print font and paints it as a graphics item. The width
 * measurement and the constructor share setUp, so a page width taken from naturalWidth matches the
 * text drawn later. The constructor first lays the text out without a limit and sets a width only
 * if it is too wide for the page; the size found then is what boundingRect returns.
 */
#include "peripherals/Printing/PrintTextItem.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

namespace {

QString loadFonts()
{
    QString family = QStringLiteral("Cousine");
    for (const char* file : {":/fonts/Cousine-Regular.ttf", ":/fonts/Cousine-Bold.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id < 0) {
            // A missing file is only logged; if neither loads, the plain family name is left for
            // Qt to match with an installed font.
            qWarning("Print font %s is missing", file);
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            family = families.first();
    }
    return family;
}

constexpr qreal kInkSlack = 2;

} // namespace

QFont PrintTextItem::printFont()
{
    // The files are loaded once, at the first call, which needs a running QGuiApplication.
    static const QString family = loadFonts();
    QFont font(family);
    font.setPixelSize(9);
    // Fixed spacing, together with kerning turned off, keeps each character's advance independent
    // of its neighbours, so padded columns line up.
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setKerning(false);
    return font;
}

void PrintTextItem::setUp(QTextDocument& doc, const QString& richText, const QString& align)
{
    doc.setDocumentMargin(0);
    doc.setDefaultFont(printFont());
    doc.setUndoRedoEnabled(false);
    QTextOption option = doc.defaultTextOption();
    Qt::Alignment a = Qt::AlignLeft;
    if (align == QLatin1String("right"))
        a = Qt::AlignRight;
    else if (align == QLatin1String("center"))
        a = Qt::AlignHCenter;
    option.setAlignment(a);
    option.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(option);
    // pre-wrap keeps runs of blanks, which HTML would otherwise collapse and so lose the column
    // padding.
    doc.setHtml(QStringLiteral("<p style=\"white-space:pre-wrap; color:#000000\">") + richText +
                QStringLiteral("</p>"));
    // Leading -2 between lines.
    QTextCursor cursor(&doc);
    // setHtml creates new blocks, so the format is merged afterwards and over the whole document,
    // to reach each of them.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat format;
    format.setLineHeight(-2, QTextBlockFormat::LineDistanceHeight);
    format.setAlignment(a);
    cursor.mergeBlockFormat(format);
}

qreal PrintTextItem::naturalWidth(const QString& richText)
{
    QTextDocument doc;
    setUp(doc, richText, QStringLiteral("left"));
    // A width of -1 means no limit, so the ideal width is that of the unwrapped text.
    doc.setTextWidth(-1);
    return doc.idealWidth();
}

PrintTextItem::PrintTextItem(const QString& richText, const QString& align, qreal pageWidth,
                             QGraphicsItem* parent)
    : DisplayObject(parent)
{
    setMouseEnabled(false);
    setUp(m_doc, richText, align);
    m_doc.setTextWidth(-1);
    const qreal natural = m_doc.idealWidth();
    // The ink of a last glyph (bold, or a wide letter) reaches past its advance by up to a
    // pixel; a line of exactly the page's columns must not wrap for it.
    if (natural > pageWidth + kInkSlack) {
        m_wrapped = true;
        // On a page 200 wide, text of 201.5 stays on one line, while text of 203 wraps at 195 and
        // the item is 196 wide. The lower bound of 1 matters on tiny pages, as a negative width
        // would turn wrapping off.
        m_doc.setTextWidth(std::max<qreal>(1, pageWidth - 5));
        m_size = QSizeF(std::max<qreal>(1, pageWidth - 4), m_doc.size().height() + 1);
    } else {
        m_size = QSizeF(natural, m_doc.size().height());
    }
}

QRectF PrintTextItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size);
}

void PrintTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    QAbstractTextDocumentLayout::PaintContext context;
    // Fixes the default text colour, so the print does not follow the application's palette;
    // colours set in the rich text still apply.
    context.palette.setColor(QPalette::Text, Qt::black);
    m_doc.documentLayout()->draw(painter, context);
    painter->restore();
}
