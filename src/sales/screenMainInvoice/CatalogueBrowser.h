#pragma once

#include <QRectF>
#include <QVariantMap>

#include <functional>
#include <memory>

class ArtList;
class CatsList;
class QGraphicsItem;
class SQLite;

// The catalogue beside the receipt: the category tabs, the chosen category's article grid
// (read in two pages, the first shown at once) and the search rows that take the grid's place.
// The lists are children of the screen; their bounds come from the screen's layout.
class CatalogueBrowser
{
public:
    struct Layout
    {
        std::function<QRectF()> articleBounds;
        std::function<QRectF()> catsBounds;
    };

    // `add` takes the article record of a tapped tile or search row.
    CatalogueBrowser(QGraphicsItem* screen, Layout layout,
                     std::function<void(const QVariantMap&)> add);
    ~CatalogueBrowser();
    CatalogueBrowser(const CatalogueBrowser&) = delete;
    CatalogueBrowser& operator=(const CatalogueBrowser&) = delete;

    // Reads the categories anew and opens the first one.
    void loadCategories();
    // Takes the grid or search rows down and selects no category.
    void searchReset();
    // Shows the articles matching the text as search rows; an empty text only resets.
    void searchGo(const QString& text);
    // Fits the lists to the screen's current bounds.
    void layOut();

    CatsList* catsList() const { return m_cats; }
    ArtList* artList() const { return m_arts; }
    // True while a category's articles are still being read.
    bool articlesLoading() const { return m_artsDb != nullptr; }

private:
    QRectF articleBounds() const { return m_layout.articleBounds(); }
    QRectF catsBounds() const { return m_layout.catsBounds(); }
    void addArticle(const QVariantMap& record) { m_add(record); }
    void loadArticles(const QVariant& catId);
    static QString categoryArticlesStatement(bool firstPage);
    int firstPageSize() const;
    // Answers the search with the scan of the articles, on this object's listeners alone.
    void plainSearch(const QString& text);
    void showSearchRows(const QVariantList& rows);
    void dropArticleStatements();
    void removeArtList();
    // An empty grid in place of the old one, stacked under the tabs, handing taps to `add`.
    void newArtList();

    QGraphicsItem* m_screen;
    Layout m_layout;
    std::function<void(const QVariantMap&)> m_add;
    bool m_artsFirstShown = false; // the grid of the running article load is up
    CatsList* m_cats = nullptr;
    ArtList* m_arts = nullptr;
    std::shared_ptr<SQLite> m_catsDb;
    std::shared_ptr<SQLite> m_artsDb;
    std::shared_ptr<SQLite> m_searchDb;
};
