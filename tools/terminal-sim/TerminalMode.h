#pragma once

#include <QString>

#include <optional>

// How the simulated terminal answers, chosen at start or through the mode file.
struct TerminalMode
{
    enum class Kind {
        Approve,    // sales and voids approved, tests and prints answered
        Decline,    // sales and voids end in a final message that is not approved
        Error,      // sales and voids end in an error message "22"
        NoAnswer,   // requests get no reply at all
        AckOnly,    // requests are acknowledged, then nothing follows
        Nak,        // requests are answered with NAK
        BadCheck,   // messages go out with a wrong check byte (the first N copies of each)
        Drop,       // the link is closed after the acknowledgement
        Reset,      // the link is reset (RST) after the acknowledgement
        PrintError, // print requests end in an error message "22"
        NoAccept,   // connections are neither taken nor refused
        WrongType,  // a sale is answered by the final message of a void
        // Hostile terminals:
        BadCheckEndless, // every copy of a message wrong, sent again at every NAK without end
        EndlessFrame,    // after the ACK a frame begins and never ends (no ETX)
        Stray,           // after the ACK only stray items: noise, messages "99", lone ACKs
    };
    Kind kind = Kind::Approve;
    // NoAnswer and Nak: how many requests of a connection are treated so; BadCheck: how many
    // copies of each message go out wrong (-1: all); Stray: the milliseconds between two stray
    // items (-1: 30000).
    int count = -1;

    static std::optional<TerminalMode> parse(const QString& text);
    QString text() const;
    bool operator==(const TerminalMode& other) const = default;
};
