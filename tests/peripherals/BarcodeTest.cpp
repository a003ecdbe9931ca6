/*
 * Types keys into a stage on a fake clock, as a scanner would, and checks which codes Barcode
 * makes of them. Each case runs its steps between _activate and _deactivate while a listener
 * gathers the codes. Barcode is used through static calls, so its state is shared and each case
 * takes its listener off again.
 */
#include "peripherals/Barcode.h"
#include "ui/Stage.h"

#include "support/FakeClockScope.h"
#include "support/SceneDriver.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// One step of a scanner's typing: a key, or a pause of the fake clock, or a call.
struct Step
{
    QString keys;            // characters typed one by one; "\r" is ENTER, "^" a Shift press
    // The clock moves by this after the last key too, so the silence before the next step is gapMs
    // + pauseAfterMs. 20 + 481 = 501 ms drops the "123", while 20 + 479 = 499 ms keeps it.
    qint64 gapMs = 20;       // between the keys of this step
    qint64 pauseAfterMs = 0; // after the step
    std::function<void()> call = {};
};

struct ScanCase
{
    const char* name;
    QList<Step> steps;
    QStringList codes;
};

} // namespace

TEST(Barcode, CodesFromKeyEvents)
{
    Stage stage(OsInfo::Linux);
    SceneDriver driver(stage);
    FakeClockScope clock;
    Barcode::_init();

    const ScanCase cases[] = {
        {"digits 20 ms apart", {{"3830001234567\r"}}, {"3830001234567"}},
        {"a 600 ms pause", {{"123", 20, 580}, {"456\r"}}, {"456"}},
        {"a pause drops what came before", {{"123", 20, 481}, {"456\r"}}, {"456"}},
        {"just under the limit keeps it", {{"123", 20, 479}, {"456\r"}}, {"123456"}},
        {"enter alone", {{"\r"}}, {}},
        {"shift before capitals", {{"^A^B1\r"}}, {"AB1"}},
        {"two codes", {{"11\r22\r"}}, {"11", "22"}},
        {"second activate", {{"", 0, 0, [] { Barcode::_activate(); }}, {"77\r"}}, {"77"}},
        {"deactivate mid-code",
         {{"12"},
          {"", 0, 0, [] { Barcode::_deactivate(); }},
          {"34\r"},
          {"", 0, 0, [] { Barcode::_activate(); }},
          {"56\r"}},
         {"56"}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        Barcode::_activate();
        QStringList codes;
        // Starts at -1, so that the 0 expected later can only have been read inside an event.
        int collectedAtScan = -1;
        // The address of codes serves as the owner by which the listener is removed before codes
        // goes out of scope.
        Barcode::addEventListener(Barcode::BARCODE_SCAN, &codes, [&](const CustomEvent& e) {
            codes << e.params().value("code").toString();
            collectedAtScan = static_cast<int>(Barcode::collected().size());
        });
        for (const Step& step : c.steps) {
            // The call comes before the keys of its step.
            if (step.call)
                step.call();
            for (const QChar ch : step.keys) {
                if (ch == '\r')
                    driver.keyDown(Qt::Key_Return, Qt::NoModifier, "\r");
                else if (ch == '^')
                    driver.keyDown(Qt::Key_Shift, Qt::ShiftModifier, {});
                else if (ch.isUpper())
                    driver.keyDown(Qt::Key(ch.unicode()), Qt::ShiftModifier, ch);
                else
                    driver.keyDown(Qt::Key(ch.toUpper().unicode()), Qt::NoModifier, ch);
                clock.advance(step.gapMs);
            }
            clock.advance(step.pauseAfterMs);
        }
        EXPECT_EQ(codes, c.codes);
        if (!codes.isEmpty()) {
            EXPECT_EQ(collectedAtScan, 0) << "emptied before the event";
        }
        Barcode::removeEventListener(Barcode::BARCODE_SCAN, &codes);
        Barcode::_deactivate();
    }
    // Not listening: keys make no code.
    QStringList codes;
    Barcode::addEventListener(Barcode::BARCODE_SCAN, &codes, [&](const CustomEvent& e) {
        codes << e.params().value("code").toString();
    });
    driver.keyDown(Qt::Key_1, Qt::NoModifier, "1");
    driver.keyDown(Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_TRUE(codes.isEmpty());
    Barcode::removeEventListener(Barcode::BARCODE_SCAN, &codes);
}
