/*
 * Exercises the preload overlay, the touch blocker, the message dialog and the frame clip on a
 * test stage. Time moves by step(), in milliseconds, so a fade is checked on both sides of its
 * end: at 499 it still runs, at 500 it is done. Recorders attached to an object's dispatcher count
 * its events and keep their order, while presses go through the scene driver. The objects are
 * created under a stage layer and the tests never delete them.
 */
#include "ShellScene.h"

#include "core/LangPack.h"
#include "shell/CustomButton.h"
#include "shell/CustomClip.h"
#include "shell/MsgDialog.h"
#include "shell/Preload.h"
#include "shell/PreventTouchOverlay.h"
#include "support/EventLoop.h"
#include "ui/TextField.h"

namespace {

class Overlays : public ShellScene
{
protected:
    // Each call creates another overlay listening to the same dispatcher, so a test calls this
    // once and keeps the pointer.
    Preload* preload()
    {
        auto* p = new Preload(&sync, stage->layer(Stage::Layer::Overlays));
        return p;
    }
    void status(const QString& text, const QString& text2 = {})
    {
        QVariantMap params{{"text", text}};
        // The default argument is a null string, which leaves the key out altogether. An empty but
        // non-null string would still be sent as text2.
        if (!text2.isNull()) {
            params.insert("text2", text2);
        }
        sync.dispatchEvent(Preload::SYNC_STATUS, params);
    }
    EventDispatcher sync; // stands in for the synchroniser's dispatcher
};

} // namespace

TEST_F(Overlays, PreloadOpensAfterItsFadeAndClosesOneSecondOrHalfASecondLater)
{
    Preload* p = preload();
    EventRecorder events(p->events(), {Preload::PRELOAD_OPENED, Preload::PRELOAD_CLOSED});
    p->_screenShow(1);
    // The open flag and the visibility change within the call, while the opened event waits for
    // the end of the 500 ms fade.
    EXPECT_TRUE(p->_screenOpened());
    EXPECT_TRUE(p->isVisible());
    step(499);
    EXPECT_EQ(events.count(Preload::PRELOAD_OPENED), 0);
    step(1);
    EXPECT_EQ(events.count(Preload::PRELOAD_OPENED), 1);
    EXPECT_DOUBLE_EQ(p->alpha(), 1);

    p->_screenHide();
    // The flag drops at once although the overlay stays visible until the closing is over.
    EXPECT_FALSE(p->_screenOpened());
    // A type 1 closing takes 1000 ms in all: a wait of 500 and then a fade of 500.
    step(999);
    EXPECT_EQ(events.count(Preload::PRELOAD_CLOSED), 0);
    EXPECT_TRUE(p->isVisible());
    step(1);
    EXPECT_EQ(events.count(Preload::PRELOAD_CLOSED), 1);
    EXPECT_FALSE(p->isVisible());

    // Type 2 closes without the wait; a show without animation opens within the call.
    p->_screenShow(2, true);
    // Counted without a step, so the event must have been sent from within the show itself.
    EXPECT_EQ(events.count(Preload::PRELOAD_OPENED), 2);
    EXPECT_EQ(p->type(), 2);
    p->_screenHide();
    // Only the 500 ms fade is left for type 2, half the time of the closing above.
    step(499);
    EXPECT_EQ(events.count(Preload::PRELOAD_CLOSED), 1);
    step(1);
    EXPECT_EQ(events.count(Preload::PRELOAD_CLOSED), 2);

    // Shown at once again, then hidden at once: closed 1 s after the hide.
    p->_screenShow();
    EXPECT_EQ(p->type(), 1); // no type: type 1
    p->_screenHide();
    step(999);
    EXPECT_EQ(events.count(Preload::PRELOAD_CLOSED), 2);
    step(1);
    EXPECT_EQ(events.count(Preload::PRELOAD_CLOSED), 3);
    EXPECT_EQ(events.count(Preload::PRELOAD_OPENED), 2); // the hide came first
}

TEST_F(Overlays, AShowDuringAClosingKeepsTheOverlayOpen)
{
    Preload* p = preload();
    EventRecorder events(p->events(), {Preload::PRELOAD_OPENED, Preload::PRELOAD_CLOSED});
    p->_screenShow(1);
    step(500);
    p->_screenHide();
    // The 500 ms wait is over and 200 ms of the 500 ms fade have run.
    step(700); // in the fade-out
    p->_screenShow(1);
    // Longer than a whole closing, so a timer left over from the hide would have closed the
    // overlay by now.
    step(2000);
    EXPECT_EQ(events.count(Preload::PRELOAD_CLOSED), 0);
    // One opening for the first show and one for the show that broke off the closing.
    EXPECT_EQ(events.count(Preload::PRELOAD_OPENED), 2);
    EXPECT_TRUE(p->isVisible());
    EXPECT_DOUBLE_EQ(p->alpha(), 1);
    EXPECT_TRUE(p->_screenOpened());
    // A second hide during the wait does not stretch it.
    p->_screenHide();
    step(300);
    p->_screenHide();
    // 300 + 700 ms is exactly 1000 after the first hide. Had the second hide restarted the wait,
    // the closing would come only at 1300.
    step(700);
    EXPECT_EQ(events.count(Preload::PRELOAD_CLOSED), 1);
}

TEST_F(Overlays, PreloadFollowsSyncStatusOnlyWhileOpen)
{
    Preload* p = preload();
    // Several rounds, because a listener added on every show but not taken off on every hide would
    // pile up and still be there below.
    for (int i = 0; i < 5; ++i) {
        p->_screenShow(1);
        step(500);
        p->_screenHide();
        step(1000);
    }
    EXPECT_FALSE(sync.hasEventListener(Preload::SYNC_STATUS));
    status(QStringLiteral("closed"));
    EXPECT_NE(p->firstLine()->htmlText(), QStringLiteral("closed"));

    p->_screenShow(2);
    // Sent right after the show with no step, so the overlay has to listen from the call on and
    // not only once it has faded in.
    status(QStringLiteral("Syncing Articles..."), QStringLiteral("3 / 10"));
    EXPECT_EQ(p->firstLine()->htmlText(), QStringLiteral("Syncing Articles..."));
    EXPECT_EQ(p->secondLine()->htmlText(), QStringLiteral("3 / 10"));
    status(QStringLiteral("Syncing Shifts..."));
    EXPECT_EQ(p->firstLine()->htmlText(), QStringLiteral("Syncing Shifts..."));
    // A status without a second text clears the second line; otherwise the old "3 / 10" would
    // stand beside the new message.
    EXPECT_EQ(p->secondLine()->htmlText(), QString());
    p->_screenHide();
    // Also sent without a step: listening ends with the hide, although the overlay is still on
    // view while it fades.
    status(QStringLiteral("after"), QStringLiteral("1 / 2"));
    EXPECT_EQ(p->firstLine()->htmlText(), QStringLiteral("Syncing Shifts..."));
}

TEST_F(Overlays, PreloadButtonsSitByWhatIsAskedAndReportTheirType)
{
    Preload* p = preload();
    // Opened without animation, so the buttons can be pressed later with no step in between.
    p->_screenShow(1, true);
    // Positions are relative to the parent, where x = 0 is the middle of the row: two buttons sit
    // at -80 and 80, a single one at 0.
    auto centre = [](CustomButton* b) { return b->x() + b->size().width() / 2; };
    p->_buttonsShow(true, true);
    EXPECT_TRUE(p->retryButton()->isVisible());
    EXPECT_TRUE(p->cancelButton()->isVisible());
    EXPECT_DOUBLE_EQ(centre(p->retryButton()), 80);
    EXPECT_DOUBLE_EQ(centre(p->cancelButton()), -80);
    p->_buttonsShow(true, false);
    EXPECT_DOUBLE_EQ(centre(p->retryButton()), 0);
    EXPECT_FALSE(p->cancelButton()->isVisible());
    p->_buttonsShow(false, true);
    EXPECT_DOUBLE_EQ(centre(p->cancelButton()), 0);
    p->_buttonUpdateShow();
    // The Update button lines up with the row of two above it and keeps the row's gap.
    p->_buttonsShow(true, true);
    const auto area = [](CustomButton* b) { return QRectF(b->pos(), b->size()); };
    const QRectF left = area(p->cancelButton());
    const QRectF right = area(p->retryButton());
    const QRectF update = area(p->updateButton());
    // Left edge on Cancel's left and right edge on Retry's right, so Update is as wide as both
    // buttons and the gap between them.
    EXPECT_DOUBLE_EQ(update.left(), left.left());
    EXPECT_DOUBLE_EQ(update.right(), right.right());
    EXPECT_DOUBLE_EQ(update.top() - left.bottom(), right.left() - left.right());
    EXPECT_DOUBLE_EQ(update.height(), left.height());
    // Update is not governed by this call: it stays visible while the other two go.
    p->_buttonsShow(false, false);
    EXPECT_FALSE(p->retryButton()->isVisible());
    EXPECT_FALSE(p->cancelButton()->isVisible());
    EXPECT_TRUE(p->updateButton()->isVisible());

    // Both buttons were hidden just above and have to be visible again to take the clicks.
    p->_buttonsShow(true, true);
    EventRecorder presses(p->events(), {Preload::BUTTON_PRESS});
    driver->click(SceneDriver::centreOf(p->retryButton()));
    driver->click(SceneDriver::centreOf(p->cancelButton()));
    // An ASSERT, since the next lines index the list.
    ASSERT_EQ(presses.events().size(), 2);
    EXPECT_EQ(presses.events()[0].params().value("type"), "ok");
    EXPECT_EQ(presses.events()[1].params().value("type"), "cancel");
    EXPECT_TRUE(p->_screenOpened()); // the listener decides

    // The store only on Android (Linux on a phone or tablet) and iOS.
    EXPECT_EQ(Preload::updateLink("Windows", false).path(), "/download");
    EXPECT_EQ(Preload::updateLink("MacOS", false).path(), "/download");
    EXPECT_EQ(Preload::updateLink("Linux", false).path(), "/download");
    EXPECT_EQ(Preload::updateLink("Other", false).path(), "/download");
    EXPECT_TRUE(Preload::updateLink("Linux", true).toString().startsWith("market://details?id="));
    EXPECT_TRUE(Preload::updateLink("IOS", true).toString().startsWith("https://apps.apple.com/"));
}

TEST_F(Overlays, TheTouchBlockerTakesEveryPressOnAScaledStageUntilOneDeactivate)
{
    // At scale 2 the stage measures 960 by 720 units on 1920 by 1440 pixels. A blocker sized
    // without regard to the scale would miss some of the points tested below.
    makeStage(QSize(1920, 1440), 2);
    // Left at the layer's origin, the button covers 400 by 200 pixels at this scale, so the point
    // (50, 50) lies on it.
    auto* b =
        new CustomButton(QStringLiteral("under"), QSizeF(200, 100), CustomButton::Look::Primary,
                         true, 4, stage->layer(Stage::Layer::Screens));
    EventRecorder clicks(b->events(), {DisplayObject::CLICK});
    auto* blocker = new PreventTouchOverlay(stage->layer(Stage::Layer::Overlays));
    blocker->_activate();
    // Activated twice on purpose. The blocker keeps a state and not a count, so a single
    // deactivate must release it.
    blocker->_activate();
    for (const QPointF pos : {QPointF(0, 0), QPointF(1919, 0), QPointF(0, 1439),
                              QPointF(1919, 1439), QPointF(960, 720), QPointF(50, 50)}) {
        EXPECT_EQ(DisplayObject::targetAt(stage->scene(), pos), blocker) << pos.x() << pos.y();
        driver->click(pos);
    }
    EXPECT_EQ(clicks.count(DisplayObject::CLICK), 0);
    blocker->_deactivate();
    EXPECT_FALSE(blocker->isActive());
    // The same point now reaches the button, which shows that the zero above came from the blocker
    // and not from a click that missed.
    driver->click(QPointF(50, 50));
    EXPECT_EQ(clicks.count(DisplayObject::CLICK), 1);
}

TEST_F(Overlays, MsgDialogOpensClosesAndReopensOnTheClock)
{
    auto* d = new MsgDialog(screenLayer());
    EventRecorder events(d->events(), {ModalDialog::DIALOG_OPENED, ModalDialog::DIALOG_CLOSED,
                                       MsgDialog::DIALOG_RETRY, MsgDialog::DIALOG_IGNORE});
    d->_show(QStringLiteral("Printer"), QStringLiteral("Paper out"), MsgDialog::LAYOUT_CLOSE);
    EXPECT_TRUE(d->_dialogOpened());
    // Unlike the preload overlay, the dialog reports its opening at the start of the fade, while
    // its alpha is still 0.
    EXPECT_EQ(events.count(ModalDialog::DIALOG_OPENED), 1);
    EXPECT_DOUBLE_EQ(d->alpha(), 0);
    step(250);
    EXPECT_GT(d->alpha(), 0.9); // strong ease-out
    EXPECT_LT(d->alpha(), 1);
    step(250);
    EXPECT_DOUBLE_EQ(d->alpha(), 1);

    // Shown again while open: new content at once, no second opening.
    d->_show(QStringLiteral("Printer"), QStringLiteral("Retry?"), MsgDialog::LAYOUT_RETRY_IGNORE);
    EXPECT_EQ(events.count(ModalDialog::DIALOG_OPENED), 1);
    EXPECT_EQ(d->textField()->htmlText(), QStringLiteral("Retry?"));
    EXPECT_FALSE(d->closeButton()->isVisible());
    EXPECT_TRUE(d->retryButton()->isVisible());
    EXPECT_TRUE(d->ignoreButton()->x() > d->retryButton()->x());

    // The captions are the dialog's own, whatever the language.
    for (const char* lang : {"en", "pl", "si"}) {
        // The language changes before the dialog is shown again, so captions taken from the
        // language pack would change with it.
        LangPack::_loadLangPack(lang);
        d->_show(QStringLiteral("Printer"), QStringLiteral("Retry?"),
                 MsgDialog::LAYOUT_RETRY_IGNORE);
        EXPECT_EQ(d->retryButton()->label(), QStringLiteral("Ponovno")) << lang;
        EXPECT_EQ(d->ignoreButton()->label(), QStringLiteral("Prezri")) << lang;
        EXPECT_EQ(d->closeButton()->label(), QStringLiteral("Zapri")) << lang;
    }
    // The language pack is shared by the whole program and would otherwise carry over into later
    // tests.
    LangPack::_loadLangPack("");
    EXPECT_EQ(events.count(ModalDialog::DIALOG_OPENED), 1);

    driver->click(SceneDriver::centreOf(d->retryButton()));
    EXPECT_EQ(events.count(MsgDialog::DIALOG_RETRY), 1);
    // Retry only reports the press and leaves the closing to its listener, while Ignore below
    // closes the dialog itself.
    EXPECT_TRUE(d->_dialogOpened());
    EXPECT_EQ(events.count(ModalDialog::DIALOG_CLOSED), 0);

    // The press is reported before the closing, so a listener learns of the choice first.
    driver->click(SceneDriver::centreOf(d->ignoreButton()));
    EXPECT_EQ(events.types(),
              QStringList({"dialogOpened", "dialogRetry", "dialogIgnore", "dialogClosed"}));
    // Closed is reported at once; the open flag stays until it is gone.
    EXPECT_TRUE(d->_dialogOpened());
    step(499);
    EXPECT_TRUE(d->isVisible());
    step(1);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->_dialogOpened());

    // Re-opened after the close: fades in again.
    d->_show(QStringLiteral("Again"), QString(), MsgDialog::LAYOUT_CLOSE);
    EXPECT_EQ(events.count(ModalDialog::DIALOG_OPENED), 2);
    // After a completed closing the fade starts from 0 again. A show during the fade-out behaves
    // differently: there the alpha is 1 at once.
    EXPECT_DOUBLE_EQ(d->alpha(), 0);
    // Closes without the fade, so the flag and the visibility are already off with no step, and
    // the closed event is still sent.
    d->_hide(true);
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->_dialogOpened());
    EXPECT_EQ(events.count(ModalDialog::DIALOG_CLOSED), 2);
}

TEST_F(Overlays, AMsgDialogTitleWrapsWithinThePanelAboveTheText)
{
    auto* d = new MsgDialog(screenLayer());
    d->_show(QStringLiteral("Tiskalnik se ne odziva, preverite povezavo in napajanje tiskalnika"),
             QStringLiteral("Paper out"), MsgDialog::LAYOUT_CLOSE);
    // Both rectangles are taken in scene coordinates, so they can be compared whatever their
    // parents are.
    const QRectF panel = d->panel()->sceneBoundingRect();
    // Measured from the text itself and not from the field's box, so a line that runs out of its
    // box is noticed.
    const QRectF title = d->titleField()->mapRectToScene(
        QRectF(0, 0, d->titleField()->textWidth(), d->titleField()->textHeight()));
    EXPECT_LE(title.right(), panel.right());
    EXPECT_GE(d->textField()->y(), d->titleField()->y() + d->titleField()->textHeight());
}

TEST_F(Overlays, ADialogShownDuringItsFadeOutIsOpenAgainAndSaysSo)
{
    auto* d = new MsgDialog(screenLayer());
    EventRecorder events(d->events(), {ModalDialog::DIALOG_OPENED, ModalDialog::DIALOG_CLOSED});
    d->_show(QStringLiteral("A"), QString(), MsgDialog::LAYOUT_CLOSE);
    step(500);
    d->_hide();
    // 200 ms into a fade-out of 500.
    step(200);
    d->_show(QStringLiteral("B"), QString(), MsgDialog::LAYOUT_CLOSE);
    EXPECT_DOUBLE_EQ(d->alpha(), 1);
    // Outlasts the remaining 300 ms of the fade-out, whose end would hide the dialog if the second
    // show had not cancelled it.
    step(1000);
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->_dialogOpened());
    // The closing was already reported when it began, so the second show has to report an opening
    // again or listeners would take the dialog for closed.
    EXPECT_EQ(events.types(), QStringList({"dialogOpened", "dialogClosed", "dialogOpened"}));
}

TEST_F(Overlays, TheDialogVeilSwallowsTapsMeantForTheScreenBeneath)
{
    // Created before the dialog in the same layer, so the dialog lies above it. The button spans
    // 20 to 140 across and 20 to 76 down, which takes in the tapped point (60, 40).
    auto* under = new CustomButton(QStringLiteral("under"), QSizeF(120, 56),
                                   CustomButton::Look::Neutral, true, 4, screenLayer());
    under->setPos(20, 20);
    EventRecorder clicks(under->events(), {DisplayObject::CLICK});
    auto* d = new MsgDialog(screenLayer());
    // This layout has no buttons, so only the veil and the panel can receive the tap.
    d->_show(QStringLiteral("Busy"), QString(), MsgDialog::LAYOUT_NONE);
    step(500);
    driver->click(QPointF(60, 40));
    EXPECT_EQ(clicks.count(DisplayObject::CLICK), 0);
    EXPECT_TRUE(d->_dialogOpened());
    // The panel is centred on the stage.
    EXPECT_DOUBLE_EQ(d->panel()->x(), (960 - d->panelSize().width()) / 2);
    EXPECT_DOUBLE_EQ(d->panel()->y(), (720 - d->panelSize().height()) / 2);
    d->_hide(true);
    driver->click(QPointF(60, 40));
    EXPECT_EQ(clicks.count(DisplayObject::CLICK), 1);
}

TEST_F(Overlays, CustomClipAdvancesOnLoopWrapsAndReportsCuePoints)
{
    // With the frame loop running, extra "loop" events would move the clip between the checks.
    stage->stopFrameLoop(); // "loop" comes by hand here
    auto* clip = new CustomClip(12, screenLayer());
    EventRecorder events(clip->events(),
                         {CustomClip::PROGRESS, CustomClip::COMPLETE, CustomClip::CUE_POINT});
    clip->_play(99);
    // A frame past the end is cut back to the last one: 99 becomes 12.
    EXPECT_EQ(clip->currentFrame(), 12);
    stage->dispatchEvent(Stage::LOOP);
    // From the last frame the clip goes on to frame 1. That step reports "complete" and no
    // "progress".
    EXPECT_EQ(clip->currentFrame(), 1);
    EXPECT_EQ(events.types(), QStringList({"complete"}));

    events.clear();
    const QVariantMap cue{{"label", "three"}};
    // Cue points are keyed by the frame number as text. From frame 1 two loops lead to 2 and 3, so
    // the cue is reported on the second loop, after that loop's progress event.
    clip->_play(QStringLiteral("first"), {{"3", cue}});
    stage->dispatchEvent(Stage::LOOP);
    stage->dispatchEvent(Stage::LOOP);
    EXPECT_EQ(events.types(), QStringList({"progress", "progress", "cuePoint"}));
    EXPECT_EQ(events.last(CustomClip::CUE_POINT)->params(), cue);

    // Stopping at a label moves the clip there first, and the loop below must then leave it on
    // frame 12.
    clip->_stop(QStringLiteral("last"));
    stage->dispatchEvent(Stage::LOOP);
    EXPECT_EQ(clip->currentFrame(), 12);
    clip->_play(); // goes on from where it is
    stage->dispatchEvent(Stage::LOOP);
    EXPECT_EQ(clip->currentFrame(), 1);
    clip->_hide();
    EXPECT_FALSE(clip->isVisible());
    EXPECT_EQ(clip->currentFrame(), 1);
    // Hiding also stops the playing, so this loop changes nothing.
    stage->dispatchEvent(Stage::LOOP);
    EXPECT_EQ(clip->currentFrame(), 1);
}
