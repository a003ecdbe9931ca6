#pragma once

// The key codes the screens compare key events with (the codes of a PC keyboard's keys, as
// the register's screens were written for them). The number-pad digits and operators have
// codes of their own, apart from the main rows.
namespace KeyCode {
enum : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Enter = 13,
    Shift = 16,
    Control = 17,
    Alt = 18,
    CapsLock = 20,
    Escape = 27,
    Space = 32,
    PageUp = 33,
    PageDown = 34,
    End = 35,
    Home = 36,
    Left = 37,
    Up = 38,
    Right = 39,
    Down = 40,
    Insert = 45,
    Delete = 46,
    Number0 = 48, // main-row digits 48 … 57
    Number9 = 57,
    A = 65, // letters 65 … 90
    C = 67,
    Z = 90,
    Numpad0 = 96, // number-pad digits 96 … 105
    Numpad9 = 105,
    NumpadMultiply = 106,
    NumpadAdd = 107,
    NumpadSubtract = 109,
    NumpadDecimal = 110,
    NumpadDivide = 111,
    F1 = 112, // F1 … F12
    F12 = 123,
    Semicolon = 186,
    Equal = 187,
    Comma = 188,
    Minus = 189,
    Period = 190,
    Slash = 191,
    Backquote = 192,
    LeftBracket = 219,
    Backslash = 220,
    RightBracket = 221,
    Quote = 222,
};
} // namespace KeyCode
