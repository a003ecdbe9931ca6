#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Turns text into printer bytes in one of the five character sets a receipt printer is set up
// with: "utf-8", "windows-1250", "cp852", "iso8859-2" and "generic" (any other name, or none,
// is "generic"). Names are compared without regard to case. Text is taken by code point, so a
// character outside the 16-bit range is one character; an unpaired surrogate is U+FFFD.
class CharSets
{
public:
    static QByteArray encodeToBytes(const QString& text,
                                    const QString& encoding = QStringLiteral("utf-8"));
    // The same, appended to `out`.
    static void appendEncoded(QByteArray& out, const QString& text, const QString& encoding);

    // The 34 letters of Slovene, Croatian, Polish and German with their byte in each set.
    // In "cp852", "iso8859-2" and "generic" every other character is written as UTF-8.
    static const QHash<char32_t, char>& mapGeneric();
    static const QHash<char32_t, char>& mapCP852();
    static const QHash<char32_t, char>& iso8859_2();

    // The byte of `cp` in Windows-1250, or 0 when the code page has no place for it.
    static char windows1250Byte(char32_t cp);

    static void appendUtf8(QByteArray& out, char32_t cp);
};
