/*
 * Turns the register's markup into Qt rich text or plain text through one shared token list.
 * tokenize() walks the string once, gathering ordinary characters and decoded entities into Text
 * tokens, and ending the current run at each tag or line break. toHtml() and toPlain() then only
 * map tokens to output, so both agree on what counts as a tag, an entity or a break. Entities are
 * decoded before toHtml() escapes the text again, so a decoded '<' can't become a tag.
 */
#include "ui/TextMarkup.h"

#include <QHash>

namespace {

// One piece of parsed markup; `text` is filled for the Text kind and stays empty for the others.
struct Token
{
    enum Kind { Text, Bold, EndBold, Break } kind;
    QString text;
};

// Decodes the entity starting at `i` (text[i] == '&'); returns its length, 0 if none.
int decodeEntity(const QString& text, int i, QString& out)
{
    const int semi = text.indexOf(QLatin1Char(';'), i + 1);
    // The ';' must come within 10 characters of the '&', so a stray '&' in a long text isn't
    // paired with a distant ';'. The longest code point form, "&#x10FFFF;", has it at distance 9.
    if (semi < 0 || semi - i > 10) {
        return 0;
    }
    const QString name = text.mid(i + 1, semi - i - 1);
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QString(QChar(0xA0))},
    };
    // The lookup is case-sensitive: "&amp;" is decoded, "&AMP;" stays as typed.
    if (auto it = named.constFind(name); it != named.constEnd()) {
        out = *it;
        return semi - i + 1;
    }
    if (name.startsWith(QLatin1Char('#')) && name.size() > 1) {
        bool ok = false;
        const uint code = (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'))
                              ? name.mid(2).toUInt(&ok, 16)
                              : name.mid(1).toUInt(&ok, 10);
        // Zero, values past the end of Unicode and the surrogate range are no characters, so such
        // an entity is left as literal text. "&#65;" passes, gives "A" and returns 5, the count of
        // characters the caller skips.
        if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            const char32_t c = code;
            out = QString::fromUcs4(&c, 1);
            return semi - i + 1;
        }
    }
    return 0;
}

QList<Token> tokenize(const QString& markup)
{
    QList<Token> tokens;
    QString run;
    // Must run before any other token is appended, or the text gathered so far would land after
    // it.
    auto flush = [&] {
        if (!run.isEmpty()) {
            tokens.append(Token{Token::Text, run});
            run.clear();
        }
    };
    for (int i = 0; i < markup.size();) {
        const QChar c = markup[i];
        if (c == QLatin1Char('<')) {
            const int close = markup.indexOf(QLatin1Char('>'), i + 1);
            // As in HTML, a tag begins right after '<' with a letter or '/'.
            const QString inner =
                close > i ? markup.mid(i + 1, close - i - 1).toLower() : QString();
            // "5 < 6" has a space after the '<', so it stays text. A missing '>' leaves `inner`
            // empty and ends the same way.
            const bool looksLikeTag =
                !inner.isEmpty() && (inner[0].isLetter() || inner[0] == QLatin1Char('/'));
            // Another '<' before the '>' means this one opened no tag: in "a<b <b>c" the first '<'
            // is kept as text and the second starts the bold.
            if (looksLikeTag && !inner.contains(QLatin1Char('<'))) {
                QString tag = inner.trimmed();
                // Dropping the spaces lets "<br />" match "br/".
                tag.remove(QLatin1Char(' '));
                flush();
                if (tag == QLatin1String("b") || tag == QLatin1String("strong")) {
                    tokens.append(Token{Token::Bold, {}});
                } else if (tag == QLatin1String("/b") || tag == QLatin1String("/strong")) {
                    tokens.append(Token{Token::EndBold, {}});
                } else if (tag == QLatin1String("br") || tag == QLatin1String("br/")) {
                    tokens.append(Token{Token::Break, {}});
                }
                // Skips the whole tag, also one that matched nothing above and so left no token.
                i = close + 1;
                continue;
            }
            run += c;
            ++i;
            continue;
        }
        if (c == QLatin1Char('&')) {
            QString decoded;
            if (const int len = decodeEntity(markup, i, decoded)) {
                run += decoded;
                i += len;
                continue;
            }
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            flush();
            tokens.append(Token{Token::Break, {}});
            // "\r\n" is one break.
            i += (c == QLatin1Char('\r') && i + 1 < markup.size() &&
                  markup[i + 1] == QLatin1Char('\n'))
                     ? 2
                     : 1;
            continue;
        }
        run += c;
        ++i;
    }
    flush();
    return tokens;
}

} // namespace

QString TextMarkup::escape(const QString& plain)
{
    QString out;
    out.reserve(plain.size());
    for (const QChar c : plain) {
        // '&' has to be escaped too, or a plain "&lt;" would be decoded to '<' later. Quotes have
        // no meaning in this markup and pass as they are.
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString TextMarkup::toHtml(const QString& markup)
{
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    // Counts the open <b> elements, so that the output is balanced whatever the markup holds.
    int boldDepth = 0;
    for (const Token& t : tokenize(markup)) {
        switch (t.kind) {
        case Token::Text: {
            // Token text is already decoded, so it is escaped afresh for Qt: "a&lt;b" arrives as
            // "a<b" and leaves as "a&lt;b".
            QString escaped = t.text.toHtmlEscaped();
            html += escaped;
            break;
        }
        case Token::Bold:
            ++boldDepth;
            html += QLatin1String("<b>");
            break;
        case Token::EndBold:
            // An end tag with nothing open is dropped.
            if (boldDepth > 0) {
                --boldDepth;
                html += QLatin1String("</b>");
            }
            break;
        case Token::Break:
            html += QLatin1String("<br/>");
            break;
        }
    }
    // Closes what the markup left open, before the span around it ends: "<b>x" gives one "</b>"
    // here.
    while (boldDepth-- > 0) {
        html += QLatin1String("</b>");
    }
    html += QLatin1String("</span>");
    return html;
}

QString TextMarkup::toPlain(const QString& markup)
{
    QString out;
    for (const Token& t : tokenize(markup)) {
        if (t.kind == Token::Text) {
            out += t.text;
        } else if (t.kind == Token::Break) {
            out += QLatin1Char('\n');
        }
    }
    return out;
}
