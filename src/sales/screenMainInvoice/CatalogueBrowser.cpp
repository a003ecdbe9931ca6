/*
 * Fills the catalogue from the database through statements whose answers come back as events. The
 * categories are read first; their answer builds the tabs and starts the article load of the first
 * one, and tapped tabs start later loads. A category load and a search both end in a new ArtList,
 * so each first drops the statements and listeners of the one before, or a late answer would
 * replace what is on screen. Taps in the grid leave through the add callback.
 */
#include "sales/screenMainInvoice/CatalogueBrowser.h"

#include "backoffice/ArticleSearchIndex.h"
#include "core/SQLite.h"
#include "sales/screenMainInvoice/ArtData.h"
#include "sales/screenMainInvoice/ArtList.h"
#include "sales/screenMainInvoice/ArtListItem.h"
#include "sales/screenMainInvoice/CatsList.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcSales)

namespace {

const QString kSqlComplete = QStringLiteral("sqlComplete");
const QString kSqlError = QStringLiteral("sqlError");

} // namespace

CatalogueBrowser::CatalogueBrowser(QGraphicsItem* screen, Layout layout,
                                   std::function<void(const QVariantMap&)> add)
    : m_screen(screen), m_layout(std::move(layout)), m_add(std::move(add))
{
}

// The listeners hold a plain this pointer, so they come off before the object goes; an answer
// still on its way would otherwise call into freed memory.
CatalogueBrowser::~CatalogueBrowser()
{
    dropArticleStatements();
    if (m_catsDb) {
        m_catsDb->removeAllListeners(this);
    }
}

void CatalogueBrowser::layOut()
{
    if (m_arts) {
        m_arts->_regenerateList(articleBounds());
    }
    if (m_cats) {
        m_cats->_regenerateList(catsBounds());
    }
}

void CatalogueBrowser::loadCategories()
{
    // The tabs go at once, not when the answer arrives. m_cats is null in between, and stays null
    // after a failed read, so its users check it.
    if (m_cats) {
        delete m_cats;
        m_cats = nullptr;
    }
    if (m_catsDb) {
        m_catsDb->removeAllListeners(this);
    }
    m_catsDb = SQLite::create();
    SQLite* db = m_catsDb.get();
    db->addEventListener(kSqlComplete, this, [this](const CustomEvent& e) {
        m_catsDb->removeAllListeners(this);
        QVariantList records;
        for (const QVariant& v : e.params().value(QStringLiteral("data")).toList()) {
            const QVariantMap row = v.toMap();
            // The row's id travels as cat_id, since a tab's own id is its index in the list.
            // CatsListItem reads it under that name and sends it back on a tap.
            records << QVariantMap{{QStringLiteral("cat_id"), row.value(QStringLiteral("id"))},
                                   {QStringLiteral("title"), row.value(QStringLiteral("title"))},
                                   {QStringLiteral("color"), row.value(QStringLiteral("color"))}};
        }
        m_cats = new CatsList(catsBounds(), m_screen);
        m_cats->setPos(catsBounds().topLeft());
        // A grid that is already up was stacked without these tabs, so its place beneath them is
        // set again.
        if (m_arts) {
            m_arts->stackBefore(m_cats);
        }
        m_cats->_populateList(records, true);
        m_cats->_render();
        m_cats->addEventListener(CatsList::UPDATE_ART_LIST, this, [this](const CustomEvent& ev) {
            loadArticles(ev.params().value(QStringLiteral("cat_id")));
        });
        // With no categories the tab list stays empty and no article load starts.
        if (!records.isEmpty()) {
            loadArticles(records.first().toMap().value(QStringLiteral("cat_id")));
        }
    });
    db->addEventListener(kSqlError, this, [this](const CustomEvent&) {
        m_catsDb->removeAllListeners(this);
        qCWarning(lcSales) << "categories could not be read";
    });
    db->_sqlQuery(QStringLiteral("SELECT t1.* FROM categories t1 ORDER BY t1.order_num ASC"));
}

void CatalogueBrowser::removeArtList()
{
    if (m_arts) {
        delete m_arts;
        m_arts = nullptr;
    }
}

void CatalogueBrowser::newArtList()
{
    removeArtList();
    m_arts = new ArtList(articleBounds(), m_screen);
    m_arts->setPos(articleBounds().topLeft());
    if (m_cats) {
        m_arts->stackBefore(m_cats);
    }
    m_arts->addEventListener(ArtList::UPDATE_INVOICE_LIST, this, [this](const CustomEvent& ev) {
        addArticle(ev.params().value(QStringLiteral("art_data")).toMap());
    });
}

// Ends a category load and a search alike. With the listeners off, a pending answer goes unheard,
// and the null m_artsDb turns articlesLoading() false.
void CatalogueBrowser::dropArticleStatements()
{
    if (m_artsDb) {
        m_artsDb->removeAllListeners(this);
        m_artsDb.reset();
    }
    if (m_searchDb) {
        m_searchDb->removeAllListeners(this);
        m_searchDb.reset();
    }
}

// The pages meet without gap or overlap: with n = 60 the first gives rows 1 to 60, while the
// second skips 60 and, as SQLite takes a negative LIMIT for no limit, gives all from row 61 on.
// The left join keeps a link whose article is missing as a row of nulls, which still counts
// towards n.
QString CatalogueBrowser::categoryArticlesStatement(bool firstPage)
{
    QStringList columns;
    for (const QString& c : ArtData::recordColumns()) {
        columns << QStringLiteral("t2.") + c;
    }
    // Link id after order_num: the order the index gives, stated, so both pages agree on it.
    return QStringLiteral("SELECT %1 FROM categories_links t1 LEFT JOIN articles t2 ON t2.id = "
                          "t1.art_id WHERE t1.cat_id = :cat ORDER BY t1.order_num ASC, t1.id ASC "
                          "%2")
        .arg(columns.join(QStringLiteral(", ")),
             firstPage ? QStringLiteral("LIMIT :n") : QStringLiteral("LIMIT -1 OFFSET :n"));
}

int CatalogueBrowser::firstPageSize() const
{
    // The tiles of the viewport and of two more below it, which a picture of a drag shows.
    const QRectF bounds = articleBounds();
    // A viewport 4.5 tiles wide and 2.5 high gives 4 per row and ceil(7.5) + 1 = 9 rows, so 36
    // articles. One narrower than a tile still counts one per row.
    const int perRow = std::max(1, static_cast<int>(bounds.width() / ArtListItem::W));
    const int rows = static_cast<int>(std::ceil(3 * bounds.height() / ArtListItem::H)) + 1;
    return perRow * rows;
}

void CatalogueBrowser::loadArticles(const QVariant& catId)
{
    dropArticleStatements();
    m_artsDb = SQLite::create();
    // Two pages on one object, answered in turn: the first fills the screen and is shown at
    // once; the rest follows while the grid is already up. Only the record's columns are read,
    // as value lists, and each record is made with its tile.
    m_artsDb->addEventListener(kSqlComplete, this, [this](const CustomEvent& e) {
        const QVariantList rows = e.params().value(QStringLiteral("rows")).toList();
        // Only this flag tells the two answers apart. The second one ends the load and adds its
        // rows to the grid in place.
        if (m_artsFirstShown) {
            dropArticleStatements();
            if (m_arts) {
                m_arts->appendRows(rows);
            }
            return;
        }
        m_artsFirstShown = true;
        newArtList();
        m_arts->_populateRows(e.params().value(QStringLiteral("columns")).toStringList(), rows);
        m_arts->_render();
    });
    m_artsDb->addEventListener(kSqlError, this, [this](const CustomEvent&) {
        dropArticleStatements();
        qCWarning(lcSales) << "articles of a category could not be read";
    });
    m_artsFirstShown = false;
    const int page = firstPageSize();
    const QVariantMap first{{QStringLiteral("cat"), catId}, {QStringLiteral("n"), page}};
    // Both pages take the same values: n is the limit of the first and the offset of the second.
    // The first page has to be asked first, because the answers are recognised by their order.
    m_artsDb->_sqlQueryRows(categoryArticlesStatement(true), first);
    m_artsDb->_sqlQueryRows(categoryArticlesStatement(false), first);
    // Asked first, so the old grid is taken apart while the worker reads.
    removeArtList();
}

void CatalogueBrowser::searchReset()
{
    removeArtList();
    // CatsList ignores a tap on a selected tab, so without this the category open before the
    // search could not be opened again by its tab.
    if (m_cats) {
        m_cats->_unselectAll();
    }
    dropArticleStatements();
}

void CatalogueBrowser::searchGo(const QString& text)
{
    searchReset();
    if (text.isEmpty()) {
        return;
    }
    m_searchDb = SQLite::create();
    if (text.size() < ArticleSearchIndex::kMinLength) {
        plainSearch(text);
        return;
    }
    // The index when it matches the articles, else the plain scan with the same results.
    m_searchDb->addEventListener(kSqlComplete, this, [this, text](const CustomEvent& e) {
        // No row from the freshness query means the index cannot be used for this search.
        if (e.params().value(QStringLiteral("data")).toList().isEmpty()) {
            plainSearch(text);
            return;
        }
        // The same object runs the next query under the same event names, so the freshness
        // listeners have to go first, or they would take the search rows for their own answer.
        m_searchDb->removeAllListeners(this);
        m_searchDb->addEventListener(kSqlComplete, this, [this](const CustomEvent& done) {
            showSearchRows(done.params().value(QStringLiteral("data")).toList());
        });
        m_searchDb->addEventListener(kSqlError, this,
                                     [this, text](const CustomEvent&) { plainSearch(text); });
        m_searchDb->_sqlQuery(ArticleSearchIndex::searchStatement(),
                              ArticleSearchIndex::values(text));
    });
    m_searchDb->addEventListener(kSqlError, this,
                                 [this, text](const CustomEvent&) { plainSearch(text); });
    m_searchDb->_sqlQuery(ArticleSearchIndex::freshStatement());
}

// Reached directly for texts below the index's minimum length, and as the fallback when the index
// is stale or either of its queries fails. It clears the listeners of the earlier step, and its
// own error ends the search with a warning.
void CatalogueBrowser::plainSearch(const QString& text)
{
    m_searchDb->removeAllListeners(this);
    m_searchDb->addEventListener(kSqlComplete, this, [this](const CustomEvent& e) {
        showSearchRows(e.params().value(QStringLiteral("data")).toList());
    });
    m_searchDb->addEventListener(kSqlError, this, [this](const CustomEvent&) {
        dropArticleStatements();
        qCWarning(lcSales) << "article search failed";
    });
    m_searchDb->_sqlQuery(ArticleSearchIndex::plainStatement(),
                          ArticleSearchIndex::plainValues(text));
}

void CatalogueBrowser::showSearchRows(const QVariantList& rows)
{
    QVariantList records;
    for (const QVariant& v : rows) {
        records << ArtData::fromArticle(v.toMap(), ArtData::Source::SearchRow);
    }
    dropArticleStatements();
    newArtList();
    m_arts->_populateSearchList(records);
    m_arts->_render();
}
