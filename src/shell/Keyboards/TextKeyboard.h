#pragma once

class TextField;

// What a text input asks of the on-screen text keyboard published under VKEYBOARD_NORMAL:
// to open on its field. The keyboard object derives from QObject and this.
class TextKeyboard
{
public:
    virtual ~TextKeyboard() = default;
    virtual void _show(TextField* field) = 0;
};
