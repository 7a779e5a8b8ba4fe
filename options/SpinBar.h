#pragma once

#include <QScrollBar>

// A small vertical scroll bar used as a pair of up and down arrows. Its positions run
// from the number at the top end to the number at the bottom end, whichever is larger,
// and the up arrow moves one step towards the top end. Qt's bars need min <= max and
// keep the minimum at the top, so positions are mapped onto the bar's own values.
class SpinBar : public QScrollBar {
    Q_OBJECT
public:
    explicit SpinBar(int top, int bottom, int pageStep, QWidget *parent);

    int Position() const;
    // Clamped to the range between the two ends.
    void SetPosition(int position);

    int TopEnd() const { return m_top; }
    int BottomEnd() const { return m_bottom; }

signals:
    void positionChanged(int position);

private:
    int ToPosition(int value) const;
    int ToValue(int position) const;

    int m_top;
    int m_bottom;
    int m_direction; // +1 when positions grow downwards, -1 when they shrink
};
