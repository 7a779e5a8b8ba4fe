#include "ColorBox.h"

#include "mColorSelect.h"

#include <QMouseEvent>
#include <QPainter>

ColorBox::ColorBox(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setCursor(Qt::PointingHandCursor);
}

void ColorBox::SetColor(std::int32_t color)
{
    m_color = color;
    update();
}

void ColorBox::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        // A disabled box shows its colour dimmed, so the user sees it cannot be chosen.
        QColor fill = mColorSelect::ToQColor(m_color);
        if (!isEnabled())
            fill =
                QColor::fromRgbF(0.5f * fill.redF() + 0.25f, 0.5f * fill.greenF() + 0.25f, 0.5f * fill.blueF() + 0.25f);
        painter.fillRect(contentsRect(), fill);
    }
    QFrame::paintEvent(event);
}

void ColorBox::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

// A click is a press and release of the left button over the box, as for a button.
void ColorBox::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}
