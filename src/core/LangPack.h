#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

using LangTable = QHash<QString, QString>;

// The texts of the active language. Chosen once at start-up and never replaced during a run.
class LangPack
{
public:
    // Makes the table of `code` ("si", "en", "pl") the active one; any other code, an empty one.
    static void _loadLangPack(const QString& code);
    // The built-in table of the code (shared), or an empty table for any other code.
    static const LangTable& _getLangPack(const QString& code);
    // The active table.
    static const LangTable& _translates();
    // The text under `key` in the active table, or no text when the table lacks the key.
    static std::optional<QString> text(const QString& key);
    // The text under `key`, or the empty text when there is none (for captions).
    static QString tr(const QString& key);

    // `value` with "&", "<" and ">" written as entities, so that it shows as typed in a text
    // shown as markup and cannot add tags of its own.
    static QString escapeMarkup(const QString& value);
    // `text` with every "{%name%}" whose name `values` holds replaced by that value, escaped for
    // markup: LangPack::fill(text, {{"email", typed}}). The text is read once from left to right,
    // so a value that itself looks like a placeholder is never replaced again. Placeholders
    // without a value stay as they are.
    static QString fill(const QString& text, const QList<std::pair<QString, QString>>& values);
};
