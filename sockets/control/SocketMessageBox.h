#pragma once

#include "CSocketDriverMessageBox.h"

class QWidget;

// The Error event's box as the user sees it: a modal QMessageBox with the text and
// an OK button, the source as its title.
class SocketMessageBox final : public CSocketDriverMessageBox {
public:
    explicit SocketMessageBox(QWidget *parent);
    void Show(const std::string &text, const std::string &title) override;

private:
    QWidget *m_parent;
};
