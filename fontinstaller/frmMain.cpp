/*
 * Runs the installer over the carried fonts, shows its message in a box and turns the outcome into
 * the exit status. CreateMessageBox is static, so the box can be built without an installation.
 */
#include "frmMain.h"

#include "EmbeddedFonts.h"
#include "FontInstaller.h"

#include <QMessageBox>

const QString frmMain::kTitle = QStringLiteral("Letterfall");

frmMain::frmMain(FontPlatform &platform) : m_platform(platform) {}

int frmMain::Load()
{
    FontInstaller installer(m_platform, embeddedfonts::All());
    const FontInstaller::Outcome outcome = installer.Run();
    // exec blocks until the box is dismissed, so the status is returned only after the user has
    // seen it.
    CreateMessageBox(QString::fromStdString(outcome.message))->exec();
    return outcome.installed ? 0 : 1;
}

std::unique_ptr<QMessageBox> frmMain::CreateMessageBox(const QString &text)
{
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(kTitle);
    box->setIcon(QMessageBox::NoIcon);
    // Paths come from the environment; as plain text they are shown, never parsed.
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}
