/*
 * Runs the slide of open orders by reading groups, positions and orders from SQLite one after
 * another and building a list item from each result. _show starts the chain with groupCheck, which
 * goes on through loadGroups or straight to loadPositions, and success or failure at each step
 * leads on to showOrders. groupCheck, loadGroups and showOrders share m_db, so the handlers of one
 * step are dropped before the next registers its own. The position grid has its own m_positionsDb.
 * A tapped order or an entered note leaves for the invoice slide through switchSlide.
 */
#include "sales/screenMainOrdersList/ScreenOrdersList.h"

#include "core/LangPack.h"
#include "core/SQLite.h"
#include "sales/SalesPanels.h"
#include "sales/screenMainInvoice/NoteDialog.h"
#include "sales/screenMainOrdersList/OrderList.h"
#include "sales/screenMainOrdersList/PositionGroupList.h"
#include "sales/screenMainOrdersList/PositionList.h"
#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "shell/OptionsMenuLayer.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QLoggingCategory>
#include <QMetaObject>

Q_LOGGING_CATEGORY(lcOrders, "zelvik.orders")

namespace {
constexpr qreal kTopBar = OptionsMenuLayer::kTopBarHeight;
constexpr qreal kHeadingH = 51;
// The two ways a query ends. Handlers for both are registered before _sqlQuery is called, and
// whichever runs first removes the pair.
const QString kComplete = QStringLiteral("sqlComplete");
const QString kError = QStringLiteral("sqlError");
} // namespace

ScreenOrdersList::ScreenOrdersList(QGraphicsItem* parent) : ShellSlide(parent)
{
    setName(QStringLiteral("screen_orders_list"));
    auto* bg = new RectShape(Theme::designWidth, Theme::designHeight, Theme::background, 0, this);
    bg->setName(QStringLiteral("bg_mc"));
    m_ordersBg = new RectShape(480, 100, Theme::panel, 0, this);
    m_ordersBg->setMouseEnabled(false);
    m_groupsBg = new RectShape(58, 100, Theme::panel, 0, this);
    m_groupsBg->setMouseEnabled(false);
    m_groupsBg->setVisible(false);
    m_heading = new TextField(this);
    m_heading->setFontSize(Theme::fontButton);
    m_heading->setBox(480 - 2 * Theme::padding, kHeadingH);
    m_heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_heading->setPos(Theme::padding, kTopBar);
    m_heading->setMouseEnabled(false);
    m_empty = new TextField(this);
    m_empty->setFontSize(Theme::fontBody);
    m_empty->setColor(Theme::textMuted);
    m_empty->setBox(480, 60);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setPos(0, kTopBar + kHeadingH + 20);
    m_empty->setVisible(false);
    m_separator = new RectShape(480, 1, Theme::border, 0, this);
    m_add = new CustomButton(QStringLiteral("add_button"),
                             QSizeF(480 - 2 * Theme::spacing, Theme::touchTarget),
                             CustomButton::Look::Primary, true, 4, this);
    m_add->_changeText(QStringLiteral("<b>") +
                       LangPack::tr(QStringLiteral("orders_button_add_order")) +
                       QStringLiteral("</b>"));
    // The button is visible just for a single position, so showOrders has already set the position
    // id and title that noteStep reads.
    m_add->onClick(this, [this] { noteStep(); });
    m_add->setVisible(false);
    _noteDialog = new NoteDialog(this);
    m_db = SQLite::create();
    setVisible(false);
    // If no stage is registered yet, the slide does not follow size changes, but _show and
    // showOrders still lay it out.
    if (auto* stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE)) {
        stage->events().addEventListener(Stage::RESIZE_SCREEN, this,
                                         [this](const CustomEvent&) { layOut(); });
    }
}

// The handlers capture this, so they are removed from the stage, both database objects and the
// dialog before the members go. The dialog is a child item and still exists here, because children
// are deleted later by the base class.
ScreenOrdersList::~ScreenOrdersList()
{
    _clearMemory();
    m_db->removeAllListeners(this);
    if (m_positionsDb) {
        m_positionsDb->removeAllListeners(this);
    }
    _noteDialog->removeAllListeners(this);
}

void ScreenOrdersList::_clearMemory()
{
    if (auto* stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE)) {
        stage->events().removeEventListener(Stage::RESIZE_SCREEN, this);
    }
}

bool ScreenOrdersList::hasOpenDialog() const
{
    return _noteDialog->_dialogOpened();
}

// Recomputes all geometry from the current stage size and m_view. It runs on a resize, on _show
// and on each showOrders, and copes with lists that are not built yet.
void ScreenOrdersList::layOut()
{
    const qreal w = GlobalStore::rescaleStageWidth();
    const qreal h = GlobalStore::rescaleStageHeight();
    if (auto* bg = qobject_cast<RectShape*>(childByName(QStringLiteral("bg_mc")))) {
        bg->setSize(w, h);
    }
    // A single position needs room below its orders for the add button. With h = 800 its list ends
    // at 687 and the separator sits at 738; for all open orders the list ends at 799 and the
    // separator moves to 800, just past the lower edge.
    const bool pos = m_view == QLatin1String("pos_orders");
    const qreal listTop = kTopBar + kHeadingH;
    // The orders end above the position's buttons, or at the stage's bottom.
    const qreal listH = (pos ? h - 113 : h - 1) - listTop;
    // On a stage too short for the top bar and heading listH turns negative, so it is held at 0
    // here and in the bounds below.
    m_ordersBg->setSize(480, std::max<qreal>(listH, 0));
    m_ordersBg->setPos(0, listTop);
    m_separator->setPos(0, pos ? h - 62 : h);
    m_add->setPos(Theme::spacing, h - 30 - Theme::touchTarget / 2);
    const QRectF orders(0, listTop, 480, std::max<qreal>(listH, 0));
    const QRectF positions = SalesPanels::middle();
    const QRectF groups = SalesPanels::rail();
    m_groupsBg->setSize(groups.width(), groups.height());
    m_groupsBg->setPos(groups.topLeft());
    // A list is null until its query has returned rows, hence the checks; a list that exists is
    // regenerated for its new bounds.
    if (_orderList) {
        _orderList->_regenerateList(orders);
    }
    if (m_positions) {
        m_positions->_regenerateList(positions);
    }
    if (m_groups) {
        m_groups->_regenerateList(groups);
    }
}

// Starts the slide afresh each time: all open orders, no chosen position and newly read lists. The
// parameters are ignored.
void ScreenOrdersList::_show(const QVariantMap&)
{
    setVisible(true);
    m_view = QStringLiteral("open_orders");
    layOut();
    if (QObject* menu = GlobalStore::object(GlobalStore::OPTIONS_MENU)) {
        QMetaObject::invokeMethod(menu, "_closeMenu", Qt::DirectConnection, Q_ARG(bool, true));
    }
    _noteDialog->_hide(true);
    // Forgets the position of the last visit. The group tabs are deleted a little later, at the
    // start of groupCheck.
    m_positionId = 0;
    m_positionTitle.clear();
    m_positionNote.clear();
    // The three lists go at once, so an order closed since the last showing cannot be tapped.
    delete _orderList;
    _orderList = nullptr;
    delete m_positions;
    m_positions = nullptr;
    groupCheck();
}

// Changes visibility alone; the lists stay in memory until the next _show deletes them.
void ScreenOrdersList::_hide()
{
    setVisible(false);
}

// Finds out whether positions are grouped. A row with sub_id 0 can be a group, and a row with
// another sub_id belongs to one, so a single row of the second kind is enough to ask for the tabs.
void ScreenOrdersList::groupCheck()
{
    delete m_groups;
    m_groups = nullptr;
    m_groupsBg->setVisible(false);
    // A query from an earlier showing may still be running on m_db; without this its result would
    // reach the old handlers as well.
    m_db->removeAllListeners(this);
    m_db->addEventListener(kComplete, this, [this](const CustomEvent& e) {
        m_db->removeAllListeners(this);
        if (e.params().value(QStringLiteral("data")).toList().isEmpty()) {
            // No position lies inside a group, so there are no tabs, and the query for sub_id 0
            // fetches the flat list.
            loadPositions(0, QString());
        } else {
            loadGroups();
        }
    });
    m_db->addEventListener(kError, this, [this](const CustomEvent&) {
        m_db->removeAllListeners(this);
        qCWarning(lcOrders) << "positions could not be read";
        // The orders do not depend on the position grid, so they are listed even when positions
        // cannot be read.
        showOrders(0, QString());
    });
    m_db->_sqlQuery(QStringLiteral("SELECT id FROM positions WHERE sub_id <> 0 LIMIT 1"));
}

// Builds the tabs and fills the grid for the first of them. It does not clear m_db itself and
// relies on groupCheck having removed its own handlers just before the call.
void ScreenOrdersList::loadGroups()
{
    m_db->addEventListener(kComplete, this, [this](const CustomEvent& e) {
        m_db->removeAllListeners(this);
        QVariantList records;
        for (const QVariant& v : e.params().value(QStringLiteral("data")).toList()) {
            const QVariantMap row = v.toMap();
            records << QVariantMap{{QStringLiteral("group_id"), row.value(QStringLiteral("id"))},
                                   {QStringLiteral("title"), row.value(QStringLiteral("title"))},
                                   {QStringLiteral("color"), row.value(QStringLiteral("color"))}};
        }
        if (records.isEmpty()) {
            // Positions name groups that do not exist: all of them in one grid.
            loadPositions(0, QString(), true);
            return;
        }
        m_groupsBg->setVisible(true);
        const QRectF bounds = SalesPanels::rail();
        m_groups = new PositionGroupList(bounds, this);
        m_groups->setPos(bounds.topLeft());
        m_groups->_populateList(records, true);
        m_groups->_render();
        m_groups->addEventListener(
            QStringLiteral("updatePositionsList"), this, [this](const CustomEvent& ev) {
                loadPositions(ev.params().value(QStringLiteral("group_id")),
                              ev.params().value(QStringLiteral("title")).toString());
            });
        // The first group by order_num is opened without a tap, so the grid is not left empty
        // beside the tabs.
        const QVariantMap first = records.first().toMap();
        loadPositions(first.value(QStringLiteral("group_id")),
                      first.value(QStringLiteral("title")).toString());
    });
    m_db->addEventListener(kError, this, [this](const CustomEvent&) {
        m_db->removeAllListeners(this);
        qCWarning(lcOrders) << "position groups could not be read";
        showOrders(0, QString());
    });
    m_db->_sqlQuery(
        QStringLiteral("SELECT * FROM positions WHERE sub_id = 0 ORDER BY order_num ASC"));
}

void ScreenOrdersList::loadPositions(const QVariant& groupId, const QString& groupTitle, bool all)
{
    // Kept in a member because the result handler runs later and copies the title into each
    // record.
    m_groupTitle = groupTitle;
    delete m_positions;
    m_positions = nullptr;
    // Tapping group A and then B quickly leaves A's query pending. With its handlers gone, a late
    // result for A cannot put the wrong positions under B.
    if (m_positionsDb) {
        m_positionsDb->removeAllListeners(this);
    }
    m_positionsDb = SQLite::create();
    m_positionsDb->addEventListener(kComplete, this, [this](const CustomEvent& e) {
        m_positionsDb->removeAllListeners(this);
        QVariantList records;
        for (const QVariant& v : e.params().value(QStringLiteral("data")).toList()) {
            const QVariantMap row = v.toMap();
            records << QVariantMap{{QStringLiteral("id"), row.value(QStringLiteral("id"))},
                                   {QStringLiteral("group_title"), m_groupTitle},
                                   {QStringLiteral("title"), row.value(QStringLiteral("title"))},
                                   {QStringLiteral("color"), row.value(QStringLiteral("color"))}};
        }
        const QRectF bounds = SalesPanels::middle();
        m_positions = new PositionList(bounds, this);
        m_positions->setPos(bounds.topLeft());
        // Both lists are children of this slide; stacking the new grid before the tabs draws it
        // beneath them, although it was created later.
        if (m_groups) {
            m_positions->stackBefore(m_groups);
        }
        m_positions->_populateList(records);
        m_positions->_render();
        m_positions->addEventListener(
            QStringLiteral("openPositionOrders"), this, [this](const CustomEvent& ev) {
                showOrders(ev.params().value(QStringLiteral("position_id")).toDouble(),
                           ev.params().value(QStringLiteral("title")).toString());
            });
        // Each newly loaded grid goes back to all open orders, so changing the group also drops
        // the filter on a single position.
        showOrders(0, QString());
    });
    m_positionsDb->addEventListener(kError, this, [this](const CustomEvent&) {
        m_positionsDb->removeAllListeners(this);
        qCWarning(lcOrders) << "positions could not be read";
        showOrders(0, QString());
    });
    // With all set, groupId is ignored and every row of positions is read, whatever its sub_id.
    if (all) {
        m_positionsDb->_sqlQuery(QStringLiteral("SELECT * FROM positions ORDER BY order_num ASC"));
    } else {
        m_positionsDb->_sqlQuery(
            QStringLiteral("SELECT * FROM positions WHERE sub_id = :g ORDER BY order_num ASC"),
            {{QStringLiteral("g"), groupId}});
    }
}

// All open orders (position 0) or those of one position.
void ScreenOrdersList::showOrders(double positionId, const QString& title)
{
    // Touches are blocked from here until one of the two handlers below runs, so no other tile or
    // order can be tapped while the list is being replaced.
    blocker(true);
    m_busy = true;
    const bool one = positionId != 0;
    m_view = one ? QStringLiteral("pos_orders") : QStringLiteral("open_orders");
    // For position 0 the last chosen id and title stay in the members; the add button is hidden
    // then, so they are not used for a new order.
    if (one) {
        m_positionId = positionId;
        m_positionTitle = title;
    }
    m_add->setVisible(one);
    // The field takes markup, so a position title is escaped: a title such as "A<B" shows as typed
    // instead of being read as a tag.
    m_heading->setHtmlText(
        QStringLiteral("<b>") +
        (one ? title.toHtmlEscaped() : LangPack::tr(QStringLiteral("orders_open_orders_title"))) +
        QStringLiteral("</b>"));
    m_empty->setVisible(false);
    delete _orderList;
    _orderList = nullptr;
    // Must follow the change of m_view, which decides how tall the order area is. The result
    // handler later takes the list bounds from m_ordersBg as sized here.
    layOut();
    // The LEFT JOIN keeps an order that has no content rows yet, with a NULL total. Grouping by
    // order id gives one row per order: content rows of 3 and 4.5 become a single row with
    // total_price 7.5.
    QString statement = QStringLiteral(
        "SELECT t1.id, t1.position_id, t1.position_title, t1.position_note, t1.datetime_start, "
        "t1.datetime_update, t1.datetime_end, SUM(t2.total_price) AS total_price FROM orders t1 "
        "LEFT JOIN orders_content t2 ON t2.order_id = t1.id WHERE t1.active = 1");
    QVariantMap values;
    if (one) {
        statement += QStringLiteral(" AND t1.position_id = :p");
        values.insert(QStringLiteral("p"), positionId);
    }
    statement += QStringLiteral(" GROUP BY t1.id ORDER BY t1.datetime_start DESC");
    // If an earlier order query is still pending, its handlers go too; the handlers added now lift
    // the block for both calls.
    m_db->removeAllListeners(this);
    m_db->addEventListener(kComplete, this, [this, one](const CustomEvent& e) {
        m_db->removeAllListeners(this);
        const QVariantList rows = e.params().value(QStringLiteral("data")).toList();
        if (rows.isEmpty()) {
            m_empty->setText(LangPack::tr(one ? QStringLiteral("orders_no_orders")
                                              : QStringLiteral("orders_no_open_orders")));
            m_empty->setVisible(true);
        } else {
            const QRectF bounds(0, m_ordersBg->y(), 480, m_ordersBg->size().height());
            _orderList = new OrderList(bounds, this);
            _orderList->setPos(bounds.topLeft());
            _orderList->setOpener([this](const QVariantMap& params) { switchSlide(params); });
            _orderList->_populateList(OpenOrderRow::fromRows(rows));
            _orderList->_render();
        }
        // The block is lifted before noteStep, since the note dialog needs touches.
        m_busy = false;
        blocker(false);
        // A position without open orders leaves nothing to choose from, so the new order starts at
        // once, as if the add button had been tapped.
        if (rows.isEmpty() && one) {
            noteStep();
        }
    });
    m_db->addEventListener(kError, this, [this](const CustomEvent&) {
        m_db->removeAllListeners(this);
        qCWarning(lcOrders) << "open orders could not be read";
        // Failure must release the block as well, or the slide would stay untouchable. The order
        // area is left empty under its heading.
        m_busy = false;
        blocker(false);
    });
    m_db->_sqlQuery(statement, values);
}

// Asks for a note and then opens the invoice slide with order_id "new" and the chosen position.
// showOrders must have run for a single position first.
void ScreenOrdersList::noteStep()
{
    // Removing earlier handlers first keeps one set registered; a second set would switch the
    // slide twice for one note.
    _noteDialog->removeAllListeners(this);
    _noteDialog->addEventListener(NoteDialog::NOTE_CHANGED, this, [this](const CustomEvent& e) {
        m_positionNote = e.params().value(QStringLiteral("note")).toString();
        switchSlide({{QStringLiteral("restart"), true},
                     {QStringLiteral("order_id"), QStringLiteral("new")},
                     {QStringLiteral("position_id"), m_positionId},
                     {QStringLiteral("position_title"), m_positionTitle},
                     {QStringLiteral("position_note"), m_positionNote}});
    });
    _noteDialog->addEventListener(NoteDialog::DIALOG_CLOSED, this, [this](const CustomEvent&) {
        _noteDialog->removeAllListeners(this);
    });
    _noteDialog->_show(m_positionTitle, QString());
}

void ScreenOrdersList::switchSlide(const QVariantMap& params)
{
    // A switcher that has been set takes precedence, and the main screen is then not asked.
    if (m_switcher) {
        m_switcher(QStringLiteral("invoice"), params);
        return;
    }
    if (QObject* main = GlobalStore::object(GlobalStore::SCREEN_CURRENT)) {
        // The method is looked up by name at run time, so its name and argument types must match
        // exactly; a mismatch makes the call fail without a compile error.
        QMetaObject::invokeMethod(main, "_switchSlide", Qt::DirectConnection,
                                  Q_ARG(QString, QStringLiteral("invoice")),
                                  Q_ARG(QVariantMap, params));
    }
}

// Without a registered overlay this does nothing, and m_busy is then the one sign of a running
// order query.
void ScreenOrdersList::blocker(bool on)
{
    auto* overlay = GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
    if (!overlay) {
        return;
    }
    if (on) {
        overlay->_activate();
    } else {
        overlay->_deactivate();
    }
}
