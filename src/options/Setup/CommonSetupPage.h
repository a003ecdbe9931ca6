#pragma once

#include "options/Setup/SetupPage.h"

class CustomCheckBox;
class CustomLoginInput;

// The Other tab: hiding the on-screen keyboard (Windows) and the mouse pointer (Windows and
// MacOS), and the zoom of the whole interface; a save applies all three at once.
class CommonSetupPage : public SetupPage
{
    Q_OBJECT
public:
    static constexpr int kZoomMin = 50;
    static constexpr int kZoomMax = 200;

    explicit CommonSetupPage(SetupOptions* screen);

    // The zoom Save stores for a typed text; empty when the text is refused.
    static QString zoomToStore(const QString& typed);

    void fill() override;
    void layOutPage(qreal& y) override;
    void save() override { commonSave(); }

    void commonSave();

    CustomCheckBox* hideKeyboardBox() const { return m_hideKeyboard; }
    CustomCheckBox* hideMouseBox() const { return m_hideMouse; }
    CustomLoginInput* zoomInput() const { return m_zoom; }

private:
    CustomCheckBox* m_hideKeyboard = nullptr;
    CustomCheckBox* m_hideMouse = nullptr;
    TextField* m_zoomLabel = nullptr;
    CustomLoginInput* m_zoom = nullptr;
};
