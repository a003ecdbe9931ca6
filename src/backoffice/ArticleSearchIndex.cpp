/*
 * Builds and drops a full-text table over the articles, and supplies the SQL and bound values for
 * searching it; running a search is left to the caller. Rebuilding and invalidating each work in
 * one transaction on a connection made for it, and both begin by removing the state table and its
 * triggers. Statements and values come in pairs whose placeholder names must agree:
 * searchStatement with values, plainStatement with plainValues.
 */
#include "backoffice/ArticleSearchIndex.h"

#include "core/SQLite.h"

#include <QLoggingCategory>
#include <QStringList>

Q_LOGGING_CATEGORY(lcSearchIndex, "zelvik.search")

namespace {

// The index is fresh while its state row stands. Any change of the articles after the build
// removes the row (one trigger per kind of change); a table made anew (a refill, a repair that
// creates it) has none of the triggers, which the check looks for, so no count of the articles
// is needed to know.
const char* const kChanges[] = {"INSERT", "UPDATE", "DELETE"};

// INSERT gives articles_search_stale_insert. Creating, dropping and checking the triggers all take
// the name from here, so they cannot drift apart.
QString triggerName(const char* change)
{
    return QStringLiteral("articles_search_stale_") + QString::fromLatin1(change).toLower();
}

// The triggers have to go along with the table: one left behind would delete from a missing table,
// and the change of articles that fired it would fail.
bool dropState(SQLite::Batch& b)
{
    for (const char* change : kChanges) {
        if (!b.query(QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(change))) {
            return false;
        }
    }
    return b.query(QStringLiteral("DROP TABLE IF EXISTS articles_search_state")).has_value();
}

} // namespace

void ArticleSearchIndex::_rebuild(std::function<void(bool)> done)
{
    auto db = SQLite::create();
    SQLite* raw = db.get();
    // finish holds db and is itself held by db's listeners, which keeps the connection alive until
    // the transaction reports. Removing the listeners breaks that cycle; without it the connection
    // would never be freed.
    auto finish = [db, done](bool ok) {
        db->removeAllListeners(db.get());
        if (!ok) {
            qCWarning(lcSearchIndex) << "the article search index could not be rebuilt";
        }
        if (done) {
            done(ok);
        }
    };
    raw->addEventListener(QStringLiteral("sqlComplete"), raw,
                          [finish](const CustomEvent&) { finish(true); });
    raw->addEventListener(QStringLiteral("sqlError"), raw,
                          [finish](const CustomEvent&) { finish(false); });
    raw->_sqlTransaction([](SQLite::Batch& b) {
        // ROW_NUMBER counts 1, 2, 3 in the order of title, code, bar code and id, and becomes the
        // rowid that searchStatement sorts by. art_id is stored for the join back to articles but
        // is not searched.
        if (!dropState(b) || !b.query(QStringLiteral("DROP TABLE IF EXISTS articles_search")) ||
            !b.query(QStringLiteral("CREATE VIRTUAL TABLE articles_search USING fts5(title, "
                                    "code, bar_code, art_id UNINDEXED, tokenize = 'trigram')")) ||
            !b.query(QStringLiteral(
                "INSERT INTO articles_search (rowid, title, code, bar_code, art_id) "
                "SELECT ROW_NUMBER() OVER (ORDER BY title, code, bar_code, id), title, code, "
                "bar_code, id FROM articles")) ||
            !b.query(QStringLiteral("CREATE TABLE articles_search_state (fresh INTEGER)")) ||
            !b.query(QStringLiteral("INSERT INTO articles_search_state VALUES (1)"))) {
            return false;
        }
        // SQLite fires these once per changed row. The first firing empties the state table, and
        // the later ones find nothing to delete.
        for (const char* change : kChanges) {
            const QString name = triggerName(change);
            if (!b.query(QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON articles BEGIN DELETE "
                                        "FROM articles_search_state; END")
                             .arg(name, QLatin1String(change)))) {
                return false;
            }
        }
        return true;
    });
}

// Leaves articles_search itself in place; with the state table gone, freshStatement fails and the
// old rows are not taken for current. `done` runs on success and on failure alike and is not told
// which.
void ArticleSearchIndex::_invalidate(std::function<void()> done)
{
    auto db = SQLite::create();
    SQLite* raw = db.get();
    auto finish = [db, done](const CustomEvent&) {
        db->removeAllListeners(db.get());
        if (done) {
            done();
        }
    };
    raw->addEventListener(QStringLiteral("sqlComplete"), raw, finish);
    raw->addEventListener(QStringLiteral("sqlError"), raw, finish);
    raw->_sqlTransaction([](SQLite::Batch& b) { return dropState(b); });
}

QString ArticleSearchIndex::freshStatement()
{
    // Asked at every keystroke: made once.
    static const QString statement = [] {
        // The names become a quoted list and %2 their count, 3. Dropping articles drops its
        // triggers too, so the count falls short and no row comes back, even if the state row
        // still stands.
        QStringList names;
        for (const char* change : kChanges) {
            names << QLatin1Char('\'') + triggerName(change) + QLatin1Char('\'');
        }
        return QStringLiteral("SELECT s.fresh AS fresh FROM articles_search_state s WHERE (SELECT "
                              "COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND tbl_name = "
                              "'articles' AND name IN (%1)) = %2")
            .arg(names.join(QStringLiteral(", ")))
            .arg(names.size());
    }();
    return statement;
}

QString ArticleSearchIndex::searchStatement(int limit)
{
    // MATCH names the table, not a column, so title, code and bar code are all searched.
    return QStringLiteral("SELECT a.* FROM articles_search s JOIN articles a ON a.id = s.art_id "
                          "WHERE articles_search MATCH :phrase ORDER BY s.rowid LIMIT %1")
        .arg(limit);
}

QVariantMap ArticleSearchIndex::values(const QString& typed)
{
    // One phrase: the text as typed, its double quotes doubled, matched within one column.
    QString phrase = typed;
    // 5" pipe becomes "5"" pipe". Inside the quotes FTS5 reads words such as OR, and the star, as
    // text and not as operators.
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return {{QStringLiteral("phrase"), QStringLiteral("\"") + phrase + QStringLiteral("\"")}};
}

namespace {

QString containsPattern(const QString& text)
{
    QString t = text;
    // The backslash goes first, or the ones added for % and _ would be doubled in turn. 50%_a ends
    // up as %50\%\_a%.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QStringLiteral("%") + t + QStringLiteral("%");
}

} // namespace

QString ArticleSearchIndex::plainStatement(int limit)
{
    // The same sort order as the index's numbering, so both searches list their matches alike. The
    // id settles ties.
    return QStringLiteral("SELECT * FROM articles WHERE code LIKE :t ESCAPE '\\' "
                          "OR bar_code LIKE :t ESCAPE '\\' OR title LIKE :lo ESCAPE '\\' "
                          "OR title LIKE :up ESCAPE '\\' "
                          "ORDER BY title ASC, code ASC, bar_code ASC, id ASC LIMIT %1")
        .arg(limit);
}

QVariantMap ArticleSearchIndex::plainValues(const QString& typed)
{
    // SQLite's own LIKE folds case for ASCII letters only, so the title is tried in both cases: č
    // typed is also looked for as Č.
    return {{QStringLiteral("t"), containsPattern(typed)},
            {QStringLiteral("lo"), containsPattern(typed.toLower())},
            {QStringLiteral("up"), containsPattern(typed.toUpper())}};
}
