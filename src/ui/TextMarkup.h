#pragma once

#include <QString>

// The small markup of the register's texts: <b>…</b>, <br> (also <br/>, <br />), line breaks
// in the text itself, and the entities &amp; &lt; &gt; &quot; &apos; &nbsp; &#N; &#xH;.
// Any other tag is dropped; a '<' or '&' that starts no tag or entity is shown as it is.
class TextMarkup
{
public:
    // Qt rich text for a QTextDocument, keeping runs of spaces.
    static QString toHtml(const QString& markup);
    // The text a reader sees: tags removed, entities decoded, <br> as '\n'.
    static QString toPlain(const QString& markup);
    // Escapes plain text so that toHtml() shows it unchanged.
    static QString escape(const QString& plain);
};
