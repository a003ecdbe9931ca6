/*
 * Runs the daily report screen around one requested date, m_currDate. Opening the screen picks
 * that date, directly or after a schedule query, and the arrows shift it; both end in loadDay,
 * which asks the handler for the report. The handler's "complete" then fills the view and sets
 * m_shownDate. Printing goes through the same handler, and its two result events end in
 * printEnded, which undoes what print() locked.
 */
#include "options/ReportOptions.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/ReportHandler.h"
#include "documents/ReportWindow.h"
#include "options/Documents/DocumentPrintDialog.h"
#include "options/Report/ReportList.h"
#include "options/Report/ReportListItem.h"
#include "shell/CustomButton.h"
#include "shell/DbQuery.h"
#include "shell/GlobalStore.h"
#include "shell/MsgDialog.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/TextField.h"
#include "ui/Theme.h"
#include "ui/Tween.h"

namespace {

constexpr qreal kListTop = 66;
const QSizeF kArrowSize(64, Theme::touchTarget);

} // namespace

ReportOptions::ReportOptions(QGraphicsItem* dialogParent, QGraphicsItem* parent)
    : OptionSubScreen(QStringLiteral("report_options_mc"), QStringLiteral("report_options_title"),
                      parent),
      m_handler(ReportHandler::create()), m_db(SQLite::create())
{
    m_left = new CustomButton(QStringLiteral("left_btn"), kArrowSize, CustomButton::Look::Neutral,
                              true, 4, this);
    m_left->_changeText(QStringLiteral("&lt;"));
    m_left->onClick(this, [this] { stepDay(-1); });
    m_right = new CustomButton(QStringLiteral("right_btn"), kArrowSize, CustomButton::Look::Neutral,
                               true, 4, this);
    m_right->_changeText(QStringLiteral("&gt;"));
    m_right->onClick(this, [this] { stepDay(1); });
    m_msg = new MsgDialog(dialogParent);
    m_msg->setName(QStringLiteral("report_msg_dialog_mc"));
    // A late "complete" of a day no longer asked for is dropped: only the last request shows.
    m_handler->addEventListener(QStringLiteral("complete"), this, [this](const CustomEvent& e) {
        if (!m_loading || m_handler->date() != m_currDate || !m_handler->_getData()) {
            return;
        }
        Q_UNUSED(e);
        // From here print() can go ahead: it needs m_loading off and m_shownDate equal to
        // m_currDate.
        m_loading = false;
        m_shownDate = m_currDate;
        titleField()->setText(LangPack::tr(QStringLiteral("report_options_title")) +
                              QStringLiteral(", ") + FormatHelper::_formatDateAsString(m_currDate));
        if (m_list) {
            m_list->_update(*m_handler->_getData());
        }
    });
    m_handler->addEventListener(QStringLiteral("reportPrinted"), this,
                                [this](const CustomEvent&) { printEnded(true, {}); });
    m_handler->addEventListener(QStringLiteral("reportPrintError"), this,
                                [this](const CustomEvent& e) { printEnded(false, e.params()); });
}

// The handler is shared and can outlive this screen, so the listeners that hold `this` have to go.
ReportOptions::~ReportOptions()
{
    m_handler->removeAllListeners(this);
}

// Text that is no valid date comes back unchanged. Month ends and leap years are handled by QDate:
// "2024-03-01" with -1 gives "2024-02-29".
QString ReportOptions::shiftDate(const QString& date, int days)
{
    const QDate d = ReportWindow::parseDate(date);
    if (!d.isValid()) {
        return date;
    }
    return d.addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
}

// The times are compared as text, which works because date and time are zero-padded from the
// largest unit down. With hours 18:00:00 to 02:00:00, 01:30:00 on 2024-05-11 still belongs to
// 2024-05-10, while 02:00:00 sharp belongs to the 11th. A missing row has id 0 and gives today.
QString ReportOptions::businessDate(const QString& now, const QVariantMap& row)
{
    const QString today = now.left(10);
    if (row.value(QStringLiteral("id")).toLongLong() == 0) {
        return today;
    }
    const QString yesterday = shiftDate(today, -1);
    const QString start = row.value(QStringLiteral("time_start")).toString();
    const QString end = row.value(QStringLiteral("time_end")).toString();
    const QString from = yesterday + QLatin1Char(' ') + start;
    // An end not later than the start lies on the next day; equal times therefore count as a full
    // 24 hours.
    const QString to = (start >= end ? today : yesterday) + QLatin1Char(' ') + end;
    return (now >= from && now < to) ? yesterday : today;
}

void ReportOptions::build()
{
    // Makes a schedule answer still due from an earlier opening stale. The list and view are
    // created once and kept for later openings.
    ++m_dateRequest;
    if (!m_list) {
        const QRectF a = area();
        m_list = new ReportList(QRectF(Theme::padding, kListTop, a.width() - 2 * Theme::padding,
                                       GlobalStore::rescaleStageHeight() - 116 - kListTop),
                                this);
        m_view = new ReportListItem(m_list->_bounds().width());
        m_list->_loadItem(m_view);
        m_list->_render();
        m_list->addEventListener(ReportListItem::ACTION, this, [this](const CustomEvent& e) {
            if (e.params().value(QStringLiteral("type")).toString() == QLatin1String("print")) {
                print();
            }
        });
    }
    m_list->setZValue(1);
    // While this is off, a "complete" left over from before is dropped; loadDay turns it on again.
    m_loading = false;
    m_currDate = FormatHelper::_getNow(false).left(10);
    chooseBusinessDate();
}

void ReportOptions::layOut()
{
    const QRectF a = area();
    m_right->setPos(a.width() - Theme::padding - kArrowSize.width(), Theme::spacing);
    m_left->setPos(m_right->x() - Theme::spacing - kArrowSize.width(), Theme::spacing);
}

void ReportOptions::chooseBusinessDate()
{
    if (!Settings::isOn(SettingsKeys::schedule)) {
        loadDay();
        return;
    }
    // Taken before the query, so the answer is judged by the time of opening and not by when it
    // arrives.
    m_currDateTime = FormatHelper::_getNow(true);
    const QDate yesterday = ReportWindow::parseDate(shiftDate(m_currDate, -1));
    const int request = m_dateRequest;
    DbQuery::query(m_db, this,
                   QStringLiteral("SELECT id, time_start, time_end FROM schedule WHERE enabled=1 "
                                  "AND day=:day ORDER BY order_num, id LIMIT 1;"),
                   {{QStringLiteral("day"), QString::number(ReportWindow::scheduleDay(yesterday))}},
                   [this, request](bool ok, const QVariantList& rows) {
                       // A failed query loads nothing at this opening; the arrows still work.
                       // A day stepped to meanwhile stays: the last request is shown.
                       if (!ok || request != m_dateRequest || !isOpen()) {
                           return;
                       }
                       m_currDate = businessDate(
                           m_currDateTime, rows.isEmpty() ? QVariantMap() : rows.first().toMap());
                       loadDay();
                   });
}

// Steps from the day last requested, not the one shown, so two quick taps move two days even if
// the first report has not arrived.
void ReportOptions::stepDay(int days)
{
    ++m_dateRequest;
    m_currDate = shiftDate(m_currDate, days);
    loadDay();
}

// m_loading is set before the request, so that a "complete" sent during _setData is accepted too.
// The title and view keep the former day until then.
void ReportOptions::loadDay()
{
    m_loading = true;
    m_handler->setEmployee(GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap());
    m_handler->_setData(m_currDate);
}

void ReportOptions::print()
{
    // Until the last requested day has arrived the handler holds another day or none.
    if (m_printing || m_loading || m_shownDate != m_currDate || m_handler->date() != m_currDate ||
        !m_handler->_getData()) {
        return;
    }
    // Set before the delay, so a second tap in that time does nothing.
    m_printing = true;
    PreventTouchOverlay::block(true);
    m_list->_updatePrintButton(LangPack::tr(QStringLiteral("report_button_printing")));
    // The copy keeps the handler alive for the delayed call. The short delay lets the new label be
    // painted before printing starts.
    auto handler = m_handler;
    Tween::delayedCall(
        kPrintDelaySeconds, [handler] { handler->_reportPrint(); }, this);
}

// Results that arrive while no print of this screen is running are ignored, so each block(true)
// from print() is matched by one block(false). Touch is released before the error message opens.
void ReportOptions::printEnded(bool ok, const QVariantMap& error)
{
    if (!m_printing) {
        return;
    }
    m_printing = false;
    m_list->_updatePrintButton(LangPack::tr(QStringLiteral("report_button_print")));
    PreventTouchOverlay::block(false);
    if (!ok) {
        m_msg->_show(LangPack::tr(QStringLiteral("print_dialog_print_error")),
                     LangPack::tr(DocumentPrintDialog::errorTextKey(
                         error.value(QStringLiteral("type")).toString())),
                     MsgDialog::LAYOUT_CLOSE);
    }
}

// The message hangs under dialogParent, not under this screen, so it has to be hidden separately.
void ReportOptions::closed()
{
    m_msg->_hide(true);
}
