/*
 * Runs a typed reference to an invoice, its number and its date and time, through the check that
 * accepts or rejects it. Each row sets the date format, gives both texts and names the field
 * expected to fail, or the stored date and time if both are accepted. The accepted rows all spell
 * the same number, so its parts are compared with fixed values.
 */
#include "checkout/ManualReference.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"

#include "support/TempDataDir.h"

#include <gtest/gtest.h>

using F = ManualReference::Field;

TEST(ManualReference, Table)
{
    qputenv("ZELVIK_SECRET_STORE", "file");
    TempDataDir dir;
    Settings::_init();
    Settings::_writeLocalSettings(SettingsKeys::doc_format, "2");
    struct Case
    {
        const char* format;
        const char* number;
        const char* datetime;
        F failed;
        const char* stored;
    };
    // In the number, spaces around the parts and lower case are accepted and a fourth part is
    // ignored; a missing or empty part, a non-digit in the last part or a 0 fails. The date needs
    // the separator of its format and a four-digit year, with one space before the time and none
    // in front. Missing seconds become 00, and an empty format reads as d.m.Y.
    const Case cases[] = {
        {"d.m.Y", "P1-K2-15", "05.03.2026 09:07:00", F::None, "2026-03-05 09:07:00"},
        {"d.m.Y", " p1 - k2 - 15 ", "5.3.2026 9:07", F::None, "2026-03-05 09:07:00"},
        {"d.m.Y", "P1-K2-15-X", "05.03.2026 09:07", F::None, "2026-03-05 09:07:00"},
        {"m/d/Y", "P1-K2-15", "3/5/2026 23:59:59", F::None, "2026-03-05 23:59:59"},
        {"d-m-Y", "P1-K2-15", "29-02-2024 00:00", F::None, "2024-02-29 00:00:00"},
        {"", "P1-K2-15", "05.03.2026 09:07", F::None, "2026-03-05 09:07:00"},
        {"d.m.Y", "", "05.03.2026 09:07", F::Number, ""},
        {"d.m.Y", "P1-K2", "05.03.2026 09:07", F::Number, ""},
        {"d.m.Y", "P1-K2-1A", "05.03.2026 09:07", F::Number, ""},
        {"d.m.Y", "P1--15", "05.03.2026 09:07", F::Number, ""},
        {"d.m.Y", "P1-K2-0", "05.03.2026 09:07", F::Number, ""},
        {"d.m.Y", "P1-K2-15", "05.03.2026", F::DateTime, ""},
        {"d.m.Y", "P1-K2-15", "05.03.2026  09:07", F::DateTime, ""},
        {"d.m.Y", "P1-K2-15", " 05.03.2026 09:07", F::DateTime, ""},
        {"d.m.Y", "P1-K2-15", "00.03.2026 09:07", F::DateTime, ""},
        {"d.m.Y", "P1-K2-15", "05.03.26 09:07", F::DateTime, ""},
        {"d.m.Y", "P1-K2-15", "05.03.2026 09", F::DateTime, ""},
        {"d.m.Y", "P1-K2-15", "31.02.2026 09:07", F::DateTime, ""},
        {"d.m.Y", "P1-K2-15", "05.13.2026 09:07", F::DateTime, ""},
        {"d.m.Y", "P1-K2-15", "05.03.2026 24:00", F::DateTime, ""},
        {"d.m.Y", "P1-K2-15", "05.03.2026 09:60", F::DateTime, ""},
        {"d.m.Y", "P1-K2-15", "05.03.2026 09:07:75", F::DateTime, ""},
        {"d.m.Y", "P1-K2-15", "05/03/2026 09:07", F::DateTime, ""},
        {"m.d.Y", "P1-K2-15", "13.05.2026 09:07", F::DateTime, ""},
    };
    for (const Case& c : cases) {
        // Written anew for each row because the check reads the format from the settings. Under
        // m.d.Y the text 13.05.2026 has month 13 and fails, though it would be a date under d.m.Y.
        Settings::_writeLocalSettings(SettingsKeys::date_format, QString::fromLatin1(c.format));
        const auto r =
            ManualReference::check(QString::fromUtf8(c.number), QString::fromUtf8(c.datetime));
        EXPECT_EQ(r.failed, c.failed) << c.number << " / " << c.datetime << " / " << c.format;
        if (c.failed == F::None) {
            EXPECT_EQ(r.reference.doc_datetime.toStdString(), c.stored) << c.datetime;
            EXPECT_EQ(r.reference.doc_number, 15);
            EXPECT_EQ(r.reference.business_premise_prefix, "P1");
            EXPECT_EQ(r.reference.pos_prefix, "K2");
            // The year comes from the date, as the typed number holds none: 2024-02-29 gives 2024.
            EXPECT_EQ(r.reference.doc_prefix, QString::fromLatin1(c.stored).left(4));
            EXPECT_EQ(r.reference.doc_format, 2);
            EXPECT_EQ(r.reference.id, 0);
            EXPECT_EQ(r.reference.type, "invoice");
        }
    }
}
