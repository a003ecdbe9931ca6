/*
 * Fills the About screen with labelled lines and lets a manager export the local database. The
 * constructor creates the fields once, build() writes their texts and decides whether the export
 * controls show, and layOut() places them. A tap on the button runs exportDatabase(), which checks
 * the permission again and writes the outcome into the result line.
 */
#include "options/AboutOptions.h"

#include "core/DatabaseExport.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/AppPaths.h"
#include "platform/DocumentsDir.h"
#include "platform/OsInfo.h"
#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QDir>

namespace {

constexpr qreal kLinesTop = 70;
constexpr qreal kLineHeight = 36;
const QSizeF kExportSize(320, Theme::touchTarget);

// The order matters: the constructor makes one field per name, line() finds a field by its name's
// index here, and layOut() stacks the fields in the same order.
const QStringList kLineNames = {QStringLiteral("app_title"), QStringLiteral("app_version"),
                                QStringLiteral("app_os_version"), QStringLiteral("company"),
                                QStringLiteral("app_code")};

// Both the system and the employee's manager flag must allow it. The values are read from the
// store at each call, so the answer follows a change of employee.
bool exportAllowed()
{
    const QString os = GlobalStore::get(GlobalStore::OS).toString();
    const QVariantMap user = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
    return (os == OsInfo::Linux || os == OsInfo::Windows) &&
           Settings::isOnValue(user.value(QStringLiteral("manager")));
}

// Label and value are escaped separately, so a company name with "&" or "<" shows as typed while
// the bold tags stay markup. An empty key leaves out both the label and the space after it.
QString labelled(const QString& labelKey, const QString& value)
{
    const QString label =
        labelKey.isEmpty() ? QString() : LangPack::tr(labelKey) + QLatin1Char(' ');
    return LangPack::escapeMarkup(label) + QStringLiteral("<b>") + LangPack::escapeMarkup(value) +
           QStringLiteral("</b>");
}

} // namespace

AboutOptions::AboutOptions(QGraphicsItem* parent)
    : OptionSubScreen(QStringLiteral("about_options_mc"), QStringLiteral("about_options_title"),
                      parent)
{
    for (const QString& name : kLineNames) {
        auto* t = new TextField(this);
        t->setName(name + QStringLiteral("_txt"));
        t->setFontSize(Theme::fontBody);
        t->setColor(Theme::textOnDark);
        t->setMouseEnabled(false);
        m_lines << t;
    }
    m_export = new CustomButton(QStringLiteral("export_btn"), kExportSize,
                                CustomButton::Look::Primary, true, 4, this);
    m_export->onClick(this, [this] { exportDatabase(); });
    m_result = new TextField(this);
    m_result->setName(QStringLiteral("result_txt"));
    m_result->setFontSize(Theme::fontSmall);
    m_result->setColor(Theme::textMuted);
    m_result->setMouseEnabled(false);
    // Both stay hidden until build() has asked exportAllowed().
    m_export->setVisible(false);
    m_result->setVisible(false);
}

AboutOptions::~AboutOptions() = default;

// The Linux class is shown as "Android"; a class outside these four gives an empty text.
QString AboutOptions::osText(const QString& osClass)
{
    if (osClass == OsInfo::IOS) {
        return QStringLiteral("IOS");
    }
    if (osClass == OsInfo::MacOS) {
        return QStringLiteral("MacOS");
    }
    if (osClass == OsInfo::Linux) {
        return QStringLiteral("Android");
    }
    if (osClass == OsInfo::Windows) {
        return QStringLiteral("Windows");
    }
    return {};
}

QString AboutOptions::maskedCode(const QString& code)
{
    // The minimum keeps the number of stars from going negative for a code shorter than four
    // characters. "12345678" becomes "****5678".
    const qsizetype shown = qMin<qsizetype>(4, code.size());
    return QString(code.size() - shown, QLatin1Char('*')) + code.right(shown);
}

// The name holds only the day, so all exports of one day share it.
QString AboutOptions::exportFileName(const QString& date)
{
    return QStringLiteral("database-sqlite-") + date + QStringLiteral(".db");
}

TextField* AboutOptions::line(const QString& name) const
{
    // An unknown name has index -1, for which value() returns null; build() uses the result
    // unchecked, so names must come from kLineNames.
    return m_lines.value(kLineNames.indexOf(name));
}

void AboutOptions::build()
{
    line(QStringLiteral("app_title"))
        ->setHtmlText(labelled(QStringLiteral("about_options_app_title"), kProductTitle));
    line(QStringLiteral("app_version"))
        ->setHtmlText(labelled(QStringLiteral("about_options_app_version"), Settings::_appVer()));
    line(QStringLiteral("app_os_version"))
        ->setHtmlText(labelled(QStringLiteral("about_options_app_os_version"),
                               osText(GlobalStore::get(GlobalStore::OS).toString())));
    line(QStringLiteral("company"))
        ->setHtmlText(labelled({}, Settings::text(SettingsKeys::company_title)));
    line(QStringLiteral("app_code"))
        ->setHtmlText(labelled(QStringLiteral("about_options_app_code"),
                               maskedCode(Settings::secret(SettingsKeys::code))));
    // Asked once, so that the button and its result line show or hide together.
    const bool allowed = exportAllowed();
    m_export->_changeText(
        LangPack::escapeMarkup(LangPack::tr(QStringLiteral("about_options_export_button"))));
    m_export->setVisible(allowed);
    // Clears the message that an earlier export left behind.
    m_result->setText(QString());
    m_result->setVisible(allowed);
}

void AboutOptions::layOut()
{
    const QRectF a = area();
    for (int i = 0; i < m_lines.size(); ++i) {
        // The third line, i = 2, sits at 70 + 2 * 36 = 142.
        m_lines[i]->setPos(Theme::padding * 1.5, kLinesTop + i * kLineHeight);
        m_lines[i]->setBox(a.width() - 3 * Theme::padding, kLineHeight);
    }
    m_result->setBox(a.width() - 3 * Theme::padding, 24);
    // Placed from the bottom up: the result line ends 30 above the lower edge, and the button
    // takes its position from it, so the result line has to be placed first.
    m_result->setPos(Theme::padding * 1.5, a.height() - 30 - 24);
    m_export->setPos(Theme::padding * 1.5, m_result->y() - kExportSize.height() - Theme::spacing);
}

void AboutOptions::exportDatabase()
{
    // The employee may have changed since the screen opened.
    if (!exportAllowed()) {
        return;
    }
    const DatabaseExport::Result r =
        DatabaseExport::run(AppPaths::filePath(QStringLiteral("data.db")),
                            QDir(DocumentsDir::path()).filePath(kExportFolder),
                            exportFileName(FormatHelper::_getNow(false).left(10)));
    // On failure the error text takes the place of the path, so the user sees an outcome either
    // way.
    m_result->setText(
        r.ok ? LangPack::tr(QStringLiteral("about_options_export_text_prefix")) + r.path : r.error);
}
