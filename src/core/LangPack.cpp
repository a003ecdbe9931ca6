#include "core/LangPack.h"

namespace {
const LangTable* g_active = nullptr;

const LangTable& emptyTable()
{
    static const LangTable empty;
    return empty;
}
} // namespace

void LangPack::_loadLangPack(const QString& code)
{
    g_active = &_getLangPack(code);
}

const LangTable& LangPack::_getLangPack(const QString& code)
{
    Q_UNUSED(code);
    // The built-in tables are wired in here by the language tables.
    return emptyTable();
}

const LangTable& LangPack::_translates()
{
    return g_active ? *g_active : emptyTable();
}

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
