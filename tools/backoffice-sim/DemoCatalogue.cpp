/*
 * Builds two article catalogues as JSON: a fixed hand-written one and one of any length derived
 * from a running number. In both, a loop numbers the articles from 1, turns each into an object
 * through article() and places it in a category through link(), while categories() supplies the
 * same six categories. Articles carry no category of their own; the link rows tie the two together
 * by id, so ids, category numbers and the per-category counters have to agree.
 */
#include "DemoCatalogue.h"

#include "Checksums.h"

#include <QJsonArray>

namespace {

struct Rate
{
    int vatId;
    double percents;
    double calc;
    int nontaxable;
};

// vat_id 1: 22 %, 2: 9.5 %, 3: exempt supply (kind 1), 4: supply outside the tax (kind 2)
const Rate kRate22{1, 22, 0.22, 0};
const Rate kRate95{2, 9.5, 0.095, 0};
const Rate kExempt{3, 0, 0, 1};
const Rate kOutside{4, 0, 0, 2};

struct Unit
{
    int id;
    const char* mark;
    const char* title;
};

const Unit kPiece{1, "kos", "kos"};
const Unit kLitre{2, "l", "liter"};
const Unit kKilo{3, "kg", "kilogram"};
const Unit kHour{4, "h", "ura"};

// Flattens the rate and the unit into the article, so the reply needs no tables for them. The unit
// texts go through fromLatin1, which fits the ASCII constants above; one with Slovene letters
// would need fromUtf8, as the article titles do.
QJsonObject article(int id, const QString& code, const QString& barcode, int type,
                    const QString& title, double price, const Rate& rate, const Unit& unit,
                    const QString& color)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("code"), code},
                       {QStringLiteral("bar_code"), barcode},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("price"), price},
                       {QStringLiteral("vat_id"), rate.vatId},
                       {QStringLiteral("vat_percents"), rate.percents},
                       {QStringLiteral("vat_calc"), rate.calc},
                       {QStringLiteral("vat_nontaxable_id"), rate.nontaxable},
                       {QStringLiteral("unit_id"), unit.id},
                       {QStringLiteral("unit_mark"), QString::fromLatin1(unit.mark)},
                       {QStringLiteral("unit_title"), QString::fromLatin1(unit.title)},
                       {QStringLiteral("color"), color},
                       {QStringLiteral("image_file"), QString()}};
}

// Ids run from 1 to 6, which the cat column in demo() and the formula in generated() rely on. A
// seventh category needs an entry in both arrays, a higher loop bound and a larger orderInCat in
// both callers.
QJsonArray categories()
{
    QJsonArray cats;
    const char* colors[] = {"3B7DD8", "8E5B3B", "F2A900", "D64541", "2E9E5B", "6C5CE7"};
    const QString titles[] = {QStringLiteral("Pijače"),           QStringLiteral("Kava in čaj"),
                              QStringLiteral("Pekovski izdelki"), QStringLiteral("Sladice"),
                              QStringLiteral("Trgovina"),         QStringLiteral("Storitve")};
    for (int i = 0; i < 6; ++i) {
        cats.append(QJsonObject{{QStringLiteral("id"), i + 1},
                                {QStringLiteral("title"), titles[i]},
                                {QStringLiteral("color"), QString::fromLatin1(colors[i])},
                                {QStringLiteral("order_num"), i + 1}});
    }
    return cats;
}

// One row of a many-to-many relation: an article shown in two categories has two rows, each with
// its own position.
QJsonObject link(int cat, int art, int order)
{
    return QJsonObject{{QStringLiteral("cat_id"), cat},
                       {QStringLiteral("art_id"), art},
                       {QStringLiteral("order_num"), order}};
}

} // namespace

QJsonObject DemoCatalogue::demo()
{
    struct Item
    {
        int cat;
        const char* title;
        double price;
        const Rate* rate;
        const Unit* unit;
        int type;
    };
    // A row's place is its id, so inserting or removing one renumbers those after it, with their
    // codes and barcodes. Espresso is the ninth row, and the extra link after the loop refers to
    // it by that 9. type is written out because it does not follow from the rate: Dostava na dom
    // is type 2 at 22 %.
    static const Item items[] = {
        {1, "Mineralna voda 0,5 l", 1.80, &kRate22, &kPiece, 1},
        {1, "Jabolčni sok 0,2 l", 2.20, &kRate22, &kPiece, 1},
        {1, "Pomarančni sok 0,2 l", 2.40, &kRate22, &kPiece, 1},
        {1, "Kokakola 0,33 l", 2.60, &kRate22, &kPiece, 1},
        {1, "Ledeni čaj breskev", 2.50, &kRate22, &kPiece, 1},
        {1, "Pivo točeno 0,5 l", 3.20, &kRate22, &kPiece, 1},
        {1, "Domače vino belo 1 dl", 1.50, &kRate22, &kPiece, 1},
        {1, "Radler limona 0,5 l", 3.00, &kRate22, &kPiece, 1},
        {2, "Espresso", 1.40, &kRate22, &kPiece, 1},
        {2, "Kava z mlekom", 1.60, &kRate22, &kPiece, 1},
        {2, "Kapučino", 2.10, &kRate22, &kPiece, 1},
        {2, "Bela kava", 2.30, &kRate22, &kPiece, 1},
        {2, "Vroča čokolada", 2.50, &kRate22, &kPiece, 1},
        {2, "Zeliščni čaj", 1.90, &kRate22, &kPiece, 1},
        {2, "Kamilični čaj", 1.90, &kRate22, &kPiece, 1},
        {3, "Rogljič z marmelado", 1.30, &kRate95, &kPiece, 1},
        {3, "Burek s sirom", 2.80, &kRate95, &kPiece, 1},
        {3, "Polnozrnata štručka", 0.90, &kRate95, &kPiece, 1},
        {3, "Sendvič s pršutom", 4.20, &kRate95, &kPiece, 1},
        {3, "Ržen kruh", 3.10, &kRate95, &kKilo, 1},
        {3, "Pica margerita", 7.50, &kRate95, &kPiece, 1},
        {3, "Sirova žemlja", 1.10, &kRate95, &kPiece, 1},
        {4, "Kremna rezina", 3.20, &kRate95, &kPiece, 1},
        {4, "Prekmurska gibanica", 3.60, &kRate95, &kPiece, 1},
        {4, "Jabolčni zavitek", 2.90, &kRate95, &kPiece, 1},
        {4, "Čokoladna torta", 3.40, &kRate95, &kPiece, 1},
        {4, "Sladoled kepica", 1.50, &kRate95, &kPiece, 1},
        {4, "Palačinke z orehi", 4.10, &kRate95, &kPiece, 1},
        {4, "Pehtranova potica", 3.30, &kRate95, &kPiece, 1},
        {5, "Mleko 1 l", 1.35, &kRate95, &kLitre, 1},
        {5, "Med cvetlični 450 g", 7.90, &kRate95, &kPiece, 1},
        {5, "Kava v zrnu 250 g", 6.40, &kRate22, &kPiece, 1},
        {5, "Termovka 0,5 l", 14.90, &kRate22, &kPiece, 1},
        {5, "Vrečka iz blaga", 2.00, &kRate22, &kPiece, 1},
        {5, "Dnevni časopis", 1.60, &kRate95, &kPiece, 1},
        {6, "Najem dvorane", 45.00, &kExempt, &kHour, 2},
        {6, "Poštnina", 3.50, &kExempt, &kPiece, 2},
        {6, "Turistična taksa", 2.50, &kOutside, &kPiece, 2},
        {6, "Vstopnina za koncert", 10.00, &kOutside, &kPiece, 2},
        {6, "Dostava na dom", 4.00, &kRate22, &kPiece, 2},
        {6, "Catering po dogovoru", 0.00, &kRate95, &kPiece, 2},
    };
    QJsonArray arts;
    QJsonArray links;
    int id = 0;
    // Indexed by category id, so slot 0 stays unused and seven slots serve ids 1 to 6.
    int orderInCat[7] = {};
    for (const Item& it : items) {
        ++id;
        const QString code = QStringLiteral("A%1").arg(id, 3, 10, QLatin1Char('0'));
        // 383 and nine digits make the twelve that precede an EAN-13 check digit. The offset keeps
        // the number nine digits wide: id 1 gives 383100007919.
        const QString barcode =
            Checksums::ean13(QStringLiteral("383%1").arg(100000000 + id * 7919));
        const QString color = id % 5 == 0 ? QStringLiteral("F2A900") : QString();
        arts.append(article(id, code, barcode, it.type, QString::fromUtf8(it.title), it.price,
                            *it.rate, *it.unit, color));
        links.append(link(it.cat, id, ++orderInCat[it.cat]));
    }
    // Espresso and coffee beans also show among the shop goods.
    links.append(link(5, 9, ++orderInCat[5]));
    return QJsonObject{{QStringLiteral("arts"), arts},
                       {QStringLiteral("cats"), categories()},
                       {QStringLiteral("links"), links}};
}

// Derives each article from i alone, so article i is the same whatever the count. A count of 0 or
// less leaves arts and links empty but still returns the six categories.
QJsonObject DemoCatalogue::generated(int count)
{
    static const char* const first[] = {"Čokoladni", "Šumeči",    "Žitni",   "Češnjev", "Sveži",
                                        "Domači",    "Ječmenov",  "Žółty",   "Łagodny", "Śliwkowy",
                                        "Źródlany",  "Ćwikłowy",  "Gęsty",   "Świeży",  "Pražen",
                                        "Ajdov",     "Hruškov",   "Kašnati", "Różany",  "Miętowy",
                                        "Dżemowy",   "Żurawinowy"};
    static const char* const second[] = {
        "napitek", "kruh", "sir",   "čaj",     "sok",   "jogurt", "sladoled", "piškot",
        "chleb",   "ser",  "napój", "ciastko", "żurek", "kompot", "pierożek", "miód"};
    const int nFirst = int(sizeof(first) / sizeof(first[0]));
    const int nSecond = int(sizeof(second) / sizeof(second[0]));
    const Rate* rates[] = {&kRate22, &kRate95, &kRate22, &kRate95, &kExempt, &kOutside};
    const Unit* units[] = {&kPiece, &kPiece, &kLitre, &kKilo};

    QJsonArray arts;
    QJsonArray links;
    int orderInCat[7] = {};
    for (int i = 1; i <= count; ++i) {
        // The first word changes with each article, the second after every 22, which gives 352
        // pairs; i = 23 makes "Šumeči kruh 23". The number keeps titles distinct once the pairs
        // repeat.
        const QString title = QString::fromUtf8(first[i % nFirst]) + QLatin1Char(' ') +
                              QString::fromUtf8(second[(i / nFirst) % nSecond]) +
                              QStringLiteral(" %1").arg(i);
        const QString code = QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'));
        const QString barcode =
            Checksums::ean13(QStringLiteral("590%1").arg(i, 9, 10, QLatin1Char('0')));
        // The same i % 6 picks the category below, so each category has a single rate: category 1
        // gets 22 %, category 5 the exempt supply.
        const Rate& rate = *rates[i % 6];
        // Gives 50 to 2999 cents: for i = 100, 3700 % 2950 + 50 = 800, a price of 8.00.
        const int cents = 50 + (i * 37) % 2950;
        arts.append(article(i, code, barcode, rate.calc == 0 ? 2 : 1, title, cents / 100.0, rate,
                            *units[i % 4], QString()));
        const int cat = 1 + i % 6;
        links.append(link(cat, i, ++orderInCat[cat]));
    }
    return QJsonObject{{QStringLiteral("arts"), arts},
                       {QStringLiteral("cats"), categories()},
                       {QStringLiteral("links"), links}};
}
