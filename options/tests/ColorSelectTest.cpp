#include "ModalDriver.h"
#include "mColorSelect.h"

#include <QColorDialog>
#include <QDir>
#include <QPushButton>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QPushButton *AddCustomButton(QColorDialog *dialog)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text().contains(QStringLiteral("Custom")))
            return button;
    }
    return nullptr;
}

} // namespace

TEST(ColorSelect, BgrValuesMapToRedLowBlueHigh)
{
    EXPECT_EQ(mColorSelect::ToQColor(255), QColor(255, 0, 0));
    EXPECT_EQ(mColorSelect::ToQColor(65280), QColor(0, 255, 0));
    EXPECT_EQ(mColorSelect::ToQColor(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(mColorSelect::FromQColor(QColor(0x56, 0x34, 0x12)), 0x123456);
}

TEST(ColorSelect, CancelReturnsTheStartColour)
{
    WhenModal<QColorDialog>([](QColorDialog *d) {
        d->setCurrentColor(Qt::blue);
        d->reject();
    });
    EXPECT_EQ(mColorSelect::SelectColor(0x00FF00, nullptr), 0x00FF00);
}

TEST(ColorSelect, OkReturnsTheChosenColourOpenedOnTheStartColour)
{
    QColor shown;
    WhenModal<QColorDialog>([&](QColorDialog *d) {
        shown = d->currentColor();
        d->setCurrentColor(QColor(0x10, 0x20, 0x30));
        d->accept();
    });
    EXPECT_EQ(mColorSelect::SelectColor(255, nullptr), 0x302010);
    EXPECT_EQ(shown, QColor(255, 0, 0));
}

// The slots start black, a colour added in one dialog is offered by the next, and
// nothing of them reaches Qt's settings file.
TEST(ColorSelect, CustomColoursLastForTheRunOnly)
{
    bool allBlack = true;
    WhenModal<QColorDialog>([&](QColorDialog *d) {
        for (int i = 0; i < mColorSelect::kCustomColorCount; ++i)
            allBlack = allBlack && QColorDialog::customColor(i) == QColor(Qt::black);
        d->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
        QPushButton *add = AddCustomButton(d);
        ASSERT_NE(add, nullptr);
        add->click();
        d->reject();
    });
    mColorSelect::SelectColor(0, nullptr);
    EXPECT_TRUE(allBlack);
    EXPECT_EQ(mColorSelect::CustomColors()[0], 0xEFCDAB);

    QColor offered;
    WhenModal<QColorDialog>([&](QColorDialog *d) {
        offered = QColorDialog::customColor(0);
        d->reject();
    });
    mColorSelect::SelectColor(0xFFFFFF, nullptr);
    EXPECT_EQ(offered, QColor(0xAB, 0xCD, 0xEF));

    const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    EXPECT_FALSE(config.exists(QStringLiteral("QtProject.conf")));
}
