/*
 * Runs the activation screen: a welcome, a register and an activate slide, shown one at a time,
 * and a success panel over them. build() creates the controls and files them by name in maps, and
 * start() fills in the texts once the screen is on the stage. A press on Register or Activate
 * checks the input, blocks touches and goes through checkThen(), awaitReply() and the request
 * itself. Both steps listen on the shared ZelvikAPI, so their handlers call stopListening() before
 * anything else. Success stores the credentials and leads to the main screen.
 */
#include "shell/ScreenActivate.h"

#include "backoffice/ZelvikAPI.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/OsInfo.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "shell/GlobalStore.h"
#include "shell/Preload.h"
#include "shell/PreventTouchOverlay.h"
#include "shell/ScreenRequest.h"
#include "ui/RectShape.h"
#include "ui/Stage.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QRegularExpression>

#include <cmath>

namespace {

constexpr qreal kInputW = 440;
constexpr QSizeF kSuccessPanel(600, 440);

QString langText(const char* key)
{
    return LangPack::tr(QString::fromLatin1(key));
}

} // namespace

// build() has to come before layOut(), which sizes the backgrounds that build() creates. Apart
// from the logo the controls get their texts only in start().
ScreenActivate::ScreenActivate(const QVariantMap& request, QGraphicsItem* parent)
    : ShellScreen(request, parent)
{
    setName(QStringLiteral("screen_activate_mc"));
    m_ios = GlobalStore::text(GlobalStore::OS) == OsInfo::IOS;
    build();
    layOut();
    m_stage = GlobalStore::objectAs<Stage>(GlobalStore::STAGE);
    if (m_stage) {
        m_stage->addEventListener(Stage::RESIZE_SCREEN, this,
                                  [this](const CustomEvent&) { layOut(); });
    }
    // The work begins once the host has put the screen on the display.
    addEventListener(ADDED_TO_STAGE, this, [this](const CustomEvent&) {
        removeEventListener(ADDED_TO_STAGE, this);
        start();
    });
}

// The controls are child items, which Qt deletes with the screen; the listeners on the API and the
// stage have to be removed by hand.
ScreenActivate::~ScreenActivate()
{
    _clearMemory();
}

bool ScreenActivate::emailLooksValid(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("[a-z0-9._-]+@[a-z0-9.-]+\\.[a-z]{2,4}"));
    return form.match(text).hasMatch();
}

// Makes a hidden slide. Its background is created first, so that controls added later are drawn
// above it, and is filed under the slide's name for layOut() to resize.
DisplayObject* ScreenActivate::makeSlide(const QString& name)
{
    auto* s = new DisplayObject(this);
    s->setName(name);
    auto* bg = new RectShape(Theme::designWidth, Theme::designHeight, Theme::background, 0, s);
    bg->setName(QStringLiteral("bg_mc"));
    m_slides.insert(name, s);
    m_backgrounds.insert(name, bg);
    s->setVisible(false);
    return s;
}

// Adds a centred column of text: a width of 720 puts the left edge at -360. The name is the key in
// m_texts for the slides and the panel together, so it must be unique; a second text of the same
// name would replace the first in the map.
TextField* ScreenActivate::addText(DisplayObject* slide, const QString& name, qreal size, qreal y,
                                   qreal width, bool bold)
{
    auto* t = new TextField(slide);
    t->setName(name);
    t->setFontSize(size);
    t->setBold(bold);
    t->setWordWrap(true);
    t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    t->setBox(width, 0);
    t->setPos(-width / 2, y);
    t->setMouseEnabled(false);
    m_texts.insert(name, t);
    return t;
}

CustomLoginInput* ScreenActivate::addInput(DisplayObject* slide, const QString& name, qreal y)
{
    auto* in = new CustomLoginInput(name, kInputW, QPointF(-kInputW / 2, y), slide);
    m_inputs.insert(name, in);
    return in;
}

// `look` is a CustomButton::Look passed as an int and cast back here.
CustomButton* ScreenActivate::addButton(DisplayObject* slide, const QString& name, qreal y,
                                        qreal width, int look)
{
    auto* b = new CustomButton(name, QSizeF(width, Theme::touchTarget + 8),
                               CustomButton::Look(look), true, 4, slide);
    b->setPos(-width / 2, y);
    m_buttons.insert(name, b);
    return b;
}

// start() and the press handlers look the controls up by the names given here. value() yields a
// null pointer for an unknown name, so a rename has to be made in every place. The names of the
// inputs and buttons are also their language keys.
void ScreenActivate::build()
{
    const int primary = int(CustomButton::Look::Primary);
    const int neutral = int(CustomButton::Look::Neutral);

    DisplayObject* welcome = makeSlide(QStringLiteral("welcome"));
    addText(welcome, QStringLiteral("logo_mc"), 56, -220, 640, true)
        ->setText(QStringLiteral("Zelvik POS"));
    m_texts.value(QStringLiteral("logo_mc"))->setColor(Theme::accent);
    addText(welcome, QStringLiteral("welcome_text_mc"), Theme::fontLarge, -110, 720);
    // On iOS the trial button leads to the activate slide as well. As start() hides
    // act_not_user_button there, no button opens the register slide.
    addButton(welcome, QStringLiteral("welcome_trial_button"), 30, 380, primary)
        ->onClick(this, [this] {
            _switchSlide(m_ios ? QStringLiteral("activate") : QStringLiteral("register"));
        });
    addButton(welcome, QStringLiteral("welcome_activate_button"), 114, 380, neutral)
        ->onClick(this, [this] { _switchSlide(QStringLiteral("activate")); });

    DisplayObject* reg = makeSlide(QStringLiteral("register"));
    addText(reg, QStringLiteral("register_text_mc"), Theme::fontTitle, -280, 720);
    addInput(reg, QStringLiteral("register_name_input"), -195);
    addInput(reg, QStringLiteral("register_company_input"), -130);
    addInput(reg, QStringLiteral("register_email_input"), -65);
    auto* error = addText(reg, QStringLiteral("register_error_mc"), Theme::fontBody, -4, 640);
    error->setColor(Theme::danger);
    addButton(reg, QStringLiteral("register_register_button"), 24, kInputW, primary)
        ->onClick(this, [this] { registerPressed(); });
    addText(reg, QStringLiteral("register_instruction_mc"), Theme::fontSmall, 98, 640)
        ->setColor(Theme::textMuted);
    addButton(reg, QStringLiteral("register_already_user_button"), 140, kInputW, neutral)
        ->onClick(this, [this] { _switchSlide(QStringLiteral("activate")); });

    DisplayObject* act = makeSlide(QStringLiteral("activate"));
    addText(act, QStringLiteral("act_text_mc"), Theme::fontBody, -262, 760);
    addInput(act, QStringLiteral("act_username_input"), -172);
    addInput(act, QStringLiteral("act_password_input"), -108)->inputField()->setPassword(true);
    addInput(act, QStringLiteral("act_code_input"), -44);
    addButton(act, QStringLiteral("act_activate_button"), 26, kInputW, primary)
        ->onClick(this, [this] { activatePressed(); });
    addText(act, QStringLiteral("act_text_ios2_mc"), Theme::fontSmall, 102, 640)
        ->setColor(Theme::textMuted);
    addButton(act, QStringLiteral("act_not_user_button"), 156, kInputW, neutral)
        ->onClick(this, [this] { _switchSlide(QStringLiteral("register")); });

    // The success panel is in neither m_slides nor m_backgrounds, so _switchSlide() hides it
    // separately and layOut() sizes its backdrop on its own.
    m_success = new DisplayObject(this);
    m_success->setName(QStringLiteral("register_success_mc"));
    m_successBg = new RectShape(Theme::designWidth, Theme::designHeight, Theme::dim, 0, m_success);
    m_successBg->setName(QStringLiteral("bg_mc"));
    m_successPanel = new RectShape(kSuccessPanel.width(), kSuccessPanel.height(), Theme::panel,
                                   Theme::radius, m_success);
    m_successPanel->setStroke(Theme::border);
    m_successPanel->setPos(-kSuccessPanel.width() / 2, -kSuccessPanel.height() / 2);
    // Positions count from the panel's centre: half of 440 is 220, so the title starts at -196,
    // the text at -144 and the button at 132.
    auto* title = addText(m_success, QStringLiteral("register_success_title_mc"), Theme::fontTitle,
                          -kSuccessPanel.height() / 2 + 24, 540, true);
    Q_UNUSED(title);
    auto* body = addText(m_success, QStringLiteral("register_success_text_mc"), Theme::fontBody,
                         -kSuccessPanel.height() / 2 + 76, 540);
    body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    addButton(m_success, QStringLiteral("register_success_button"), kSuccessPanel.height() / 2 - 88,
              300, primary)
        ->onClick(this, [this] {
            // A press that arrives after the panel was hidden must not change the screen.
            if (m_success->isVisible()) {
                changeScreen(ScreenRequest::main());
            }
        });
    m_success->setVisible(false);
}

// Runs once, even if the screen is put on the stage again. The order matters at the end: the texts
// and the first slide are in place before the loading overlay is told to hide, so no half-filled
// screen shows through.
void ScreenActivate::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    m_texts.value(QStringLiteral("welcome_text_mc"))->setHtmlText(langText("welcome_text"));
    m_buttons.value(QStringLiteral("welcome_trial_button"))
        ->_changeText(langText("welcome_trial_button"));
    m_buttons.value(QStringLiteral("welcome_activate_button"))
        ->_changeText(langText("welcome_activate_button"));
    m_texts.value(QStringLiteral("register_text_mc"))->setHtmlText(langText("register_text"));
    m_texts.value(QStringLiteral("register_instruction_mc"))
        ->setHtmlText(langText("register_instruction_text"));
    // Control name and language key are the same string, so one list serves both lookups.
    for (const char* key : {"register_name_input", "register_company_input", "register_email_input",
                            "act_username_input", "act_password_input", "act_code_input"}) {
        m_inputs.value(QString::fromLatin1(key))->_changeOverlayText(langText(key));
    }
    for (const char* key :
         {"register_register_button", "register_already_user_button", "act_activate_button",
          "act_not_user_button", "register_success_button"}) {
        m_buttons.value(QString::fromLatin1(key))->_changeText(langText(key));
    }
    m_texts.value(QStringLiteral("register_success_title_mc"))
        ->setHtmlText(langText("register_success_title"));
    m_texts.value(QStringLiteral("register_success_text_mc"))->setHtmlText(QString());
    m_texts.value(QStringLiteral("register_error_mc"))->setVisible(false);
    m_success->setVisible(false);
    TextField* actText = m_texts.value(QStringLiteral("act_text_mc"));
    TextField* ios2 = m_texts.value(QStringLiteral("act_text_ios2_mc"));
    // iOS gets its own wording, a second text below the button and no way over to the register
    // slide.
    if (m_ios) {
        m_buttons.value(QStringLiteral("act_not_user_button"))->setVisible(false);
        actText->setHtmlText(langText("act_text_ios"));
        ios2->setHtmlText(langText("act_text_ios2"));
        ios2->setVisible(true);
    } else {
        ios2->setVisible(false);
        actText->setHtmlText(langText("act_text"));
    }
    // Activations of the blocker are not counted, so this lets touches through again whoever
    // blocked them.
    PreventTouchOverlay::block(false);
    // The request may name the first slide; without a name it is "welcome". The name must be one
    // that build() made, as _switchSlide() ignores others and the slides all start hidden.
    const QString first = request().value(ScreenRequest::startSlide).toString();
    _switchSlide(first.isEmpty() ? QStringLiteral("welcome") : first);
    if (auto* p = GlobalStore::objectAs<Preload>(GlobalStore::PRELOAD)) {
        p->_screenHide();
    }
}

// The origin is the stage centre. Slide backgrounds keep the design's proportions but are at least
// as tall as the stage: for a design of 1000 by 600 and a rescaled stage of 900 by 700, bgH is
// max(700, 540) = 700. The panel's backdrop takes exactly the stage's size.
void ScreenActivate::layOut()
{
    const double w = GlobalStore::rescaleStageWidth();
    const double h = GlobalStore::rescaleStageHeight();
    setPos(GlobalStore::stageWidth() / 2, GlobalStore::stageHeight() / 2);
    setScale(GlobalStore::rescaleRatio());
    const double bgH = std::max(h, std::round(Theme::designHeight * w / Theme::designWidth));
    // std::as_const keeps the loop from detaching, and so copying, the Qt container.
    for (RectShape* bg : std::as_const(m_backgrounds)) {
        bg->setSize(w, bgH);
        bg->setPos(-w / 2, -bgH / 2);
    }
    m_successBg->setSize(w, h);
    m_successBg->setPos(-w / 2, -h / 2);
}

// An unknown name returns before anything is hidden, so the current slide stays. A known one also
// closes the success panel.
void ScreenActivate::_switchSlide(const QString& name)
{
    if (!m_slides.contains(name)) {
        return;
    }
    m_success->setVisible(false);
    for (auto it = m_slides.cbegin(); it != m_slides.cend(); ++it) {
        it.value()->setVisible(it.key() == name);
    }
    m_current = name;
    if (name == QLatin1String("register")) {
        TextField* error = m_texts.value(QStringLiteral("register_error_mc"));
        error->setText(QString());
        error->setVisible(false);
    } else if (name == QLatin1String("activate")) {
        // An empty stored value is skipped, so it does not wipe what the field already holds.
        const auto fill = [this](const char* input, const QString& value) {
            if (!value.isEmpty()) {
                m_inputs.value(QString::fromLatin1(input))->_setInputValue(value);
            }
        };
        fill("act_username_input", Settings::secret(SettingsKeys::user));
        fill("act_password_input", Settings::secret(SettingsKeys::pass));
        fill("act_code_input", Settings::text(SettingsKeys::code));
    }
}

// Drops all of this screen's API listeners at once, whichever step added them, so it has to run
// before the next step registers its own.
void ScreenActivate::stopListening()
{
    ZelvikAPI::removeAllListeners(this);
}

// Calls `next` when the connection check succeeds; when it fails, the main screen opens and `next`
// is not called. The listeners are added before the check starts, so an answer sent during that
// call is heard too. `next` is captured by value because the handler can outlive this call.
void ScreenActivate::checkThen(std::function<void()> next)
{
    ZelvikAPI::addEventListener(QStringLiteral("checkConnectionOK"), this,
                                [this, next](const CustomEvent&) {
                                    // This has to come first: `next` calls awaitReply(), whose new
                                    // listeners would be removed by a later stopListening().
                                    stopListening();
                                    next();
                                });
    ZelvikAPI::addEventListener(QStringLiteral("checkConnectionError"), this,
                                [this](const CustomEvent&) {
                                    stopListening();
                                    changeScreen(ScreenRequest::main());
                                });
    ZelvikAPI::_check_connection();
}

// Call this before sending the request, and call stopListening() if the request does not go out.
// `onData` gets every reply that carries a map, refusals included, and has to tell them apart
// itself; `onFailed` covers the rest. At most one of the two runs.
void ScreenActivate::awaitReply(std::function<void(const QVariantMap& data)> onData,
                                std::function<void()> onFailed)
{
    // One outcome: the first event ends the wait (a transport failure sends two "error"s).
    ZelvikAPI::addEventListener(QStringLiteral("complete"), this,
                                [this, onData, onFailed](const CustomEvent& e) {
                                    stopListening();
                                    // The back office may refuse with status 0 or within an
                                    // accepted reply; either way its data says why. A reply
                                    // without data cannot be read and counts as failed.
                                    const QVariant data = e.params().value(QStringLiteral("data"));
                                    if (data.metaType().id() != QMetaType::QVariantMap) {
                                        onFailed();
                                        return;
                                    }
                                    onData(data.toMap());
                                });
    for (const QString& type : {QStringLiteral("error"), QStringLiteral("authError")}) {
        ZelvikAPI::addEventListener(type, this, [this, onFailed](const CustomEvent&) {
            stopListening();
            onFailed();
        });
    }
}

// The fields are checked from top to bottom; the first bad one is marked and nothing is sent.
// After that the chain is checkThen(), awaitReply(), _register(), with touches blocked and the
// button's caption swapped while the reply is awaited.
void ScreenActivate::registerPressed()
{
    CustomLoginInput* name = m_inputs.value(QStringLiteral("register_name_input"));
    CustomLoginInput* company = m_inputs.value(QStringLiteral("register_company_input"));
    CustomLoginInput* email = m_inputs.value(QStringLiteral("register_email_input"));
    if (name->_getInputValue().isEmpty()) {
        name->_showError();
        return;
    }
    if (company->_getInputValue().isEmpty()) {
        company->_showError();
        return;
    }
    if (email->_getInputValue().isEmpty() || !emailLooksValid(email->_getInputValue())) {
        email->_showError();
        return;
    }
    TextField* error = m_texts.value(QStringLiteral("register_error_mc"));
    error->setText(QString());
    error->setVisible(false);
    PreventTouchOverlay::block(true);
    CustomButton* button = m_buttons.value(QStringLiteral("register_register_button"));
    button->_changeText(langText("register_please_wait"));
    // Kept in a member because the messages built when the reply comes quote the address as it was
    // at the press.
    m_typedEmail = email->_getInputValue();

    // Runs when no readable reply comes or the request does not start, and empties all three
    // fields. A refusal with data does not come here and leaves them filled.
    const auto failed = [this, name, company, email, button] {
        name->_setInputValue(QString());
        company->_setInputValue(QString());
        email->_setInputValue(QString());
        button->_changeText(langText("register_register_button"));
        PreventTouchOverlay::block(false);
    };
    checkThen([this, name, company, email, button, error, failed] {
        awaitReply(
            [this, email, button, error](const QVariantMap& data) {
                // Caption and touches are restored before the result is looked at, so the slide
                // can be used again after a refusal as well.
                button->_changeText(langText("register_register_button"));
                PreventTouchOverlay::block(false);
                // A reply without "registered" reads as false and is handled as a refusal.
                if (!data.value(QStringLiteral("registered")).toBool()) {
                    error->setHtmlText(LangPack::fill(langText("register_email_exists"),
                                                      {{QStringLiteral("email"), m_typedEmail}}));
                    error->setVisible(true);
                    email->_showError();
                    return;
                }
                // The credentials come from the reply: user name and password go to the encrypted
                // settings, the code in upper case to the plain ones. They are stored before the
                // panel appears, since its button leaves this screen.
                Settings::_writeLocalEncryptedSettings(SettingsKeys::user,
                                                       data.value("username").toString());
                Settings::_writeLocalEncryptedSettings(SettingsKeys::pass,
                                                       data.value("password").toString());
                Settings::_writeLocalSettings(SettingsKeys::code,
                                              data.value("activation_code").toString().toUpper());
                m_texts.value(QStringLiteral("register_success_text_mc"))
                    ->setHtmlText(LangPack::fill(langText("register_success_text"),
                                                 {{QStringLiteral("email"), m_typedEmail},
                                                  {QStringLiteral("contact_email"),
                                                   langText("register_success_contact_email")}}));
                // The change to the main screen waits for the panel's button, so the text can be
                // read first.
                m_success->bringToFront();
                m_success->setVisible(true);
            },
            failed);
        // The listeners are already in place, so a reply cannot arrive unheard. On a false return
        // they are removed before failed(), or a later event could run it a second time.
        if (!ZelvikAPI::_register(name->_getInputValue(), company->_getInputValue(),
                                  email->_getInputValue())) {
            stopListening();
            failed();
        }
    });
}

// Follows the same chain as registerPressed(), ending in _activate(). Touches are blocked only
// once all three fields are filled, so a marked field can be corrected at once.
void ScreenActivate::activatePressed()
{
    CustomLoginInput* user = m_inputs.value(QStringLiteral("act_username_input"));
    CustomLoginInput* pass = m_inputs.value(QStringLiteral("act_password_input"));
    CustomLoginInput* code = m_inputs.value(QStringLiteral("act_code_input"));
    if (user->_getInputValue().isEmpty()) {
        user->_showError();
        return;
    }
    if (pass->_getInputValue().isEmpty()) {
        pass->_showError();
        return;
    }
    // The upper-case code is written back to the field, so "ab12" becomes "AB12" on the slide and
    // in the request.
    code->_setInputValue(code->_getInputValue().toUpper());
    if (code->_getInputValue().isEmpty()) {
        code->_showError();
        return;
    }
    PreventTouchOverlay::block(true);
    CustomButton* button = m_buttons.value(QStringLiteral("act_activate_button"));
    button->_changeText(langText("act_please_wait"));
    // Unlike a failed registration this clears only the password; user name and code stay for
    // another try.
    const auto failed = [this, pass, button] {
        pass->_setInputValue(QString());
        pass->_showError();
        button->_changeText(langText("act_activate_button"));
        PreventTouchOverlay::block(false);
    };
    checkThen([this, user, pass, code, button, failed] {
        awaitReply(
            [this, user, pass, code, button](const QVariantMap& data) {
                button->_changeText(langText("act_activate_button"));
                PreventTouchOverlay::block(false);
                if (!data.value(QStringLiteral("activated")).toBool()) {
                    // Error 1 clears and marks the password; error 2 marks the code but keeps it.
                    // With any other number, including the 0 that a missing value gives, no field
                    // is marked.
                    const int error = data.value(QStringLiteral("error")).toInt();
                    if (error == 1) {
                        pass->_setInputValue(QString());
                        pass->_showError();
                    } else if (error == 2) {
                        code->_showError();
                    }
                    return;
                }
                // These values come from the fields, not from the reply as in a registration, and
                // are stored only after the back office has accepted them.
                Settings::_writeLocalEncryptedSettings(SettingsKeys::user, user->_getInputValue());
                Settings::_writeLocalEncryptedSettings(SettingsKeys::pass, pass->_getInputValue());
                Settings::_writeLocalSettings(SettingsKeys::code, code->_getInputValue().toUpper());
                // Both values are written before changeScreen(), so they are stored by the time
                // the main screen is asked for.
                Settings::_writeLocalSettings(SettingsKeys::sync_force, QStringLiteral("1"));
                Settings::_writeLocalSettings(SettingsKeys::sync_force_types,
                                              QStringLiteral("all"));
                // The defaults are written only when the autologout key is missing, so activating
                // again keeps an earlier choice. The timeout is not checked on its own: one stored
                // without that key is overwritten.
                if (!Settings::_local_data().contains(SettingsKeys::autologout)) {
                    Settings::_writeLocalSettings(SettingsKeys::autologout, QStringLiteral("1"));
                    Settings::_writeLocalSettings(SettingsKeys::autologout_timeout,
                                                  QStringLiteral("15"));
                }
                changeScreen(ScreenRequest::main());
            },
            failed);
        // As in registerPressed(), a false return ends the wait by hand, so that failed() runs
        // only once.
        if (!ZelvikAPI::_activate(user->_getInputValue(), pass->_getInputValue(),
                                  code->_getInputValue())) {
            stopListening();
            failed();
        }
    });
}

// Can be called ahead of the destructor, which calls it again: by then m_stage is null and there
// is nothing left to remove.
void ScreenActivate::_clearMemory()
{
    stopListening();
    if (m_stage) {
        m_stage->removeAllListeners(this);
        m_stage = nullptr;
    }
}
