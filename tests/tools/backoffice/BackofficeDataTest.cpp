// The demo data as the register pulls it: settings, employees, catalogue, positions, partners
// and print templates.
#include "BackofficeSim.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace bosim;

namespace {

// Accepts exactly eight digits whose last one is a modulo 11 check digit. The pattern is tested
// first, so the index access below cannot run past a short string.
bool validTaxNumber(const QString& n)
{
    if (!QRegularExpression(QStringLiteral("^\\d{8}$")).match(n).hasMatch()) {
        return false;
    }
    // The first seven digits weigh 8 down to 2. For 12345679 the sum is 8+14+18+20+20+18+14 = 112,
    // the remainder by 11 is 2, and the check digit is 11 - 2 = 9, which matches the last digit.
    int sum = 0;
    for (int i = 0; i < 7; ++i) {
        sum += n.at(i).digitValue() * (8 - i);
    }
    // The result lies between 1 and 11. A 10 is written as the digit 0, while 11 (the sum divides
    // evenly by 11) has no digit at all, so such a number is refused whatever its last digit is.
    const int check = 11 - sum % 11;
    return check != 11 && (check == 10 ? 0 : check) == n.at(7).digitValue();
}

// Accepts exactly thirteen digits with the last one as the EAN-13 check digit, so an empty or
// shorter bar code fails.
bool validEan13(const QString& code)
{
    if (!QRegularExpression(QStringLiteral("^\\d{13}$")).match(code).hasMatch()) {
        return false;
    }
    // Digits at even indexes weigh 1 and those at odd indexes 3. For 4006381333931 the sum is 89,
    // and 10 - 9 = 1 is the last digit.
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        sum += code.at(i).digitValue() * (i % 2 ? 3 : 1);
    }
    // The outer remainder matters when the sum is a multiple of 10: 10 - 0 would give 10, which
    // must compare as the digit 0.
    return (10 - sum % 10) % 10 == code.at(12).digitValue();
}

// Gives each test its own signed-in simulator. GoogleTest builds a new fixture object per test, so
// a setting changed in one test cannot show up in another.
class BackofficeData : public ::testing::Test
{
protected:
    // A failed assertion here also keeps the test body from running, so the bodies may rely on a
    // started simulator and a valid session.
    void SetUp() override
    {
        ASSERT_TRUE(sim.started()) << qPrintable(sim.startError());
        ASSERT_EQ(sim.signIn().status(), 1);
    }
    BackofficeSim sim;
};

} // namespace

// Checks the two helpers on their own, each with a valid number and the same number with its last
// digit changed by one, so that a failure in the data tests points at the data and not at the
// arithmetic.
TEST(BackofficeTaxNumber, CheckDigitRuleOfTheTest)
{
    EXPECT_TRUE(validTaxNumber(QStringLiteral("12345679")));
    EXPECT_FALSE(validTaxNumber(QStringLiteral("12345678")));
    EXPECT_TRUE(validEan13(QStringLiteral("4006381333931")));
    EXPECT_FALSE(validEan13(QStringLiteral("4006381333932")));
}

// Reads the settings in one call and checks values where the test depends on them, but only the
// presence of the key elsewhere. Values read with toInt() become 0 when the key is missing or is
// not a JSON number, so the checks against non-zero numbers also prove that the key is there.
TEST_F(BackofficeData, SettingsCarryTheSlovenePremiseAndEverythingTheRegisterReads)
{
    const Reply r = sim.action(QStringLiteral("get_settings"),
                               {{QStringLiteral("local_date"), QStringLiteral("2026-03-14")}});
    ASSERT_EQ(r.status(), 1);
    const QJsonObject s = r.dataObject();
    const QJsonObject company = s.value(QStringLiteral("company_data")).toObject();
    // Not const, because remove() below edits the string in place. The country prefix and the
    // spaces must go before the check, which takes eight bare digits; a failure message therefore
    // shows the stripped number.
    QString tax = company.value(QStringLiteral("vat_num")).toString();
    EXPECT_TRUE(tax.startsWith(QStringLiteral("SI")));
    EXPECT_TRUE(validTaxNumber(tax.remove(QStringLiteral("SI")).remove(QLatin1Char(' '))))
        << qPrintable(tax);
    // Only presence is asked for here: an empty or null value passes.
    for (const char* key : {"title", "address", "zip", "city", "is_vat", "country", "state"}) {
        EXPECT_TRUE(company.contains(QString::fromLatin1(key))) << key;
    }
    EXPECT_TRUE(s.value(QStringLiteral("bu_data")).isObject());
    EXPECT_EQ(s.value(QStringLiteral("fyear")).toInt(), 2026);
    EXPECT_NE(s.value(QStringLiteral("business_premise_id")).toInt(), 0);
    EXPECT_FALSE(s.value(QStringLiteral("business_premise_prefix")).toString().isEmpty());
    EXPECT_FALSE(s.value(QStringLiteral("doc_prefix")).toString().isEmpty());
    EXPECT_EQ(s.value(QStringLiteral("doc_last_number")).toInt(), 1);
    EXPECT_EQ(s.value(QStringLiteral("currency")).toInt(), 978);
    // The version travels as text and is compared as a number. The new_version fault is recognised
    // by the opposite result, a value above 1.0, so the plain settings must stay at or below it.
    EXPECT_LE(s.value(QStringLiteral("req_app_version")).toString().toDouble(), 1.0);
    // The lookup is by exact spelling, thousands_sepearator included, so a key renamed on one side
    // only fails here.
    for (const char* key : {"device_id",
                            "device_title",
                            "device_lang",
                            "partners",
                            "positions",
                            "date_format",
                            "time_format",
                            "decimal_precision",
                            "art_decimal_precision",
                            "decimal_separator",
                            "thousands_sepearator",
                            "doc_fy_reset",
                            "doc_format",
                            "doc_num_length",
                            "orders",
                            "delivery_orders",
                            "delivery_orders_doc_last_number",
                            "print_duplicate",
                            "boot_autosync",
                            "schedule",
                            "shifts",
                            "amount_min",
                            "cash_deposit",
                            "payment_bankart",
                            "payment_moneta",
                            "partners_cat_id",
                            "history_limit",
                            "currency_title"}) {
        EXPECT_TRUE(s.contains(QString::fromLatin1(key))) << key;
    }

    // Payment types: cash, the card terminal, mobile payment, one asking for a reference.
    const QJsonArray types = s.value(QStringLiteral("payment_types")).toArray();
    // Collected over all payment types, since the order of the list is not fixed by this test; the
    // checks after the loop need just one matching type each.
    QSet<QString> systems;
    bool reference = false;
    bool plainCash = false;
    for (const QJsonValue& v : types) {
        const QJsonObject t = v.toObject();
        systems << t.value(QStringLiteral("payment_system")).toString();
        reference |= t.value(QStringLiteral("doc_connect")).toInt() == 1;
        // Both conditions must hold for the same type. A missing payment_system would also read as
        // empty text and a missing doc_connect as 0, which is why the key loop below checks that
        // they are present.
        plainCash |= t.value(QStringLiteral("payment_system")).toString().isEmpty() &&
                     t.value(QStringLiteral("doc_connect")).toInt() == 0;
        for (const char* key : {"id", "title", "doc_connect", "payment_system",
                                "default_value_enabled", "default_value", "order_num"}) {
            EXPECT_TRUE(t.contains(QString::fromLatin1(key))) << key;
        }
    }
    EXPECT_TRUE(systems.contains(QStringLiteral("bankart_terminal")));
    EXPECT_TRUE(systems.contains(QStringLiteral("monetaAPI")));
    EXPECT_TRUE(reference);
    EXPECT_TRUE(plainCash);

    // Opening hours for each weekday, 1 (Sunday) to 7.
    QSet<int> days;
    // Days go into a set, so two rows for one day count once. The comparison after the loop then
    // fails both for a missing day and for a number outside 1 to 7, such as the 0 read from a row
    // without a day.
    for (const QJsonValue& v : s.value(QStringLiteral("schedule_data")).toArray()) {
        const QJsonObject d = v.toObject();
        days << d.value(QStringLiteral("day")).toInt();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                        .match(d.value(QStringLiteral("time_start")).toString())
                        .hasMatch());
    }
    EXPECT_EQ(days, (QSet<int>{1, 2, 3, 4, 5, 6, 7}));
}

// Covers both ways to change a setting. The start arguments need a second simulator, as the one in
// the fixture is already running with its defaults; the run-time change goes to the fixture's own.
TEST_F(BackofficeData, SettingsCanBeChangedAtStartAndWhileRunning)
{
    BackofficeSim other({QStringLiteral("--set"), QStringLiteral("orders=1"),
                         QStringLiteral("--set"), QStringLiteral("device_msg=Zaprto")});
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.signIn().status(), 1);
    const QJsonObject s = other.action(QStringLiteral("get_settings")).dataObject();
    // The argument is given as the text orders=1 but must come back as a JSON number, because
    // toInt() does not convert a JSON string and would give 0.
    EXPECT_EQ(s.value(QStringLiteral("orders")).toInt(), 1);
    EXPECT_EQ(s.value(QStringLiteral("device_msg")).toString(), QStringLiteral("Zaprto"));

    // One request changes two settings, and the next get_settings must already carry both without
    // a restart or a new sign-in.
    ASSERT_TRUE(sim.adminPost(QStringLiteral("/admin/settings?business_premise_id=0&doc_format=2"))
                    .json.value(QStringLiteral("ok"))
                    .toBool());
    const QJsonObject t = sim.action(QStringLiteral("get_settings")).dataObject();
    // The default of -1 tells a real 0 from a missing key, which a plain toInt() would also read
    // as 0.
    EXPECT_EQ(t.value(QStringLiteral("business_premise_id")).toInt(-1), 0);
    EXPECT_EQ(t.value(QStringLiteral("doc_format")).toInt(), 2);
}

// The size is asserted first. With exactly three rows, a set equal to three PINs also proves that
// no two employees share one.
TEST_F(BackofficeData, ThreeEmployeesOneManagerWithTheirPins)
{
    const QJsonArray list = sim.action(QStringLiteral("get_employees")).dataArray();
    ASSERT_EQ(list.size(), 3);
    QSet<QString> pins;
    int managers = 0;
    for (const QJsonValue& v : list) {
        const QJsonObject e = v.toObject();
        pins << e.value(QStringLiteral("pin_num")).toString();
        // The flag is a number, so the sum counts the managers as long as it is 0 or 1 for each
        // employee.
        managers += e.value(QStringLiteral("manager")).toInt();
        // Unlike the company number in the settings, this one is checked as it is sent: a country
        // prefix or a space would fail.
        EXPECT_TRUE(validTaxNumber(e.value(QStringLiteral("vat_num")).toString()));
        for (const char* key :
             {"id", "code", "name", "surname", "card_num", "pos_code", "em_foreign", "reports",
              "reports_employees", "reports_summary", "reports_vats", "reports_articles",
              "reports_services", "reports_self_traffic_only", "image_file"}) {
            EXPECT_TRUE(e.contains(QString::fromLatin1(key))) << key;
        }
    }
    EXPECT_EQ(pins, (QSet<QString>{QStringLiteral("1234"), QStringLiteral("1111"),
                                   QStringLiteral("2222")}));
    EXPECT_EQ(managers, 1);
}

// Collects ids, rates and bar codes in one pass over the articles, then uses them to check that
// articles, categories and links agree with each other. The article count is a range, so a few may
// be added or removed without touching the test, while the category count is exact.
TEST_F(BackofficeData, DemoCatalogueHasSixCategoriesAndAllRates)
{
    const QJsonObject d = sim.action(QStringLiteral("get_articles")).dataObject();
    const QJsonArray arts = d.value(QStringLiteral("arts")).toArray();
    const QJsonArray cats = d.value(QStringLiteral("cats")).toArray();
    const QJsonArray links = d.value(QStringLiteral("links")).toArray();
    EXPECT_GE(arts.size(), 35);
    EXPECT_LE(arts.size(), 45);
    EXPECT_EQ(cats.size(), 6);

    QSet<int> artIds;
    QSet<int> catIds;
    QSet<QString> rates;
    QSet<int> nontaxable;
    QSet<int> types;
    QSet<QString> barcodes;
    for (const QJsonValue& v : arts) {
        const QJsonObject a = v.toObject();
        artIds << a.value(QStringLiteral("id")).toInt();
        // Rates are compared as text, which gives exact set members such as 0.095 and avoids
        // hashing and comparing doubles.
        rates << QString::number(a.value(QStringLiteral("vat_calc")).toDouble());
        types << a.value(QStringLiteral("type")).toInt();
        const int nt = a.value(QStringLiteral("vat_nontaxable_id")).toInt();
        // An article at rate 0 must say why through a non-zero vat_nontaxable_id. The ids are
        // gathered so that the check after the loop can ask for exactly two different ones in the
        // catalogue.
        if (a.value(QStringLiteral("vat_calc")).toDouble() == 0) {
            nontaxable << nt;
            EXPECT_NE(nt, 0);
        }
        // The same rate is sent twice, as a fraction and as a percentage: 0.095 goes with 9.5. The
        // comparison allows for the rounding of the multiplication.
        EXPECT_DOUBLE_EQ(a.value(QStringLiteral("vat_percents")).toDouble(),
                         a.value(QStringLiteral("vat_calc")).toDouble() * 100);
        const QString bc = a.value(QStringLiteral("bar_code")).toString();
        EXPECT_TRUE(validEan13(bc)) << qPrintable(bc);
        barcodes << bc;
        for (const char* key : {"code", "title", "price", "vat_id", "unit_id", "unit_mark",
                                "unit_title", "color", "image_file"}) {
            EXPECT_TRUE(a.contains(QString::fromLatin1(key))) << key;
        }
    }
    // A set drops repeats, so equal sizes mean that every article has a bar code of its own.
    EXPECT_EQ(barcodes.size(), arts.size());
    EXPECT_EQ(rates, (QSet<QString>{QStringLiteral("0.22"), QStringLiteral("0.095"),
                                    QStringLiteral("0")}));
    EXPECT_EQ(nontaxable.size(), 2);
    EXPECT_EQ(types, (QSet<int>{1, 2}));
    // Must be filled before the links are walked, since each link is looked up in it.
    for (const QJsonValue& v : cats) {
        catIds << v.toObject().value(QStringLiteral("id")).toInt();
    }
    QSet<int> shownCats;
    QSet<int> linkedArts;
    for (const QJsonValue& v : links) {
        const QJsonObject l = v.toObject();
        // A link row is just a pair of ids and must not carry an id of its own.
        EXPECT_FALSE(l.contains(QStringLiteral("id")));
        EXPECT_TRUE(catIds.contains(l.value(QStringLiteral("cat_id")).toInt()));
        EXPECT_TRUE(artIds.contains(l.value(QStringLiteral("art_id")).toInt()));
        shownCats << l.value(QStringLiteral("cat_id")).toInt();
        linkedArts << l.value(QStringLiteral("art_id")).toInt();
    }
    // The loop has shown that links point only at known ids; these two comparisons add the other
    // direction. No category is left without an article, and no article is left out of the
    // categories.
    EXPECT_EQ(shownCats, catIds);
    EXPECT_EQ(linkedArts, artIds);
}

// Starts its own simulator because the size is a start argument, so it also has to do the start
// and sign-in checks that the fixture does elsewhere.
TEST(BackofficeCatalogue, GeneratedCatalogueHasTheAskedSizeAndDiacritics)
{
    BackofficeSim sim({QStringLiteral("--catalogue"), QStringLiteral("5000")});
    ASSERT_TRUE(sim.started()) << qPrintable(sim.startError());
    ASSERT_EQ(sim.signIn().status(), 1);
    const QJsonArray arts = sim.action(QStringLiteral("get_articles"))
                                .dataObject()
                                .value(QStringLiteral("arts"))
                                .toArray();
    // Fatal on purpose of the lines below: the fixed index 4321 and the uniqueness counts make
    // sense only with the full 5000 rows.
    ASSERT_EQ(arts.size(), 5000);
    QSet<QString> codes;
    QSet<QString> barcodes;
    // All titles are joined into one string, so a letter counts as present when any single title
    // has it.
    QString all;
    for (const QJsonValue& v : arts) {
        const QJsonObject a = v.toObject();
        codes << a.value(QStringLiteral("code")).toString();
        barcodes << a.value(QStringLiteral("bar_code")).toString();
        all += a.value(QStringLiteral("title")).toString();
    }
    EXPECT_EQ(codes.size(), 5000);
    EXPECT_EQ(barcodes.size(), 5000);
    // One article far into the list stands for the rest, so the check digit is tested on a
    // generated row and not just on the first ones.
    EXPECT_TRUE(validEan13(arts.at(4321).toObject().value(QStringLiteral("bar_code")).toString()));
    // The search is case-sensitive, so the capital and small forms listed here are separate
    // requirements.
    for (const QString& letter :
         {QStringLiteral("č"), QStringLiteral("š"), QStringLiteral("ž"), QStringLiteral("Č"),
          QStringLiteral("ł"), QStringLiteral("ż"), QStringLiteral("ó"), QStringLiteral("ę"),
          QStringLiteral("Ż"), QStringLiteral("Ł"), QStringLiteral("Ś")}) {
        EXPECT_TRUE(all.contains(letter)) << qPrintable(letter);
    }
}

// Positions form two levels in one flat list: a row with sub_id 0 is a group, and any other row
// names its group's id in sub_id.
TEST_F(BackofficeData, PositionsFormGroups)
{
    const QJsonArray list = sim.action(QStringLiteral("get_positions")).dataArray();
    QSet<int> groups;
    int members = 0;
    // Groups are gathered in a pass of their own, because a member may stand before its group in
    // the list.
    for (const QJsonValue& v : list) {
        if (v.toObject().value(QStringLiteral("sub_id")).toInt() == 0) {
            groups << v.toObject().value(QStringLiteral("id")).toInt();
        }
    }
    for (const QJsonValue& v : list) {
        const QJsonObject p = v.toObject();
        const int sub = p.value(QStringLiteral("sub_id")).toInt();
        if (sub != 0) {
            ++members;
            // The set holds top-level ids only, so a member under another member fails. A row with
            // sub_id 2 needs a row with id 2 whose own sub_id is 0.
            EXPECT_TRUE(groups.contains(sub));
        }
        for (const char* key : {"id", "sub_id", "color", "title", "order_num"}) {
            EXPECT_TRUE(p.contains(QString::fromLatin1(key))) << key;
        }
    }
    EXPECT_GE(groups.size(), 2);
    EXPECT_GE(members, 6);
}

// Tries the two ends of last_sync: the zero date must bring every partner, and a date far in the
// future must bring none.
TEST_F(BackofficeData, PartnersAreAnsweredByChangeTime)
{
    const QJsonArray all =
        sim.action(QStringLiteral("get_partners"),
                   {{QStringLiteral("last_sync"), QStringLiteral("0000-00-00 00:00:00")}})
            .dataArray();
    ASSERT_GE(all.size(), 3);
    QSet<QString> keys;
    for (const QJsonValue& v : all) {
        const QJsonObject p = v.toObject();
        keys << p.value(QStringLiteral("sync_key")).toString();
        EXPECT_GT(p.value(QStringLiteral("id")).toInt(), 1000);
        // The change time is what last_sync is held against, so a partner without one could not be
        // placed before or after a sync.
        EXPECT_FALSE(p.value(QStringLiteral("sync_last_change")).toString().isEmpty());
        for (const char* key : {"code", "title", "title2", "address", "zip", "city", "country",
                                "country_id", "is_vat", "vat_num", "discount", "tel1", "email"}) {
            EXPECT_TRUE(p.contains(QString::fromLatin1(key))) << key;
        }
    }
    // Equal sizes mean that no two partners share a sync_key.
    EXPECT_EQ(keys.size(), all.size());
    EXPECT_TRUE(sim.action(QStringLiteral("get_partners"),
                           {{QStringLiteral("last_sync"), QStringLiteral("2999-01-01 00:00:00")}})
                    .dataArray()
                    .isEmpty());
}

namespace {

// The leaf and container blocks of one template line, as the markup reads them.
struct Block
{
    QString tag;
    // Raw text between the tag name and the closing bracket, with its leading space; the template
    // test picks the name and value pairs out of it.
    QString attrs;
    QString value;
};

// Lists the blocks of a template in reading order, two levels deep: each block found on a line,
// followed by the blocks directly inside it. A partner block that holds a text block with the
// value A gives two entries, partner with the inner markup as its value, then text with the value
// A. Anything nested deeper stays inside the value of the second level.
QList<Block> blocksOf(const QString& text)
{
    // The back reference ties a closing tag to the name that opened it, and the lazy middle stops
    // at the first such closing tag. A slash inside the attributes keeps a tag from matching, so
    // self-closing tags are passed over.
    static const QRegularExpression block(QStringLiteral("<(\\w+)([^>/]*)>(.*?)</\\1>"));
    QList<Block> out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Lines are matched one by one, so a block whose closing tag is on another line is skipped
        // silently. The template test checks for that separately.
        auto it = block.globalMatch(line);
        while (it.hasNext()) {
            const auto m = it.next();
            out.append({m.captured(1), m.captured(2), m.captured(3)});
            // A container's leaves.
            auto inner = block.globalMatch(m.captured(3));
            // The outer search resumes after the whole container, so without this second search
            // the inner blocks would never be listed.
            while (inner.hasNext()) {
                const auto n = inner.next();
                out.append({n.captured(1), n.captured(2), n.captured(3)});
            }
        }
    }
    return out;
}

} // namespace

// First checks that only the requested kinds come back, then pools the tags and attributes of all
// three templates. The pooled checks ask that each piece of markup is used somewhere, not in every
// template.
TEST_F(BackofficeData, PrintTemplatesAreSentAsAskedAndUseTheWholeMarkup)
{
    const Reply onlyInvoice = sim.action(QStringLiteral("get_print_templates"),
                                         {{QStringLiteral("invoice"), QStringLiteral("1")}});
    EXPECT_EQ(onlyInvoice.dataObject().keys(), QStringList{QStringLiteral("invoice")});

    const QJsonObject d = sim.action(QStringLiteral("get_print_templates"),
                                     {{QStringLiteral("invoice"), QStringLiteral("1")},
                                      {QStringLiteral("order"), QStringLiteral("1")},
                                      {QStringLiteral("delivery_order"), QStringLiteral("1")}})
                              .dataObject();
    ASSERT_EQ(d.size(), 3);
    QSet<QString> tags;
    QSet<QString> attrs;
    int widest = 0;
    for (const QString& kind : d.keys()) {
        const QString text = d.value(kind).toString();
        // Every opening tag is closed on its own line: nothing is lost to a broken block.
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            // Needs a word character right after the bracket, so closing tags are not taken for
            // opening ones.
            static const QRegularExpression open(QStringLiteral("<(\\w+)[^>]*>"));
            auto it = open.globalMatch(line);
            while (it.hasNext()) {
                const QString tag = it.next().captured(1);
                EXPECT_TRUE(line.contains(QStringLiteral("</") + tag + QLatin1Char('>')))
                    << qPrintable(kind) << ": " << qPrintable(line);
            }
        }
        for (const Block& b : blocksOf(text)) {
            tags << b.tag;
            static const QRegularExpression attr(QStringLiteral("(\\w+)=\"([^\"]+)\""));
            auto it = attr.globalMatch(b.attrs);
            while (it.hasNext()) {
                const auto m = it.next();
                // Stored as name=value without the quotes, for instance align=left, which is the
                // form the lists below compare with. Attributes with an empty value do not match
                // the pattern and are not recorded.
                attrs << m.captured(1) + QLatin1Char('=') + m.captured(2);
                // Only the invoice counts towards the widest value, so a larger cols in another
                // template does not disturb the check for 42.
                if (m.captured(1) == QLatin1String("cols") && kind == QLatin1String("invoice")) {
                    widest = std::max(widest, m.captured(2).toInt());
                }
            }
        }
    }
    EXPECT_EQ(widest, 42);
    for (const char* tag :
         {"art_row", "vat_row", "payment_row", "transaction_row", "transaction_moneta_row",
          "partner", "bon_data", "fiscal_data", "footer", "text", "barcode", "new_line"}) {
        EXPECT_TRUE(tags.contains(QString::fromLatin1(tag))) << tag;
    }
    for (const char* a : {"align=left", "align=center", "align=right", "style=normal", "style=bold",
                          "size=normal", "size=big", "size=small", "empty=true", "empty=false",
                          "type=1", "type=2", "type=3", "space_value=-"}) {
        EXPECT_TRUE(attrs.contains(QString::fromLatin1(a))) << a;
    }
    // For attributes whose value is free. The equals sign is part of the prefix, so a name is not
    // satisfied by a longer one that merely begins with it.
    auto hasAttr = [&](const QString& name) {
        for (const QString& a : attrs) {
            if (a.startsWith(name + QLatin1Char('='))) {
                return true;
            }
        }
        return false;
    };
    for (const char* a : {"fontsize", "fontcolor", "bottomy", "offsety", "size", "cols"}) {
        EXPECT_TRUE(hasAttr(QString::fromLatin1(a))) << a;
    }
    const QString invoice = d.value(QStringLiteral("invoice")).toString();
    for (const char* key : {"invoice_number", "invoice_date", "art_total", "vat_row_total", "zoi",
                            "eor1", "barcode_value", "payment_title", "card_number", "mp_code",
                            "partner_title", "employee_title"}) {
        // The placeholders are looked for in the raw template, brackets and percent signs
        // included, so they must arrive unfilled. The full delimiters also keep one key from
        // matching as a part of another.
        EXPECT_TRUE(invoice.contains(QStringLiteral("{%") + QString::fromLatin1(key) +
                                     QStringLiteral("%}")))
            << key;
    }
    EXPECT_TRUE(
        d.value(QStringLiteral("order")).toString().contains(QStringLiteral("{%units_total%}")));
    EXPECT_TRUE(d.value(QStringLiteral("delivery_order"))
                    .toString()
                    .contains(QStringLiteral("{%partner_code%}")));
}
