#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

// A trigram index of the articles' titles, codes and bar codes (case folded for every letter,
// diacritics kept) beside the built-in tables of data.db. Its rowid is the article's place in
// the order of title, code, bar code, so the first matches in rowid order are the first of the
// search's order and a query stops after its limit. It is rebuilt after every refill of
// `articles` and marked stale before one; a search looks at `freshStatement` first and falls
// back to the plain scan while the index is missing or stale.
class ArticleSearchIndex
{
public:
    // A trigram needs three characters; shorter texts take the plain scan.
    static constexpr int kMinLength = 3;

    // Builds the index from the articles as they stand, in one transaction on a connection of
    // its own; `done` hears whether it was built.
    static void _rebuild(std::function<void(bool)> done = {});
    // Marks the index stale (before the articles are replaced).
    static void _invalidate(std::function<void()> done = {});

    // One row {fresh: 1} when the index matches the articles (nothing has changed them since
    // the build); an error when it is missing. Reads the same few pages whatever the catalogue.
    static QString freshStatement();
    // The first `limit` articles whose title, code or bar code contains the text, in the
    // search's order; bind `values(text)`.
    static QString searchStatement(int limit = 50);
    static QVariantMap values(const QString& typed);
    // The plain scan of the same search: code or bar code containing the text, or the title
    // containing it in lower or upper case, the text matched as typed (% and _ are characters).
    static QString plainStatement(int limit = 50);
    static QVariantMap plainValues(const QString& typed);
};
