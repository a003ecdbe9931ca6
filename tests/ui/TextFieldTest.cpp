/*
 * Exercises TextField from its markup down to its pixels and its keyboard input. Markup goes
 * through TextMarkup, which yields either plain text or a restricted rich text, and the field is
 * then judged by its measured size or by the inked area of a rendered image. The input tests put a
 * field on a Stage and send clicks and keys through SceneDriver, then compare the text, the
 * selection and the order of events. In password mode the field's text and its document's text
 * differ, so both are checked.
 */
#include "ui/TextField.h"
#include "support/SceneDriver.h"
#include "support/SceneRenderer.h"
#include "ui/Stage.h"
#include "ui/TextMarkup.h"

#include <QClipboard>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The box around the pixels that are not transparent.
QRect inkBounds(const QImage& image)
{
    // Starts as a null rectangle, which a union ignores, so the first inked pixel alone sets the
    // bounds. An image without ink returns it unchanged, with width 0.
    QRect r;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Alpha runs from 0 to 255; the threshold leaves out the faint edge pixels of smoothed
            // glyphs, which would widen the box.
            if (qAlpha(image.pixel(x, y)) > 40) {
                r |= QRect(x, y, 1, 1);
            }
        }
    }
    return r;
}

} // namespace

TEST(TextMarkupRules, TagsEntitiesAndBreaks)
{
    // Unknown tags go but the text between them stays, while an unknown entity or a lone "<" or
    // "&" is kept as written. "\r\n" counts as one break. Decimal 382 and hexadecimal 17E are the
    // same character.
    const QList<std::pair<QString, QString>> plain = {
        {"<b>Total</b> &gt; 5", "Total > 5"},
        {"one<br>two<br/>three<br />four", "one\ntwo\nthree\nfour"},
        {"line\nbreak\r\nend", "line\nbreak\nend"},
        {"&lt;b&gt; &amp; &quot;x&quot; &apos;y&apos;", "<b> & \"x\" 'y'"},
        {"&#382;elva &#x17E;", QString::fromUtf8("želva ž")},
        {"a < b and c > d", "a < b and c > d"},
        {"AT&T &unknown; &", "AT&T &unknown; &"},
        {"<font color='#f00'>red</font> <script>x</script>", "red x"},
        {"<B>Loud</B>", "Loud"},
    };
    for (const auto& [markup, expected] : plain) {
        EXPECT_EQ(TextMarkup::toPlain(markup), expected) << markup.toStdString();
    }
    // Escaped text comes back as it was.
    const QString odd = QStringLiteral("<b>not bold</b> & <br>");
    // Tags must be recognised before entities are decoded. In the other order the escaped "<b>"
    // would turn into a tag and vanish from the result.
    EXPECT_EQ(TextMarkup::toPlain(TextMarkup::escape(odd)), odd);
    // Only the known tags reach Qt's rich text; an unclosed bold is closed.
    const QString html = TextMarkup::toHtml(QStringLiteral("<b>x<img src=y> <a href=z>l</a>"));
    EXPECT_TRUE(html.contains(QLatin1String("<b>x")));
    EXPECT_FALSE(html.contains(QLatin1String("img")));
    EXPECT_FALSE(html.contains(QLatin1String("href")));
    // The added "</b>" has to stand inside the outer span, or the elements would overlap.
    EXPECT_TRUE(html.endsWith(QLatin1String("</b></span>")));
}

TEST(TextFieldLook, BoldBreaksAndEntitiesAreRendered)
{
    TextField normal;
    normal.setHtmlText(QStringLiteral("Total 12,50"));
    TextField bold;
    bold.setHtmlText(QStringLiteral("<b>Total 12,50</b>"));
    // Compares widths instead of fixed numbers, as the font's metrics can differ between machines.
    EXPECT_GT(bold.textWidth(), normal.textWidth() + 2);
    EXPECT_EQ(bold.text(), normal.text());

    TextField twoLines;
    twoLines.setHtmlText(QStringLiteral("Total<br>12,50"));
    // A little under twice the height, which leaves room for spacing that is not doubled with the
    // second line.
    EXPECT_GT(twoLines.textHeight(), 1.8 * normal.textHeight());
    EXPECT_EQ(twoLines.text(), QStringLiteral("Total\n12,50"));

    TextField entity;
    entity.setHtmlText(QStringLiteral("a &gt; b"));
    EXPECT_EQ(entity.text(), QStringLiteral("a > b"));
    // htmlText() gives back the markup as it was set, while text() gives the decoded form.
    EXPECT_EQ(entity.htmlText(), QStringLiteral("a &gt; b"));

    // The pictures differ where the markup says so.
    const QImage n = SceneRenderer::render(&normal);
    const QImage b = SceneRenderer::render(&bold);
    EXPECT_GT(inkBounds(b).width(), inkBounds(n).width());
    SceneRenderer::save(&twoLines, QStringLiteral("textfield_two_lines"), 2.0, Theme::background);
}

TEST(TextFieldLook, AlignmentWithinTheBox)
{
    // Returns the whole inked rectangle, not just its left edge. A new field for each call keeps
    // one alignment from affecting the next.
    auto inkLeft = [](Qt::Alignment a) {
        TextField f;
        f.setBox(300, 60);
        f.setAlignment(a);
        f.setText(QStringLiteral("OK"));
        return inkBounds(SceneRenderer::render(&f));
    };
    const QRect left = inkLeft(Qt::AlignLeft | Qt::AlignTop);
    const QRect centre = inkLeft(Qt::AlignHCenter | Qt::AlignVCenter);
    const QRect right = inkLeft(Qt::AlignRight | Qt::AlignBottom);
    EXPECT_LT(left.left(), 5);
    EXPECT_NEAR(centre.center().x(), 150, 4);
    EXPECT_NEAR(centre.center().y(), 30, 5);
    // QRect::right() is the last column inside, 299 at most in a box 300 wide, so the ink must end
    // within five columns of the edge.
    EXPECT_GT(right.right(), 294);
    EXPECT_GT(right.bottom(), 50);
    // Word wrap within the width.
    TextField wrapped;
    wrapped.setBox(120, 0);
    wrapped.setWordWrap(true);
    wrapped.setText(QStringLiteral("a rather long caption for a button"));
    EXPECT_LE(wrapped.textWidth(), 120);
    // The box was given height 0, yet it reports more than two font sizes: the height follows the
    // wrapped lines.
    EXPECT_GT(wrapped.boxHeight(), 2 * Theme::fontBody);
}

TEST(TextFieldInput, TypingEnterAndFocusEvents)
{
    Stage stage(OsInfo::Linux);
    SceneDriver driver(stage);
    auto* field = new TextField(stage.layer(Stage::Layer::Screens));
    field->setName(QStringLiteral("input_mc"));
    field->setEditable(true);
    field->setBox(300, 40);
    field->setPos(100, 100);
    QStringList log;
    for (const QString& t : {TextField::CHANGE, TextField::FOCUS_IN, TextField::FOCUS_OUT,
                             QStringLiteral("keyDown"), DisplayObject::CLICK}) {
        // The key code is joined to the event name, so a single list proves both the order and the
        // key.
        field->addEventListener(t, &log, [&log](const CustomEvent& e) {
            log << e.type() + (e.type() == QLatin1String("keyDown")
                                   ? QString::number(e.params().value("keyCode").toInt())
                                   : QString());
        });
    }
    // The field covers x 100 to 400 and y 100 to 140, so this point lies inside it.
    driver.click(QPointF(150, 120)); // a tap gives the focus and a click
    EXPECT_TRUE(field->hasFocus());
    driver.type(QStringLiteral("ab"));
    driver.key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(field->text(), QStringLiteral("ab")); // one line: Enter inserts nothing
    field->clearFocus();
    // Each keyDown comes before the change it causes, and Enter gives a keyDown without a change.
    // The codes name keys, not characters: "a" reports 65, the code of the capital letter, and
    // Enter reports 13 rather than Qt's own key value.
    EXPECT_EQ(log, QStringList({"focusIn", "click", "keyDown65", "change", "keyDown66", "change",
                                "keyDown13", "focusOut"}));
    // Caret and selection.
    field->setSelection(0, 1);
    EXPECT_EQ(field->selectionBeginIndex(), 0);
    EXPECT_EQ(field->selectionEndIndex(), 1);
    // The end index is exclusive, so only "a" is selected; the new text replaces it and leaves the
    // caret just behind itself.
    field->insertText(QStringLiteral("X"));
    EXPECT_EQ(field->text(), QStringLiteral("Xb"));
    EXPECT_EQ(field->caretIndex(), 1);
}

TEST(TextFieldInput, PasswordModeShowsBulletsAndKeepsTheText)
{
    Stage stage(OsInfo::Linux);
    SceneDriver driver(stage);
    auto* field = new TextField(stage.layer(Stage::Layer::Screens));
    field->setEditable(true);
    field->setPassword(true);
    field->setBox(300, 40);
    field->setFocus();
    driver.type(QStringLiteral("s3cr"));
    EXPECT_EQ(field->text(), QStringLiteral("s3cr"));
    // The document holds only bullets, so the real text must be kept apart from it and each edit
    // applied to both at the same position.
    EXPECT_EQ(field->textItem()->document()->toPlainText(), QString(4, QChar(0x2022)));
    driver.key(Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    EXPECT_EQ(field->text(), QStringLiteral("s3c"));
    // Edits away from the end show that positions match: Delete at 0 takes the "s", and the "X"
    // typed next lands at 0 as well.
    field->setCaretIndex(0);
    driver.key(Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
    EXPECT_EQ(field->text(), QStringLiteral("3c"));
    driver.type(QStringLiteral("X"));
    EXPECT_EQ(field->text(), QStringLiteral("X3c"));

    // Copying gives nothing away; a paste is taken as typed.
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    field->setSelection(0, 3);
    driver.key(Qt::Key_C, Qt::ControlModifier);
    // The clipboard was filled beforehand, so a copy of either the secret or the bullets would
    // show up here.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("clip"));
    driver.key(Qt::Key_V, Qt::ControlModifier);
    // All three characters were still selected after the refused copy, so the paste replaces them
    // instead of adding to them.
    EXPECT_EQ(field->text(), QStringLiteral("clip"));
    EXPECT_EQ(field->textItem()->document()->toPlainText(), QString(4, QChar(0x2022)));

    // Two different secrets of one length look the same.
    TextField a;
    a.setPassword(true);
    a.setText(QStringLiteral("abcd"));
    TextField b;
    b.setPassword(true);
    b.setText(QStringLiteral("wxyz"));
    // QImage equality compares the pixels, so even a one-pixel difference in width would fail.
    EXPECT_EQ(SceneRenderer::render(&a), SceneRenderer::render(&b));
    b.setPassword(false);
    EXPECT_EQ(b.textItem()->document()->toPlainText(), QStringLiteral("wxyz"));
    // Only one field leaves password mode, so the pictures now have to differ.
    EXPECT_NE(SceneRenderer::render(&a), SceneRenderer::render(&b));
}
