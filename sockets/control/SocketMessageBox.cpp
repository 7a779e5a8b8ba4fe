#include "SocketMessageBox.h"

#include <QMessageBox>
#include <QString>

SocketMessageBox::SocketMessageBox(QWidget *parent) : m_parent(parent) {}

void SocketMessageBox::Show(const std::string &text, const std::string &title)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok,
                    m_parent);
    box.exec();
}
