#pragma once

#include <QFrame>

#include <cstdint>

// A sunken box filled with one colour that reports a click. The colour is a
// 0x00BBGGRR value as the settings store keeps it.
class ColorBox : public QFrame {
    Q_OBJECT
public:
    explicit ColorBox(QWidget *parent = nullptr);

    std::int32_t Color() const { return m_color; }
    void SetColor(std::int32_t color);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::int32_t m_color = 0;
    bool m_pressed = false;
};
