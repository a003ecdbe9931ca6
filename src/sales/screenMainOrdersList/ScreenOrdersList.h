#pragma once

#include "shell/ShellSlide.h"

#include <QRectF>
#include <QVariantMap>

#include <functional>
#include <memory>

class CustomButton;
class NoteDialog;
class OrderList;
class PositionGroupList;
class PositionList;
class RectShape;
class SQLite;
class TextField;

// The open-orders slide: position group tabs (when the back office groups the positions), the
// position tiles and the open orders, all or those of one position. A tap on an order opens it
// on the sales screen; a new order starts with a note for its position.
class ScreenOrdersList : public ShellSlide
{
    Q_OBJECT
public:
    using SlideSwitcher = std::function<void(const QString& slide, const QVariantMap& params)>;

    explicit ScreenOrdersList(QGraphicsItem* parent = nullptr);
    ~ScreenOrdersList() override;

    OrderList* _orderList = nullptr;
    NoteDialog* _noteDialog = nullptr;

    void _show(const QVariantMap& params = {}) override;
    void _hide() override;
    void _init() {}
    void _clearMemory() override;
    bool hasOpenDialog() const override;
    // How the slide asks the main screen for another slide; by default the main screen's
    // `_switchSlide` under SCREEN_CURRENT.
    void setSlideSwitcher(SlideSwitcher switcher) { m_switcher = std::move(switcher); }

    // For tests and pictures.
    QString view() const { return m_view; }
    PositionGroupList* groupList() const { return m_groups; }
    PositionList* positionList() const { return m_positions; }
    CustomButton* addButton() const { return m_add; }
    TextField* heading() const { return m_heading; }
    TextField* emptyText() const { return m_empty; }
    bool isBusy() const { return m_busy; }
    double positionId() const { return m_positionId; }

private:
    // The group tabs on the right and the position grid beside them, under the top bar.
    void layOut();
    void groupCheck();
    void loadGroups();
    void loadPositions(const QVariant& groupId, const QString& groupTitle, bool all = false);
    void showOrders(double positionId, const QString& title);
    void noteStep();
    void blocker(bool on);
    void switchSlide(const QVariantMap& params);

    QString m_view = QStringLiteral("open_orders");
    double m_positionId = 0;
    QString m_positionTitle;
    QString m_positionNote;
    QString m_groupTitle;
    bool m_busy = false;
    PositionGroupList* m_groups = nullptr;
    PositionList* m_positions = nullptr;
    RectShape* m_ordersBg = nullptr;
    RectShape* m_groupsBg = nullptr;
    RectShape* m_separator = nullptr;
    TextField* m_heading = nullptr;
    TextField* m_empty = nullptr;
    CustomButton* m_add = nullptr;
    std::shared_ptr<SQLite> m_db;
    std::shared_ptr<SQLite> m_positionsDb;
    SlideSwitcher m_switcher;
};
