#include "CaptionFrame.h"

#include <QPainter>
#include <QStyle>
#include <qdrawutil.h>

#include <algorithm>

namespace {

// How far the caption stands in from the frame's left edge, and the blank kept on each
// side of it, in pixels at 96 dpi.
constexpr double kCaptionIndent = 8.0;
constexpr double kGapPadding = 2.0;

} // namespace

CaptionFrame::CaptionFrame(const QString &title, QWidget *parent) : QGroupBox(title, parent) {}

int CaptionFrame::BorderTop() const { return fontMetrics().height() / 2; }

int CaptionFrame::CaptionLeft() const { return qRound(kCaptionIndent * logicalDpiX() / 96.0); }

QString CaptionFrame::Letters() const
{
    const QString text = title();
    qsizetype blanks = 0;
    while (blanks < text.size() && text.at(blanks).isSpace())
        ++blanks;
    return text.mid(blanks);
}

int CaptionFrame::LettersLeft() const
{
    const QString text = title();
    const int blanks = fontMetrics().horizontalAdvance(text.left(text.size() - Letters().size()));
    return std::max(CaptionLeft() + blanks, m_lettersFrom);
}

QRect CaptionFrame::CaptionGap() const
{
    const int padding = qRound(kGapPadding * logicalDpiX() / 96.0);
    const int right = LettersLeft() + fontMetrics().horizontalAdvance(Letters()) + padding;
    const int left = CaptionLeft() - padding;
    return QRect(left, 0, right - left, fontMetrics().height());
}

void CaptionFrame::SetLettersFrom(int x)
{
    m_lettersFrom = x;
    update();
}

void CaptionFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int top = title().isEmpty() ? 0 : BorderTop();
    const QRect gap = title().isEmpty() ? QRect() : CaptionGap();
    painter.setClipRegion(QRegion(rect()).subtracted(gap));
    // Sunken with one line and no middle line: the etched grey and white pair.
    qDrawShadeRect(&painter, QRect(0, top, width(), height() - top), palette(), true, 1, 0);
    painter.setClipping(false);
    if (title().isEmpty())
        return;
    const QRect letters(LettersLeft(), 0, gap.right() - LettersLeft() + 1, gap.height());
    style()->drawItemText(&painter, letters, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), Letters(),
                          QPalette::WindowText);
}
