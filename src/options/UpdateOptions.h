#pragma once

#include "options/OptionSubScreen.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <memory>

class CustomButton;
class CustomCheckBox;
class CustomEvent;
class Preload;
class SQLite;
class TextField;

// The Get-updates screen: the user ticks the record types to exchange with the back office and
// starts a synchronisation by hand behind the loading overlay. The chosen list is stored as a
// forced synchronisation before the run and cleared only after its success, which logs the
// employee out; a refused sign-in opens the activation screen. Only the end of the run this
// screen started counts as its own; when another run holds the synchroniser, the screen waits
// for it to end and then starts its own.
class UpdateOptions : public OptionSubScreen
{
    Q_OBJECT
public:
    static constexpr qreal kFirstRowY = 101;
    static constexpr qreal kRowStep = 40;
    static constexpr qreal kButtonsGap = 20;

    // The rows top down; "partners_complete" is the Download all box on the partners row.
    static const QStringList kRows;

    // Where the screen is between the tap on OK and the end of its run.
    enum class Phase { Idle, Opening, Running, WaitingForOther, WaitingForButton };

    explicit UpdateOptions(QGraphicsItem* parent = nullptr);
    ~UpdateOptions() override;

    void _hide(bool immediate = false) override;

    // The record types for the ticked boxes (by row name), in the order they are synchronised.
    static QStringList syncTypesFor(const QSet<QString>& ticked);
    // "(N pending)", or empty for no pending document.
    static QString pendingText(qint64 count);

    bool _opened = false;
    QStringList _syncTypes;

    CustomCheckBox* box(const QString& row) const { return m_boxes.value(row); }
    TextField* pendingField(const QString& row) const { return m_pending.value(row); }
    CustomButton* okButton() const { return m_ok; }
    CustomButton* cancelButton() const { return m_cancel; }
    Phase phase() const { return m_phase; }
    // The number of the run this screen waits for; 0 when none.
    int run() const { return m_run; }

protected:
    void build() override;
    void layOut() override;

private:
    bool rowShown(const QString& row) const;
    void startCount(const QString& table, const QString& row);
    void abandonCounts();
    void okTapped();
    void overlayOpened();
    void writeForced();
    void startRun();
    void onSyncEnd(const CustomEvent& e);
    void onOwnEnd(const CustomEvent& e);
    void waitForButtons(bool retry, bool cancel);
    void onButton(const CustomEvent& e);
    void listenSync(bool on);
    Preload* overlay();

    QHash<QString, CustomCheckBox*> m_boxes;
    QHash<QString, TextField*> m_pending;
    CustomButton* m_ok = nullptr;
    CustomButton* m_cancel = nullptr;
    QHash<QString, std::shared_ptr<SQLite>> m_counts;
    QPointer<Preload> m_preload;
    Phase m_phase = Phase::Idle;
    int m_run = 0;
    bool m_inExec = false;
    bool m_listeningSync = false;
    bool m_listeningButtons = false;
};
