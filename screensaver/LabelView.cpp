#include "LabelView.h"

#include "FontObject.h"
#include "PreviewScale.h"
#include "SaverState.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

QColor FromBgr(std::int32_t color)
{
    const auto c = static_cast<std::uint32_t>(color);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

QFont ToQFont(const FontObject &font)
{
    QFont f(QString::fromStdString(font.Name));
    f.setPointSizeF(std::max(font.Size, 1.0));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    f.setUnderline(font.Underline);
    f.setStrikeOut(font.Strikethrough);
    return f;
}

void SetBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

LabelView::LabelView(QWidget &surface, const FontObject &font, std::function<void()> takeFocus)
    : m_surface(surface), lblTemper(new QLabel(&surface)), m_takeFocus(std::move(takeFocus))
{
    SetBackground(&m_surface, Qt::black);

    // The label is only a picture: input goes to the window underneath.
    lblTemper->setObjectName(QStringLiteral("lblTemper"));
    lblTemper->setAttribute(Qt::WA_TransparentForMouseEvents);
    lblTemper->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTemper->setFont(ToQFont(font));
    SetLabelColor(kDefaultTemperatureColor);
    lblTemper->setText(QStringLiteral("+27.5 "));
    lblTemper->adjustSize();
}

void LabelView::AddBlankScreen(QWidget *blank)
{
    SetBackground(blank, m_surface.palette().color(QPalette::Window));
    m_blankScreens << blank;
}

void LabelView::FitFontToSurface(FontObject &font, bool keepSettingsSize)
{
    // Scaled from the size the settings gave, so that growing and shrinking the surface
    // never accumulates rounding.
    font.Size = keepSettingsSize ? m_unscaledFontSize
                                 : previewscale::FontSize(m_unscaledFontSize, m_surface.width(),
                                                          QGuiApplication::primaryScreen()->geometry().width());
    SetLabelFont(font);
}

void LabelView::SetLabelText(const std::string &text) { ShowLabelText(QString::fromStdString(text)); }

void LabelView::ShowLabelText(const QString &text)
{
    m_staleLabelArea += lblTemper->geometry();
    const int right = lblTemper->x() + lblTemper->width();
    lblTemper->setText(text);
    lblTemper->adjustSize();
    lblTemper->move(right - lblTemper->width(), lblTemper->y());
}

ViewRect LabelView::LabelRect() const
{
    const QRect label = lblTemper->geometry();
    return {label.x(), label.y(), label.width(), label.height()};
}

void LabelView::MoveLabelTo(int x, int y)
{
    m_staleLabelArea += lblTemper->geometry();
    lblTemper->move(x, y);
}

void LabelView::ClearSurface()
{
    // Only the label's old and new places can hold a trace of it. Repainting just them,
    // not the whole screen, is what keeps a full-screen saver that moves its figure every
    // few seconds near idle.
    m_surface.update(m_staleLabelArea + lblTemper->geometry());
    m_staleLabelArea = QRegion();
}

void LabelView::SetLabelColor(std::int32_t color)
{
    QPalette palette = lblTemper->palette();
    palette.setColor(QPalette::WindowText, FromBgr(color));
    lblTemper->setPalette(palette);
}

void LabelView::SetLabelFont(const FontObject &font)
{
    lblTemper->setFont(ToQFont(font));
    ShowLabelText(lblTemper->text());
}

void LabelView::SetBackgroundColor(std::int32_t color)
{
    SetBackground(&m_surface, FromBgr(color));
    for (QWidget *blank : m_blankScreens)
        SetBackground(blank, FromBgr(color));
}

ViewSize LabelView::InnerSize() const { return {m_surface.width(), m_surface.height()}; }
