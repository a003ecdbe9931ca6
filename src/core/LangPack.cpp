/*
 * Looks up texts in the active language table and fills their placeholders. _loadLangPack points
 * the shared g_active at a table, and text() and tr() read through it, so a switch affects the
 * next lookup. Before the first load, or after an unknown code, the empty table stands in and no
 * key is found.
 */
#include "core/LangPack.h"

#include "core/Langs/LangEN.h"
#include "core/Langs/LangPL.h"
#include "core/Langs/LangSI.h"

#include <algorithm>

namespace {
// Not owned: it points at a table with static lifetime.
const LangTable* g_active = nullptr;

const LangTable& emptyTable()
{
    static const LangTable empty;
    return empty;
}

const QString kOpen = QStringLiteral("{%");
const QString kClose = QStringLiteral("%}");
} // namespace

void LangPack::_loadLangPack(const QString& code)
{
    g_active = &_getLangPack(code);
}

const LangTable& LangPack::_getLangPack(const QString& code)
{
    // Exact comparison: "SI" or "" is no language of ours.
    if (code == QLatin1String("si")) {
        return LangSI::_translates;
    }
    if (code == QLatin1String("en")) {
        return LangEN::_translates;
    }
    if (code == QLatin1String("pl")) {
        return LangPL::_translates;
    }
    return emptyTable();
}

const LangTable& LangPack::_translates()
{
    return g_active ? *g_active : emptyTable();
}

// No value means the key is missing, which differs from an empty text; tr() gives an empty string
// for both.
std::optional<QString> LangPack::text(const QString& key)
{
    const LangTable& t = _translates();
    const auto it = t.constFind(key);
    if (it == t.constEnd()) {
        return std::nullopt;
    }
    return it.value();
}

QString LangPack::tr(const QString& key)
{
    return text(key).value_or(QString());
}

QString LangPack::escapeMarkup(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'&') {
            out += QLatin1String("&amp;");
        } else if (c == u'<') {
            out += QLatin1String("&lt;");
        } else if (c == u'>') {
            out += QLatin1String("&gt;");
        } else {
            out += c;
        }
    }
    return out;
}

// Only the inserted values are escaped, not the text: "Hi {%n%}" with n as "A&B" gives "Hi
// A&amp;B". Inserted values are not searched again, as pos moves through the source text.
QString LangPack::fill(const QString& text, const QList<std::pair<QString, QString>>& values)
{
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype open = text.indexOf(kOpen, pos);
        if (open < 0) {
            break;
        }
        // Starting after the opening mark keeps "{%}" from using one "%" twice.
        const qsizetype close = text.indexOf(kClose, open + kOpen.size());
        if (close < 0) {
            break;
        }
        // A stray "{%" before a placeholder belongs to the plain text around it.
        open = text.lastIndexOf(kOpen, close - kOpen.size());
        const QStringView name =
            QStringView(text).mid(open + kOpen.size(), close - open - kOpen.size());
        const auto found = std::find_if(values.cbegin(), values.cend(),
                                        [&](const auto& v) { return v.first == name; });
        out += QStringView(text).mid(pos, open - pos);
        if (found != values.cend()) {
            out += escapeMarkup(found->second);
        } else {
            // An unknown name stays visible as written.
            out += QStringView(text).mid(open, close + kClose.size() - open);
        }
        pos = close + kClose.size();
    }
    out += QStringView(text).mid(pos);
    return out;
}
