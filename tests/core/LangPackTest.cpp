/*
 * Holds the three language tables to common rules: the same keys, well-formed markup, placeholders
 * only in known keys, and texts that leave joining to the callers. Most tests loop over kLanguages
 * and add the language code and often the key to the failure message, so that one run names the
 * offending texts. These tests read the tables directly, while the lookup test goes through the
 * active table of LangPack. That table is shared state which _loadLangPack switches, and the test
 * leaves English loaded.
 */
#include "core/LangPack.h"

#include "core/Langs/LangEN.h"
#include "core/Langs/LangPL.h"
#include "core/Langs/LangSI.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <string>

namespace {

// Pairs a language code with a pointer to its table; the table is a static of its language class
// and is not owned here.
struct Language
{
    const char* code;
    const LangTable* table;
};

// The order matters: WrittenTextsAreTranslated takes entries 0 and 2 as Slovene and Polish and
// compares them with English.
const Language kLanguages[] = {
    {"si", &LangSI::_translates},
    {"en", &LangEN::_translates},
    {"pl", &LangPL::_translates},
};

std::string s(const QString& text)
{
    return text.toStdString();
}

// As sets, the keys of two tables compare equal whatever order the tables hold them in.
QSet<QString> keysOf(const LangTable& table)
{
    return QSet<QString>(table.keyBegin(), table.keyEnd());
}

// Empty when `text` uses only the markup the tables may carry: <b>…</b> (not nested, closed),
// <br> and &gt;; a text with filled-in values may also hold the escapes &amp; and &lt;.
// Otherwise a description of the first fault.
std::string markupFault(const QString& text, bool filled = false)
{
    // One flag is enough to track <b>, because nesting is refused and so the depth never exceeds
    // one.
    bool bold = false;
    // A recognised token moves i to its last character and the loop's own ++i steps past it:
    // "<br>" at 5 adds 3, and the next round starts at 9. This is why the ">" of a known tag never
    // reaches the check for a bare one.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QStringView rest = QStringView(text).mid(i);
        if (text[i] == u'<') {
            if (rest.startsWith(u"<br>")) {
                i += 3;
            } else if (rest.startsWith(u"<b>")) {
                // The opening tag is a fault while another is still open, even if both are closed
                // later.
                if (bold) {
                    return "nested <b>";
                }
                bold = true;
                i += 2;
            } else if (rest.startsWith(u"</b>")) {
                if (!bold) {
                    return "</b> without <b>";
                }
                bold = false;
                i += 3;
            } else {
                return "tag other than <b>, </b>, <br> at " + std::to_string(i);
            }
        } else if (text[i] == u'&') {
            // &gt; may stand in the tables themselves, but &lt; can only come from an escaped
            // value, so it needs `filled`. Both have four characters and share the same skip.
            if (rest.startsWith(u"&gt;") || (filled && rest.startsWith(u"&lt;"))) {
                i += 3;
            } else if (filled && rest.startsWith(u"&amp;")) {
                i += 4;
            } else {
                // An ampersand that starts none of the accepted escapes ends here too, so a table
                // must not hold a plain "&".
                return "unexpected entity at " + std::to_string(i);
            }
        } else if (text[i] == u'>') {
            return "bare > at " + std::to_string(i);
        }
    }
    // The empty string means no fault, which is why callers compare the result with "".
    return bold ? "<b> not closed" : "";
}

// A lone ">" is not looked for, since markupFault already reports it as a fault in any text.
bool hasMarkup(const QString& text)
{
    return text.contains(u'<') || text.contains(u'&');
}

QSet<QString> placeholdersOf(const QString& text)
{
    // The lazy group stops at the first closing mark: "{%a%}-{%b%}" gives a and b, where a greedy
    // one would give the single name "a%}-{%b".
    static const QRegularExpression re(QStringLiteral("\\{%(.*?)%\\}"));
    QSet<QString> names;
    for (const auto& m : re.globalMatch(text)) {
        // A name used twice in a text counts once; the tests compare which names occur, not how
        // often.
        names.insert(m.captured(1));
    }
    return names;
}

} // namespace

TEST(LangPack, TheThreeTablesHoldTheSame354Keys)
{
    // 350 keys of the register's design, the two of the checkout's storage-error slide and
    // the two of the message for a help page that no browser opened.
    const QSet<QString> si = keysOf(LangSI::_translates);
    // The set drops duplicates, so 354 both for the table and for the set means that no key is
    // stored twice.
    EXPECT_EQ(LangSI::_translates.size(), 354);
    EXPECT_EQ(si.size(), 354);
    EXPECT_TRUE(si.contains(QStringLiteral("print_dialog_db_error_title")));
    EXPECT_TRUE(si.contains(QStringLiteral("print_dialog_db_error")));
    EXPECT_TRUE(si.contains(QStringLiteral("side_menu_help_error_title")));
    EXPECT_TRUE(si.contains(QStringLiteral("side_menu_help_error")));
    // Set equality fails for a missing key as well as for an extra one, so a new key has to be
    // added to all three tables and to the count above.
    EXPECT_EQ(keysOf(LangEN::_translates), si);
    EXPECT_EQ(keysOf(LangPL::_translates), si);

    // Groups of lower-case letters and digits joined by single underscores: "day_0" passes,
    // "day__0" and "_day" do not.
    static const QRegularExpression keyForm(QStringLiteral("^[a-z0-9]+(_[a-z0-9]+)*$"));
    for (const QString& key : si) {
        EXPECT_TRUE(keyForm.match(key).hasMatch()) << s(key);
    }
    // The weekday keys are built at run time, so a typo would only show on one day of the week.
    for (int day = 0; day <= 6; ++day) {
        EXPECT_TRUE(si.contains(QStringLiteral("day_%1").arg(day))) << day;
    }
}

TEST(LangPack, SelectionIsByExactCode)
{
    // Addresses are compared, so the function has to return the language's table itself and not a
    // copy with equal content.
    EXPECT_EQ(&LangPack::_getLangPack("si"), &LangSI::_translates);
    EXPECT_EQ(&LangPack::_getLangPack("en"), &LangEN::_translates);
    EXPECT_EQ(&LangPack::_getLangPack("pl"), &LangPL::_translates);
    // Near misses in case, a trailing blank or a full language name get an empty table, not a
    // default language.
    for (const char* code : {"", "SI", "En", "de", "si ", "slovenian"}) {
        EXPECT_TRUE(LangPack::_getLangPack(QString::fromUtf8(code)).isEmpty()) << code;
    }
}

TEST(LangPack, LookupInTheActiveTable)
{
    // Loading sets the table that text() and tr() read from here on; the expectations below depend
    // on the order of the loads.
    LangPack::_loadLangPack("pl");
    EXPECT_EQ(&LangPack::_translates(), &LangPL::_translates);
    EXPECT_EQ(LangPack::text("invoice_doc"), std::optional<QString>("Rachunek"));
    EXPECT_EQ(LangPack::tr("day_3"), "Środa");
    // Case matters and there is no fallback to another language.
    EXPECT_EQ(LangPack::text("Invoice_doc"), std::nullopt);
    EXPECT_EQ(LangPack::text("no_such_key"), std::nullopt);
    // tr() turns a missing key into an empty string, so only text() can tell a missing key from an
    // empty text.
    EXPECT_EQ(LangPack::tr("no_such_key"), QString());

    // An unknown code is not ignored: it replaces the Polish table with an empty one, and a key
    // that was found a moment ago no longer is.
    LangPack::_loadLangPack("de");
    EXPECT_TRUE(LangPack::_translates().isEmpty());
    EXPECT_EQ(LangPack::text("invoice_doc"), std::nullopt);
    EXPECT_EQ(LangPack::tr("invoice_doc"), QString());

    // Loading a known code after an unknown one brings lookups back.
    LangPack::_loadLangPack("en");
    EXPECT_EQ(LangPack::text("invoice_doc"), std::optional<QString>("Invoice"));
}

TEST(LangPack, EveryTextIsWrittenOut)
{
    // The words match anywhere in a text, not just as whole words, so a real word such as "metodo"
    // would be refused as well.
    static const QRegularExpression dummy(QStringLiteral("todo|tbd|xxx|lorem|\\?\\?\\?"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (const Language& lang : kLanguages) {
        for (auto it = lang.table->cbegin(); it != lang.table->cend(); ++it) {
            // Trimming first makes a text of blanks count as empty.
            EXPECT_FALSE(it.value().trimmed().isEmpty()) << lang.code << " " << s(it.key());
            EXPECT_FALSE(dummy.match(it.value()).hasMatch()) << lang.code << " " << s(it.key());
        }
    }
}

TEST(LangPack, MarkupIsWellFormedAndOnlyWhereItBelongs)
{
    // The keys whose texts carry markup in every language. The comparison below is for equality,
    // so a text that loses its markup must also leave this list.
    const QSet<QString> everywhere = {
        "welcome_text",
        "welcome_activate_button",
        "register_text",
        "register_already_user_button",
        "act_not_user_button",
        "register_email_exists",
        "register_success_text",
        "act_text_ios2",
        "print_dialog_confirm_error",
        "print_dialog_connect_error_bt",
        "print_dialog_connect_error_lan",
    };
    const QSet<QString> sloveneOnly = {"act_text", "act_text_ios", "loading_no_connection"};

    for (const Language& lang : kLanguages) {
        // A fresh copy for each language, so the Slovene additions do not carry over to English
        // and Polish.
        QSet<QString> expected = everywhere;
        if (QLatin1String(lang.code) == QLatin1String("si")) {
            expected += sloveneOnly;
        }
        QSet<QString> withMarkup;
        for (auto it = lang.table->cbegin(); it != lang.table->cend(); ++it) {
            // Called without `filled`: the tables themselves may not hold &amp; or &lt;, which
            // appear only once values have been filled in.
            EXPECT_EQ(markupFault(it.value()), "") << lang.code << " " << s(it.key());
            if (hasMarkup(it.value())) {
                withMarkup.insert(it.key());
            }
        }
        EXPECT_EQ(withMarkup, expected) << lang.code;

        // Through a const reference t[key] can only look up; it cannot add a missing key to the
        // shared table.
        const LangTable& t = *lang.table;
        for (const char* key : {"welcome_text", "register_text", "act_text_ios2"}) {
            // Exactly one line break and no bold: these texts carry markup, but no more than this.
            EXPECT_EQ(t[key].count("<br>"), 1) << lang.code << " " << key;
            EXPECT_FALSE(t[key].contains("<b>")) << lang.code << " " << key;
        }
        // The arrow is written as an escape with a blank before it; a bare ">" would already fail
        // markupFault.
        EXPECT_TRUE(t["welcome_activate_button"].endsWith(" &gt;")) << lang.code;
        // A question, then the link caption in bold that ends in the arrow.
        static const QRegularExpression link(QStringLiteral("^[^<&]+\\? <b>[^<&]+ &gt;</b>$"));
        for (const char* key : {"register_already_user_button", "act_not_user_button"}) {
            EXPECT_TRUE(link.match(t[key]).hasMatch()) << lang.code << " " << s(t[key]);
        }
        // Only the Slovene activation texts contain a line break. This agrees with sloveneOnly
        // above, where act_text and act_text_ios are listed, so the two have to change together.
        const int actBreaks = QLatin1String(lang.code) == QLatin1String("si") ? 1 : 0;
        EXPECT_EQ(t["act_text"].count("<br>"), actBreaks) << lang.code;
        EXPECT_EQ(t["act_text_ios"].count("<br>"), actBreaks) << lang.code;
        EXPECT_TRUE(t["print_dialog_confirm_error"].endsWith("<br>")) << lang.code;
    }
}

TEST(LangPack, PlaceholdersOnlyInTheirThreeKeys)
{
    // Only these keys may hold placeholders. For any other key value() returns an empty set, so
    // the comparison below then demands that the text has none.
    const QHash<QString, QSet<QString>> expected = {
        {"register_email_exists", {"email"}},
        {"register_success_text", {"email", "contact_email"}},
        {"print_dialog_moneta_error_error_code", {"error_code", "error_msg"}},
    };
    for (const Language& lang : kLanguages) {
        for (auto it = lang.table->cbegin(); it != lang.table->cend(); ++it) {
            EXPECT_EQ(placeholdersOf(it.value()), expected.value(it.key()))
                << lang.code << " " << s(it.key());
            // The pattern needs both marks to match, so a half-written placeholder such as
            // "{%email" would pass the comparison above. Looking for either mark alone catches it.
            if (!expected.contains(it.key())) {
                EXPECT_FALSE(it.value().contains("{%") || it.value().contains("%}"))
                    << lang.code << " " << s(it.key());
            }
        }
    }
}

TEST(LangPack, FillReplacesEveryOccurrenceAndEscapes)
{
    // Only <, > and & are escaped; quotes and accented letters stay as they are.
    EXPECT_EQ(LangPack::escapeMarkup("a<b>&c \"d\" é"), "a&lt;b&gt;&amp;c \"d\" é");

    // Every occurrence, each name by its own value, text around them unchanged.
    EXPECT_EQ(LangPack::fill("{%a%}-{%b%}-{%a%}", {{"a", "1"}, {"b", "2"}}), "1-2-1");
    // A text without the placeholder passes unchanged; an unknown one stays as it stands.
    EXPECT_EQ(LangPack::fill("Plain {%x%} text", {{"a", "1"}}), "Plain {%x%} text");
    // The search has to be for the exact mark of a known name. A lazy pattern like the one in
    // placeholdersOf would start at the first "{%" and read the name as " {%a", missing the inner
    // placeholder.
    EXPECT_EQ(LangPack::fill("{% {%a%} %}", {{"a", "1"}}), "{% 1 %}");
    // A value that looks like a placeholder is shown as typed, not filled again.
    EXPECT_EQ(LangPack::fill("{%email%} / {%contact_email%}",
                             {{"email", "{%contact_email%}"}, {"contact_email", "x@y"}}),
              "{%contact_email%} / x@y");

    for (const Language& lang : kLanguages) {
        const LangTable& t = *lang.table;
        // The typed value carries the same tags that the tables use, so it shows that a value's
        // tags become text while the tags of the template remain markup.
        const QString typed = "ana<b>&</b>@shop.example";
        const QString escaped = "ana&lt;b&gt;&amp;&lt;/b&gt;@shop.example";

        const QString exists = LangPack::fill(t["register_email_exists"], {{"email", typed}});
        EXPECT_TRUE(exists.contains(escaped)) << lang.code << " " << s(exists);
        // After filling, the escapes &amp; and &lt; are legitimate, hence `filled` is true. The
        // table's own tags must still be balanced.
        EXPECT_EQ(markupFault(exists, true), "") << lang.code;

        // The contact address comes from the same table, as an entry of its own, and is passed in
        // like any other value.
        const QString success = LangPack::fill(
            t["register_success_text"],
            {{"email", typed}, {"contact_email", t["register_success_contact_email"]}});
        EXPECT_FALSE(success.contains("{%")) << lang.code;
        // The bold tags belong to the template and enclose the whole escaped address; had the
        // typed </b> stayed a tag, the bold would end inside it.
        EXPECT_TRUE(success.contains("<b>" + escaped + "</b>")) << lang.code;
        EXPECT_TRUE(success.contains("<b>podpora@zelvik.example</b>")) << lang.code;
        EXPECT_EQ(markupFault(success, true), "") << lang.code;

        const QString moneta = LangPack::fill(t["print_dialog_moneta_error_error_code"],
                                              {{"error_code", "E<1>"}, {"error_msg", "a & b"}});
        // Code and message are separated by one blank and the dots follow directly, so both values
        // are checked together with the text around them.
        EXPECT_TRUE(moneta.contains("E&lt;1&gt; a &amp; b...")) << lang.code << " " << s(moneta);
        EXPECT_EQ(markupFault(moneta, true), "") << lang.code;
    }
    // Neither code nor message: the two blanks around the empty values remain.
    EXPECT_EQ(LangPack::fill(LangEN::_translates["print_dialog_moneta_error_error_code"],
                             {{"error_code", ""}, {"error_msg", ""}}),
              "Moneta error  ...");
}

TEST(LangPack, TextsLeaveTheJoiningToTheirCallers)
{
    // Callers add ":" after these.
    const char* colonAdded[] = {"encoding_dialog_encoding", "setup_options_zoom",
                                "report_summary_title",     "report_employees_title",
                                "report_articles_title",    "report_services_title"};
    // Callers add ", " after these.
    const char* commaAdded[] = {
        "report_options_title", "day_0", "day_1", "day_2", "day_3", "day_4", "day_5", "day_6"};
    for (const Language& lang : kLanguages) {
        const LangTable& t = *lang.table;
        for (auto it = t.cbegin(); it != t.cend(); ++it) {
            // Every text is tested at both ends, and the two known exceptions are expected to have
            // their blank: the comparisons below fail if it disappears just as they do if another
            // text gains one.
            const QString& v = it.value();
            // Only the export line's prefix ends with a blank, and only the fixed Polish
            // loading line starts with one.
            const bool prefix = it.key() == "about_options_export_text_prefix";
            const bool plLoading =
                it.key() == "loading" && QLatin1String(lang.code) == QLatin1String("pl");
            // back() needs a non-empty text, so emptiness is tested first; an empty text counts as
            // having no blank.
            EXPECT_EQ(!v.isEmpty() && v.back().isSpace(), prefix)
                << lang.code << " " << s(it.key());
            EXPECT_EQ(!v.isEmpty() && v.front().isSpace(), plLoading)
                << lang.code << " " << s(it.key());
        }
        for (const char* key : colonAdded) {
            // The text must not bring the colon itself, or it would appear twice on screen.
            EXPECT_FALSE(t[key].endsWith(':')) << lang.code << " " << key;
        }
        for (const char* key : commaAdded) {
            // Stricter than the colon check: no punctuation at all may end these texts. back()
            // relies on them being non-empty, the rule EveryTextIsWrittenOut checks.
            EXPECT_FALSE(t[key].back().isPunct()) << lang.code << " " << key;
        }
        EXPECT_FALSE(t["updates_options_invoices_pending"].contains(QRegularExpression("[()]")));
        EXPECT_FALSE(t["orders_button_open"].contains(QRegularExpression("[():]")));
    }
}

TEST(LangPack, ProductNameAndNoHosts)
{
    // Exactly the texts that name the product. The set is compared for equality, so a new mention
    // elsewhere and a lost one here both fail.
    const QSet<QString> naming = {"register_text", "register_success_text", "act_text",
                                  "act_text_ios", "act_text_ios2"};
    // Besides full links this matches a word joined by a dot to one of the listed endings. A blank
    // forgotten after a full stop can trigger it: "konec.Si" matches, "konec. Si" does not.
    static const QRegularExpression host(
        QStringLiteral("https?:|www\\.|://|\\b[a-z0-9-]+\\.(com|net|org|si|pl|eu|io)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    for (const Language& lang : kLanguages) {
        const LangTable& t = *lang.table;
        QSet<QString> named;
        for (auto it = t.cbegin(); it != t.cend(); ++it) {
            if (it.value().contains("Zelvik")) {
                named.insert(it.key());
            }
            // The contact address is the one text that may hold an @; its exact value is checked
            // below instead.
            if (it.key() != "register_success_contact_email") {
                EXPECT_FALSE(it.value().contains('@')) << lang.code << " " << s(it.key());
                EXPECT_FALSE(host.match(it.value()).hasMatch()) << lang.code << " " << s(it.key());
            }
        }
        EXPECT_EQ(named, naming) << lang.code;
        EXPECT_TRUE(t["register_text"].contains("Zelvik POS")) << lang.code;
        EXPECT_EQ(t["register_success_contact_email"], "podpora@zelvik.example");
        // The instruction names the activate button by its own caption.
        for (const char* key : {"act_text", "act_text_ios"}) {
            // Whoever renames the button must also change both instructions, because each has to
            // contain the caption letter for letter.
            EXPECT_TRUE(t[key].contains(t["act_activate_button"])) << lang.code << " " << key;
        }
        // This text is the note that an asterisk in act_text_ios refers to, so it has to open with
        // one itself.
        EXPECT_TRUE(t["act_text_ios2"].startsWith("* ")) << lang.code;
    }
    // In si and en the asterisk points from the account to the note.
    EXPECT_TRUE(LangSI::_translates["act_text_ios"].contains("računa*"));
    EXPECT_TRUE(LangEN::_translates["act_text_ios"].contains("account*"));
}

TEST(LangPack, DefaultPinHintStatesThePin)
{
    // Compared as whole sentences, so any change of wording in a table has to be repeated here.
    EXPECT_EQ(LangSI::_translates["pin_default_text"], "Privzet PIN je '1234'.");
    EXPECT_EQ(LangEN::_translates["pin_default_text"], "Default PIN is '1234'.");
    EXPECT_EQ(LangPL::_translates["pin_default_text"], "Domyślny kod PIN jest '1234'.");
}

// A Slovene or Polish text equal to the English one is usually a text left untranslated. The
// fixed texts are exempt (some are English on purpose), and so are these, which are the same
// word in both languages.
TEST(LangPack, WrittenTextsAreTranslated)
{
    // Skipped in Slovene and Polish alike; the two sets after it apply to one language each.
    const QSet<QString> sameEverywhere = {
        "print_setup_options_lan_ip", "pos_terminal_setup_options_lan_ip", "transactions_moneta",
        "print_dialog_moneta_title", "register_success_contact_email"};
    const QSet<QString> sameInSlovene = {"month_4", "month_9", "month_11", "month_12"};
    const QSet<QString> sameInPolish = {
        "note_dialog_button_ok",        "lot_number_dialog_button_ok",
        "shift_dialog_button_ok",       "print_dialog_button_ok",
        "print_setup_options_lan_port", "pos_terminal_setup_options_lan_port",
        "print_dialog_moneta_token",    "print_dialog_moneta_status"};
    // Keys whose texts are fixed in all three languages (checked word for word elsewhere).
    static const QRegularExpression fixed(QStringLiteral(
        "^(loading|loading_(prepare_data|check_connection|no_connection|verifying_credentials|"
        "auth_error)|sync_.*|confirming_invoices|register_(email_exists|success_text|please_wait)|"
        "act_please_wait|invoice_(doc|doc_copy|button_saving)|order_doc|delivery_order_doc|"
        "report_print_.*|report_button_printing|print_setup_options_button_printing|"
        "pos_terminal_setup_options_button_checking|print_dialog_button_(saving|confirming|"
        "printing|voiding)|print_dialog_(confirm_error.*|print_confirm|print_error.*|"
        "print_duplicate|print_duplicate_text|connect_error_.*|pos_terminal_.*|moneta_status_.*|"
        "moneta_error_.*|partner_error.*)|day_.)$"));
    // Exceptions to the exemption: the pattern sync_.* covers these keys too, but their texts are
    // still compared with the English ones.
    const QSet<QString> writtenSync = {"sync_check_new_data", "sync_no_new_data",
                                       "sync_partners_data", "sync_images_data",
                                       "sync_print_template"};
    const LangTable& en = LangEN::_translates;
    // Slovene and Polish by position in kLanguages; English is left out, as it would equal itself
    // everywhere.
    for (const Language& lang : {kLanguages[0], kLanguages[2]}) {
        const QSet<QString>& same =
            QLatin1String(lang.code) == QLatin1String("si") ? sameInSlovene : sameInPolish;
        for (auto it = lang.table->cbegin(); it != lang.table->cend(); ++it) {
            const QString& key = it.key();
            // For example, day_3 matches the fixed pattern and is skipped, while sync_images_data
            // matches it too but is in writtenSync and so goes on to the comparison.
            if ((fixed.match(key).hasMatch() && !writtenSync.contains(key)) ||
                sameEverywhere.contains(key) || same.contains(key)) {
                continue;
            }
            EXPECT_NE(it.value(), en[key]) << lang.code << " " << s(key) << ": " << s(en[key]);
        }
    }
}
