#pragma once

#include <string>

// The modal box that an Error event shows when its listener asks for it. The socket
// core stays free of any toolkit, so the box is handed in by whoever owns the object
// (the Socket control gives a QMessageBox; tests give a recorder).
class CSocketDriverMessageBox {
public:
    virtual ~CSocketDriverMessageBox() = default;
    // Blocks until the user dismisses it: text as the message, an OK button only.
    virtual void Show(const std::string &text, const std::string &title) = 0;

protected:
    CSocketDriverMessageBox() = default;
    CSocketDriverMessageBox(const CSocketDriverMessageBox &) = default;
    CSocketDriverMessageBox &operator=(const CSocketDriverMessageBox &) = default;
};
