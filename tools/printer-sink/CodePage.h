#pragma once

#include <QByteArray>
#include <QString>

// Turns printer bytes back into text the way a printer set to one character set would print
// them. Bytes the set cannot show come out as "\xNN" so that a wrong encoding stays visible.
class CodePage
{
public:
    // "utf-8", "windows-1250", "cp852", "iso8859-2" or "generic" (ASCII only), any case.
    // An unknown name gives an invalid code page.
    static CodePage byName(const QString& name);
    // The ESC t table number a printer uses for the set (0 = none of ours).
    static CodePage byEscT(int table);

    bool isValid() const { return m_kind != Kind::Invalid; }
    QString name() const;
    QString decode(const QByteArray& bytes) const;

private:
    enum class Kind { Invalid, Utf8, Generic, Cp852, Windows1250, Iso8859_2 };
    explicit CodePage(Kind kind) : m_kind(kind) {}

    QString decodeUtf8(const QByteArray& bytes) const;
    const char16_t* upperHalf() const;

    Kind m_kind = Kind::Invalid;
};
