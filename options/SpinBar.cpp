#include "SpinBar.h"

#include <algorithm>
#include <cstdlib>

SpinBar::SpinBar(int top, int bottom, int pageStep, QWidget *parent)
    : QScrollBar(Qt::Vertical, parent), m_top(top), m_bottom(bottom), m_direction(bottom >= top ? 1 : -1)
{
    setRange(0, std::abs(bottom - top));
    setSingleStep(1);
    setPageStep(pageStep);
    connect(this, &QScrollBar::valueChanged, this, [this](int value) { emit positionChanged(ToPosition(value)); });
}

int SpinBar::Position() const { return ToPosition(value()); }

void SpinBar::SetPosition(int position)
{
    setValue(ToValue(std::clamp(position, std::min(m_top, m_bottom), std::max(m_top, m_bottom))));
}

int SpinBar::ToPosition(int value) const { return m_top + m_direction * value; }

int SpinBar::ToValue(int position) const { return m_direction * (position - m_top); }
