/*
 * Fills a print template with data and renders it as printer bytes, a page image or text for the
 * card terminal. _parsePrintTemplate() resets the static state, gets the split markup from
 * readMarkup() and walks its blocks. Containers are filled from their own record, or repeated for
 * a list of them, and renderLeaf() substitutes the values, checks the size limit and calls the
 * renderer for the mode. The output gathers in s_bytes, s_page or s_ecr and is handed over at the
 * end. As this state is static, one rendering must finish before the next begins.
 */
#include "peripherals/Printing/TemplateHelper.h"

#include "core/FormatHelper.h"
#include "core/NumberText.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "peripherals/Printing/EcrRenderer.h"
#include "peripherals/Printing/EscPosRenderer.h"
#include "peripherals/Printing/PageImage.h"
#include "peripherals/Printing/PageRenderer.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool isTagChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The block starting at `open` ("<" of an opening tag): its length, or 0 when the text there
// is no block (bad name, a "/" in the opening tag, no closing tag on the same line).
qsizetype blockLengthAt(const QString& text, qsizetype open)
{
    const qsizetype n = text.size();
    qsizetype i = open + 1;
    while (i < n && isTagChar(text.at(i)))
        ++i;
    if (i == open + 1)
        return 0;
    const QString tag = text.mid(open + 1, i - open - 1);
    if (i < n && text.at(i) != QLatin1Char('>') && text.at(i) != QLatin1Char(' ') &&
        text.at(i) != QLatin1Char('\t'))
        return 0;
    for (; i < n && text.at(i) != QLatin1Char('>'); ++i) {
        if (text.at(i) == QLatin1Char('/') || isLineBreak(text.at(i)))
            return 0;
    }
    if (i >= n)
        return 0;
    const QString closing = QLatin1String("</") + tag + QLatin1Char('>');
    const qsizetype close = text.indexOf(closing, i + 1);
    if (close < 0)
        return 0;
    // The rule covers everything up to the closing tag, so a container and its inner blocks must
    // share one line of markup.
    for (qsizetype k = i + 1; k < close; ++k) {
        if (isLineBreak(text.at(k)))
            return 0;
    }
    return close + closing.size() - open;
}

} // namespace

// Text between blocks is dropped, and a block that is found is skipped whole, so its inner blocks
// are not listed.
QStringList TemplateHelper::parsePrintTemplate_GetBlocks(const QString& text)
{
    QStringList blocks;
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), pos);
        if (open < 0)
            break;
        const qsizetype length = blockLengthAt(text, open);
        if (length == 0) {
            // Moves on by one character only, so blocks inside a rejected one are still found, as
            // top-level blocks.
            pos = open + 1;
            continue;
        }
        blocks.append(text.mid(open, length));
        pos = open + length;
    }
    return blocks;
}

TemplateBlock TemplateHelper::parsePrintTemplate_ExtractBlockData(const QString& blockText)
{
    // A value needs at least one character, so align="" counts as absent and the default applies.
    // If an attribute is repeated, the last one wins.
    static const QRegularExpression attribute(QStringLiteral("([A-Za-z0-9_]+)=\"([^\"]+)\""));
    TemplateBlock block;
    qsizetype i = 1;
    while (i < blockText.size() && isTagChar(blockText.at(i)))
        ++i;
    block.tag = blockText.mid(1, i - 1);
    const qsizetype openEnd = blockText.indexOf(QLatin1Char('>'), i);
    const QString attributes = blockText.mid(i, openEnd - i);
    auto it = attribute.globalMatch(attributes);
    while (it.hasNext()) {
        const auto m = it.next();
        block.args.insert(m.captured(1), m.captured(2));
        block.argsHavePlaceholders |= m.captured(2).contains(QLatin1String("{%"));
    }
    const qsizetype valueStart = openEnd + 1;
    // The closing tag is the name plus 3 characters. For a text block with cols="4" and the value
    // ab, 24 characters in all, openEnd is 14 and the value runs from 15 up to 24 - 4 - 3 = 17.
    const qsizetype valueEnd = blockText.size() - block.tag.size() - 3;
    block.value = blockText.mid(valueStart, valueEnd - valueStart);
    return block;
}

QString TemplateHelper::cleanInserted(const QString& value)
{
    // Works on inserted values, not on the template's own text, and relies on s_modeKind being
    // set. In page image mode the value stays unchanged.
    if (s_modeKind != Mode::Bytes && s_modeKind != Mode::Ecr)
        return value;
    const bool ecr = s_modeKind == Mode::Ecr;
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // Control characters in a value would reach the printer as commands (ESC p pulses
        // the drawer); line breaks are kept for the renderers to split.
        if (u < 0x20 && u != '\n' && u != '\r')
            continue;
        // The terminal's print text reads "<" as the start of a control tag.
        if (ecr && u == '<')
            continue;
        out.append(c);
    }
    return out;
}

// Looks a key up in values first and then in fallback, so values wins where both have it; a
// placeholder found in neither stays in the text. In "Total {%sum%}" start is 6, end is 11, the
// key is "sum" and pos moves on to 13. Inserted text isn't scanned again, so a placeholder inside
// a value is not replaced.
QString TemplateHelper::parsePrintTemplate_ReplaceValues(const QString& text,
                                                         const QVariantMap& values,
                                                         const QVariantMap& fallback)
{
    qsizetype start = text.indexOf(QLatin1String("{%"));
    if (start < 0)
        return text;
    QString out;
    out.reserve(text.size() + 32);
    qsizetype pos = 0;
    while (start >= 0) {
        const qsizetype end = text.indexOf(QLatin1String("%}"), start + 2);
        if (end < 0)
            break;
        const QString key = text.mid(start + 2, end - start - 2);
        // A key can't span lines: the opening marks are copied as plain text and the search
        // resumes behind them, so a valid placeholder further on is still filled.
        if (key.contains(QLatin1Char('\n')) || key.contains(QLatin1Char('\r'))) {
            out.append(QStringView(text).mid(pos, start + 2 - pos));
            pos = start + 2;
            start = text.indexOf(QLatin1String("{%"), pos);
            continue;
        }
        out.append(QStringView(text).mid(pos, start - pos));
        QVariant value = values.value(key);
        if (value.isNull())
            value = fallback.value(key);
        if (!value.isNull())
            out.append(cleanInserted(NumberText::fromVariant(value)));
        else
            out.append(QStringView(text).mid(start, end + 2 - start));
        pos = end + 2;
        start = text.indexOf(QLatin1String("{%"), pos);
    }
    out.append(QStringView(text).mid(pos));
    return out;
}

void TemplateHelper::renderLeaf(const TemplateBlock& raw, const QVariantMap& values,
                                const QVariantMap& record)
{
    if (s_tooLarge)
        return;
    // The raw block belongs to the cached markup, so the values go into a copy.
    TemplateBlock block = raw;
    block.value = parsePrintTemplate_ReplaceValues(raw.value, values, record);
    if (raw.argsHavePlaceholders) {
        for (auto it = raw.args.constBegin(); it != raw.args.constEnd(); ++it) {
            if (it.value().contains(QLatin1String("{%")))
                block.args[it.key()] = parsePrintTemplate_ReplaceValues(it.value(), values, record);
        }
        // The copy still shares the attributes read from the unfilled markup, while leastSize()
        // and the renderers need the filled ones.
        block.argsChanged();
    }
    // Compared with the room left before rendering, so that a huge column count isn't first built
    // up in memory. What this estimate can't foresee is caught after rendering.
    const qint64 least = leastSize(block);
    if (least > kMaxJobSize - outputSize()) {
        tooLarge();
        return;
    }
    switch (s_modeKind) {
    case Mode::Bytes:
        s_bytes += parsePrintTemplate_GeneratePartBytes(block);
        break;
    case Mode::Sprite:
        parsePrintTemplate_GeneratePartSprite(block);
        // The page image is no byte stream: it counts the characters laid out.
        s_laidOut += std::max<qint64>(least, block.value.size());
        break;
    case Mode::Ecr:
        parsePrintTemplate_GeneratePartECR(block);
        break;
    case Mode::None:
        break;
    }
    if (outputSize() > kMaxJobSize)
        tooLarge();
}

qint64 TemplateHelper::outputSize()
{
    switch (s_modeKind) {
    case Mode::Bytes:
        return s_bytes.size();
    case Mode::Ecr:
        return s_ecr.size();
    case Mode::Sprite:
        return s_laidOut;
    case Mode::None:
        break;
    }
    return 0;
}

qint64 TemplateHelper::leastSize(const TemplateBlock& block)
{
    // A text block in columns yields at least its column count for each of its lines.
    const TemplateBlock::Attrs& a = block.attrs();
    if (a.kind != TemplateBlock::Kind::Text || a.cols <= 0 ||
        (a.hideEmpty && block.value.isEmpty()))
        return 0;
    // With cols 42 and a value of two lines this gives 84. The product is formed in 64 bits
    // because it can exceed an int.
    return qint64(a.cols) * valueLines(block.value).size();
}

void TemplateHelper::tooLarge()
{
    // The flag makes renderLeaf() return at once for the rest of the markup and reaches the caller
    // in Result; the output so far is dropped.
    s_tooLarge = true;
    s_bytes = QByteArray();
    s_ecr.clear();
    s_page.reset();
}

void TemplateHelper::renderContainer(const ReadBlock& container, const QVariantMap& data,
                                     const QVariantMap& record)
{
    for (const TemplateBlock& inner : container.inner)
        renderLeaf(inner, data, record);
}

// Splits the markup into blocks with one level of inner blocks, and caches them under the full
// text with placeholders unfilled, so one template serves different data. Containers within
// containers are not taken apart further.
std::shared_ptr<const QList<TemplateHelper::ReadBlock>>
TemplateHelper::readMarkup(const QString& markup)
{
    static QHash<QString, std::shared_ptr<const QList<ReadBlock>>> cache;
    if (auto hit = cache.value(markup))
        return hit;
    auto blocks = std::make_shared<QList<ReadBlock>>();
    for (const QString& text : parsePrintTemplate_GetBlocks(markup)) {
        ReadBlock read{parsePrintTemplate_ExtractBlockData(text), {}};
        read.block.attrs(); // read once here; every copy of the block shares it
        for (const QString& innerText : parsePrintTemplate_GetBlocks(read.block.value)) {
            read.inner.append(parsePrintTemplate_ExtractBlockData(innerText));
            read.inner.last().attrs();
        }
        blocks->append(std::move(read));
    }
    // Clearing doesn't free a list still being walked, because its caller holds a shared pointer
    // to it.
    if (cache.size() >= 16)
        cache.clear();
    cache.insert(markup, blocks);
    return blocks;
}

TemplateHelper::Result TemplateHelper::_parsePrintTemplate(const QString& markup,
                                                           const QVariantMap& data,
                                                           const QString& encoding,
                                                           const QString& mode)
{
    s_mode = mode;
    s_modeKind = mode == QLatin1String("bytes")    ? Mode::Bytes
                 : mode == QLatin1String("sprite") ? Mode::Sprite
                 : mode == QLatin1String("ecr")    ? Mode::Ecr
                                                   : Mode::None;
    s_encoding = encoding.isEmpty() ? QStringLiteral("generic") : encoding;
    // Zero makes _getColMax() consult the settings again. It is called here for what it updates:
    // _columnNumMax and, with os_driver, _columnWidthMax.
    _columnNumMax = 0;
    _getColMax();
    s_bytes.clear();
    s_tooLarge = false;
    s_laidOut = 0;
    if (s_modeKind == Mode::Bytes)
        s_bytes.reserve(16384);
    s_ecr = QStringLiteral("1");
    if (mode == QLatin1String("sprite"))
        s_page = std::make_unique<PageImage>();
    else
        s_page.reset();

    const auto blocks = readMarkup(markup);
    for (const ReadBlock& read : *blocks) {
        const TemplateBlock& block = read.block;
        const QString& tag = block.tag;
        // The tag is also the key of the list in data. Every row runs through the inner blocks as
        // their fallback record: 3 rows and 2 inner blocks give 6 renderLeaf() calls. A missing or
        // empty list prints nothing.
        if (tag.contains(QLatin1String("_row"))) {
            const QVariantList rows = data.value(tag).toList();
            for (const QVariant& row : rows) {
                const QVariantMap record = row.toMap();
                for (const TemplateBlock& inner : read.inner)
                    renderLeaf(inner, data, record);
            }
        } else if (tag == QLatin1String("partner")) {
            const QVariantMap partner = data.value(tag).toMap();
            // Without a title the whole container is left out, fixed labels included.
            if (data.contains(tag) &&
                !NumberText::fromVariant(partner.value(QStringLiteral("partner_title"))).isEmpty())
                renderContainer(read, data, partner);
        } else if (tag == QLatin1String("bon_data") || tag == QLatin1String("fiscal_data")) {
            if (data.contains(tag) && data.value(tag).canConvert<QVariantMap>())
                renderContainer(read, data, data.value(tag).toMap());
        } else if (tag == QLatin1String("footer")) {
            // Only the page image has positions: there the footer starts at bottomy minus offsety,
            // so 800 and 50 give 750, and a missing value counts as 0. In the other modes it
            // simply follows the output before it. s_page is also null once the job has become too
            // large.
            if (s_page) {
                TemplateBlock filled;
                for (const QString& name : {QStringLiteral("bottomy"), QStringLiteral("offsety")})
                    filled.args.insert(name,
                                       parsePrintTemplate_ReplaceValues(block.arg(name), data));
                s_page->moveTo(0, filled.number(QStringLiteral("bottomy"), 0) -
                                      filled.number(QStringLiteral("offsety"), 0));
            }
            // Data for the footer isn't required, so its fixed text prints even without an entry
            // of its own.
            renderContainer(read, data, data.value(tag).toMap());
        } else {
            renderLeaf(block, data, {});
        }
    }

    Result result;
    result.tooLarge = s_tooLarge;
    if (mode == QLatin1String("bytes")) {
        result.bytes = std::move(s_bytes);
        s_bytes = QByteArray();
    } else if (mode == QLatin1String("sprite")) {
        result.page = std::move(s_page);
    } else if (mode == QLatin1String("ecr")) {
        result.text = s_ecr;
    }
    return result;
}

// Gives the largest cols value in the stored invoice template, whichever markup is being printed,
// and 0 if there is none. A count above 0 is then kept in _columnNumMax until
// _parsePrintTemplate() clears it.
int TemplateHelper::_getColMax()
{
    if (_columnNumMax != 0)
        return _columnNumMax;
    const QString invoice = Settings::printTemplate(SettingsKeys::PrintTemplate::invoice);
    // The count follows the stored template; it is read again only when that text changes.
    if (s_colCount < 0 || invoice != s_colTemplate) {
        static const QRegularExpression cols(QStringLiteral("cols=\"(\\d+)\""));
        int count = 0;
        auto it = cols.globalMatch(invoice);
        while (it.hasNext()) {
            bool ok = false;
            const int n = it.next().captured(1).toInt(&ok);
            // A number too large for an int fails the conversion and is passed over.
            if (ok && n > count)
                count = n;
        }
        s_colTemplate = invoice;
        s_colCount = count;
    }
    const int count = s_colCount;
    if (Settings::text(SettingsKeys::printing_type) == QLatin1String("os_driver")) {
        // Measuring needs some width, so 42 columns are used when none are found, though the
        // function still returns 0. The measurement is repeated only when the number of columns
        // changes.
        const int columns = count > 0 ? count : 42;
        if (columns != s_widthColumns) {
            _columnWidthMax = PageRenderer::measureWidth(columns);
            s_widthColumns = columns;
        }
    }
    _columnNumMax = count;
    return count;
}

QStringList TemplateHelper::valueLines(const QString& value)
{
    // The pair stands first in the pattern, so CR LF is one break and not two. An empty value
    // gives one empty line, which is why leastSize() still counts its columns once.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    if (!value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
        return {value};
    return value.split(breaks);
}

QByteArray TemplateHelper::parsePrintTemplate_GeneratePartBytes(const TemplateBlock& block)
{
    return EscPosRenderer::render(block);
}

void TemplateHelper::parsePrintTemplate_GeneratePartSprite(const TemplateBlock& block)
{
    if (s_page)
        PageRenderer::render(*s_page, block);
}

PrintTextItem* TemplateHelper::parsePrintTemplate_createTextSprite(const QString& richText,
                                                                   const QString& align)
{
    // Created without a parent, so the caller has to take ownership. The width is the one
    // _getColMax() last measured for os_driver.
    return new PrintTextItem(richText, align, _columnWidthMax);
}

void TemplateHelper::parsePrintTemplate_GeneratePartECR(const TemplateBlock& block)
{
    EcrRenderer::render(s_ecr, block);
}

QString TemplateHelper::clearSpecialChars(const QString& text)
{
    // The two tables pair up by index and 26 is their common length, so a new letter needs an
    // entry in both and a higher loop limit. Characters not listed stay as they are: "Łódź"
    // becomes "Lodz".
    static const char16_t from[] = u"čćšžđČĆŠŽĐąęłńóśźżĄĘŁŃÓŚŹŻ";
    static const char to[] = "ccszdCCSZDaelnoszzAELNOSZZ";
    QString out = text;
    for (int i = 0; i < 26; ++i)
        out = FormatHelper::_strReplace(QString(QChar(from[i])), QString(QLatin1Char(to[i])), out);
    return out;
}
