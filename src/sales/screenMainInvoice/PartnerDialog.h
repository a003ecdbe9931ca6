#pragma once

#include "shell/ModalDialog.h"
#include "ui/Tween.h"

#include <QHash>
#include <QVariantMap>

#include <memory>

class CustomButton;
class CustomLoginInput;
class PartnerList;
class SQLite;
class TextField;

// Attaches a partner to the receipt: search as the user types, pick, create, edit, clear.
// "dialogAction" {type "selected", data: PartnerData} after a pick or a save; {type "cleared"}
// after a clear. A saved partner is written unsynchronised and a partner synchronisation starts.
class PartnerDialog : public ModalDialog
{
    Q_OBJECT
public:
    static constexpr int kSearchLimit = 30;

    explicit PartnerDialog(QGraphicsItem* parent = nullptr);
    ~PartnerDialog() override;

    void _show(const QString& panel = QStringLiteral("default"), bool reset = true);
    void _setPartner(const QVariantMap& record);
    QVariantMap _getPartner() const;
    void _restartPartner();
    // The partner held came with a transferred document: its id names no row of this device
    // for certain, so a save inserts it as a new partner.
    void markTransferred() { m_transferred = true; }

    QString _screenCurr;
    PartnerList* _partnerList = nullptr;

    // For tests and pictures.
    CustomLoginInput* searchInput() const { return m_search; }
    CustomLoginInput* editInput(const QString& field) const { return m_edit.value(field); }
    CustomButton* button(const QString& name) const { return m_buttons.value(name); }
    TextField* summary() const { return m_summary; }
    // Starts the search as a key release in the search field would.
    void searchKeyReleased();

private:
    DisplayObject* makePanel(const QString& name);
    CustomButton* makeButton(DisplayObject* panel, const QString& name, qreal x, qreal y, qreal w,
                             int look);
    void runSearch();
    void pick(const QVariantMap& row);
    void save();
    void showSummary();

    QVariantMap m_partner; // the eleven fields
    QHash<QString, DisplayObject*> m_panels;
    QHash<QString, TextField*> m_titles;
    QHash<QString, CustomLoginInput*> m_edit;
    QHash<QString, CustomButton*> m_buttons;
    CustomLoginInput* m_search = nullptr;
    TextField* m_summary = nullptr;
    std::shared_ptr<SQLite> m_db;
    Tween::Ptr m_pendingSearch;
    int m_searchSeq = 0;
    bool m_saving = false;
    bool m_transferred = false;
};
