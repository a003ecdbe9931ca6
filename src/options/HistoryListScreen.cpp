/*
 * Runs the count and list queries of a history screen and shows their progress and results.
 * build() takes the window and starts count(), whose answer leads on to queryList(); a key in the
 * search field goes there through a timer, without counting again. Subclasses supply the SQL and
 * the list widget, while this class binds the values, so both sides must agree on :from, :to and
 * :q.
 */
#include "options/HistoryListScreen.h"

#include "core/LangPack.h"
#include "core/SQLite.h"
#include "shell/CustomLoginInput.h"
#include "shell/DbQuery.h"
#include "shell/GlobalStore.h"
#include "shell/ScrollList.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

constexpr qreal kSearchWidth = 300;
constexpr qreal kListTop = 130;

} // namespace

HistoryListScreen::HistoryListScreen(const QString& name, const QString& titleKey,
                                     const QString& emptyKey, const QString& searchOverlayKey,
                                     QGraphicsItem* parent)
    : OptionSubScreen(name, titleKey, parent), m_db(SQLite::create()), m_emptyKey(emptyKey),
      m_searchKey(searchOverlayKey)
{
    m_search = new CustomLoginInput(QStringLiteral("search_mc"), kSearchWidth, {}, this);
    m_search->inputField()->addEventListener(QStringLiteral("keyUp"), this,
                                             [this](const CustomEvent&) { searchKey(); });
    m_count = infoText(QStringLiteral("count_txt"), Theme::textMuted);
    m_empty = infoText(QStringLiteral("no_results_txt"), Theme::textMuted);
    m_loading = infoText(QStringLiteral("loading_txt"), Theme::textMuted);
    m_loading->setText(LangPack::tr(QStringLiteral("loading")));
    m_loading->setVisible(false);
    m_empty->setVisible(false);
}

HistoryListScreen::~HistoryListScreen()
{
    // The callback uses this screen, so a pending search must not outlive it.
    if (m_searchTimer) {
        Clock::clearTimer(m_searchTimer);
    }
}

TextField* HistoryListScreen::infoText(const QString& name, const QColor& colour)
{
    auto* t = new TextField(this);
    t->setName(name);
    t->setFontSize(Theme::fontBody);
    t->setColor(colour);
    t->setMouseEnabled(false);
    return t;
}

QVariantMap HistoryListScreen::windowValues() const
{
    if (m_window.isOff()) {
        return {};
    }
    return {{QStringLiteral("from"), m_window.from()}, {QStringLiteral("to"), m_window.to()}};
}

void HistoryListScreen::hideCount()
{
    m_count->setVisible(false);
}

void HistoryListScreen::build()
{
    m_empty->setText(LangPack::tr(m_emptyKey));
    m_search->_changeOverlayText(LangPack::tr(m_searchKey));
    m_search->_setInputValue(QString());
    // A search still pending from before would otherwise run a second list query beside the one
    // that follows the count.
    if (m_searchTimer) {
        Clock::clearTimer(m_searchTimer);
        m_searchTimer = 0;
    }
    // Kept until the next build, so that the count, the list and later searches all cover the same
    // window.
    m_window = HistoryWindow::current();
    count();
}

void HistoryListScreen::layOut()
{
    const QRectF a = area();
    // Right-aligned: the field's own width and the margin are taken off the area's width.
    m_search->setPos(a.width() - Theme::padding * 1.5 - kSearchWidth, Theme::spacing);
    m_search->setOriginalPos(m_search->pos());
    m_count->setPos(Theme::padding * 1.5, 80);
    m_loading->setPos(Theme::padding * 1.5, kListTop + Theme::padding);
    m_loading->setBox(a.width() - 3 * Theme::padding, 28);
    m_empty->setPos(Theme::padding * 1.5, kListTop + Theme::padding);
    m_empty->setBox(a.width() - 3 * Theme::padding, 28);
}

void HistoryListScreen::count()
{
    m_loading->setVisible(true);
    m_empty->setVisible(false);
    hideCount();
    m_counting = true;
    DbQuery::query(m_db, this, countQuery(), windowValues(),
                   [this](bool ok, const QVariantList& rows) {
                       m_counting = false;
                       if (ok) {
                           showCount(rows);
                       }
                       // Runs after a failed count too; the list does not depend on it, and the
                       // count just stays hidden.
                       queryList();
                   });
}

// Deletion waits for the event loop, so the list is first cut off from this screen and hidden.
// Clearing the pointer makes a repeated call harmless.
void HistoryListScreen::dropList()
{
    if (m_list) {
        m_list->removeAllListeners(this);
        m_list->deleteLater();
        m_list->setVisible(false);
        m_list = nullptr;
    }
}

void HistoryListScreen::queryList()
{
    dropList();
    // Numbers the query so that its answer can tell whether it is still the latest. If run 5
    // starts before run 4 has answered, run 4 finds 5 in m_listRun and returns, leaving the list
    // and the loading state to run 5.
    const int run = ++m_listRun;
    m_loadingList = true;
    if (m_loadingOnQuery) {
        m_loading->setVisible(true);
    }
    const QString q = m_search->_getInputValue();
    QVariantMap values = windowValues();
    // :q is bound under the same test that makes listQuery include it, so the statement and its
    // values stay in step.
    if (!q.isEmpty()) {
        values.insert(QStringLiteral("q"), q);
    }
    DbQuery::query(m_db, this, listQuery(!q.isEmpty()), values,
                   [this, run](bool ok, const QVariantList& rows) {
                       if (run != m_listRun) {
                           return;
                       }
                       m_loadingList = false;
                       m_loading->setVisible(false);
                       // A failed query shows as an empty result.
                       if (!ok || rows.isEmpty()) {
                           m_empty->setVisible(true);
                           // With nothing to list, the counts above are hidden as well.
                           hideCount();
                           return;
                       }
                       dropList();
                       const QRectF a = area();
                       m_list = newList(
                           QRectF(Theme::padding, kListTop, a.width() - 2 * Theme::padding,
                                  GlobalStore::rescaleStageHeight() - 176 - Theme::padding));
                       m_list->_populateList(rows);
                       m_list->_render();
                       m_empty->setVisible(false);
                   });
}

// Clears the old results at once but queries only after a pause, as each key restarts the timer.
// Keys at 0 and 200 ms give one query, at 500 ms.
void HistoryListScreen::searchKey()
{
    dropList();
    m_loading->setVisible(true);
    m_empty->setVisible(false);
    if (m_searchTimer) {
        Clock::clearTimer(m_searchTimer);
    }
    m_searchTimer = Clock::setTimeout(
        kSearchDelayMs,
        [this] {
            // Zeroed before the query, so that searchPending() turns false and no later call
            // clears a timer that has already fired.
            m_searchTimer = 0;
            queryList();
        },
        this);
}
