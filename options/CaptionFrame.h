#pragma once

#include <QGroupBox>

// A frame drawn the classic way whatever the widget style: an etched border whose top
// line runs through the middle of the caption and breaks for it. Leading blanks of the
// caption make room for a control laid over its start; SetLettersFrom widens that room
// where the blanks of the frame's font are narrower than the control.
class CaptionFrame : public QGroupBox {
    Q_OBJECT
public:
    explicit CaptionFrame(const QString &title, QWidget *parent = nullptr);

    // The row of the border's top line.
    int BorderTop() const;
    // Where the caption's letters begin: after its leading blanks, and not left of the
    // column given to SetLettersFrom.
    int LettersLeft() const;
    // The break in the border: from just before the caption's start to just after its
    // last letter, as high as a line of the frame's font.
    QRect CaptionGap() const;
    // The caption's letters begin at column x of the frame or right of it.
    void SetLettersFrom(int x);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int CaptionLeft() const;
    QString Letters() const;

    int m_lettersFrom = 0;
};
