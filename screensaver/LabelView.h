#pragma once

#include "SaverView.h"

#include <QList>
#include <QRegion>

#include <functional>

struct FontObject;
class QLabel;
class QWidget;

// The saver's picture: the temperature label, lblTemper, on a surface (the saver's
// window). It only draws; the window that hosts it sees to the screens, the input and the
// keyboard.
class LabelView : public SaverView {
public:
    // The label starts with the design look: `font`, green, "+27.5 ", on black.
    // `takeFocus` is the host's, since the focus and the keyboard grab belong to the window.
    LabelView(QWidget &surface, const FontObject &font, std::function<void()> takeFocus);

    // A window that blanks another screen: painted in the surface's background from now on.
    void AddBlankScreen(QWidget *blank);

    // The figure's size as the settings gave it, which every later scaling starts from.
    void KeepUnscaledFontSize(double size) { m_unscaledFontSize = size; }
    // Sizes `font` for the surface's present width and shows the label in it. With
    // `keepSettingsSize` the figure keeps the settings' size whatever the width.
    void FitFontToSurface(FontObject &font, bool keepSettingsSize);

    // SaverView
    void SetLabelText(const std::string &text) override;
    ViewRect LabelRect() const override;
    void MoveLabelTo(int x, int y) override;
    void SetLabelColor(std::int32_t color) override;
    void SetLabelFont(const FontObject &font) override;
    void SetBackgroundColor(std::int32_t color) override;
    ViewSize InnerSize() const override;
    void ClearSurface() override;
    void TakeFocus() override { m_takeFocus(); }

private:
    void ShowLabelText(const QString &text);

    QWidget &m_surface;
    // A child of the surface, which deletes it.
    QLabel *lblTemper;
    // Where the label stood before its last moves and text changes, not yet repainted.
    QRegion m_staleLabelArea;
    double m_unscaledFontSize = 0.0;
    QList<QWidget *> m_blankScreens;
    std::function<void()> m_takeFocus;
};
