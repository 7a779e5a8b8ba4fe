#include "FontObject.h"
#include "ModalDriver.h"
#include "TestPrinters.h"
#include "mFontSelect.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QIntValidator>
#include <QLineEdit>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

TEST(FontSelect, QtPresetCarriesTheCutFaceAndTheEffects)
{
    FontObject font;
    font.Name = std::string(40, 'n');
    font.Size = 13.56;
    font.Bold = false;
    font.Italic = true;
    font.Underline = true;
    font.Charset = 204;
    const mFontSelect::LogFont record = mFontSelect::ToLogFont(font, 96);
    const QFont preset = mFontSelect::ToQFont(record);
    EXPECT_EQ(preset.family(), QString(31, QChar('n')));
    EXPECT_TRUE(preset.italic());
    EXPECT_TRUE(preset.underline());
    EXPECT_DOUBLE_EQ(preset.pointSizeF(), 13.6);
}

TEST(FontSelect, CancelLeavesTheFontUntouched)
{
    FontObject font;
    font.Name = "PT Sans";
    font.Size = 48;
    font.Bold = true;
    font.Italic = false;
    font.Charset = 7;
    const FontObject before = font;
    WhenModal<QFontDialog>([](QFontDialog *d) {
        d->setCurrentFont(QFont(QStringLiteral("Liberation Serif"), 20));
        d->reject();
    });
    EXPECT_FALSE(mFontSelect::SelectFont(font, nullptr));
    EXPECT_EQ(font.Name, before.Name);
    EXPECT_EQ(font.Size, before.Size);
    EXPECT_EQ(font.Bold, before.Bold);
    EXPECT_EQ(font.Italic, before.Italic);
    EXPECT_EQ(font.Charset, before.Charset);
}

TEST(FontSelect, OkWritesTheChoiceAndHidesEffects)
{
    FontObject font; // Times New Roman 120, bold italic, charset 204
    QFont shown;
    bool effectsVisible = false;
    WhenModal<QFontDialog>([&](QFontDialog *d) {
        shown = d->currentFont();
        for (QCheckBox *box : d->findChildren<QCheckBox *>())
            effectsVisible = effectsVisible || box->isVisible();
        QFont choice(QStringLiteral("PT Sans"), 20);
        choice.setWeight(QFont::Bold);
        choice.setItalic(false);
        d->setCurrentFont(choice);
        d->accept();
    });
    EXPECT_TRUE(mFontSelect::SelectFont(font, nullptr));
    // Times New Roman itself is not installed; the dialog opens on its stand-in.
    EXPECT_EQ(shown.family(), QFontInfo(QFont(QStringLiteral("Times New Roman"))).family());
    EXPECT_EQ(shown.pointSize(), 120);
    EXPECT_TRUE(shown.bold());
    EXPECT_TRUE(shown.italic());
    EXPECT_FALSE(effectsVisible);
    EXPECT_EQ(font.Name, "PT Sans");
    EXPECT_DOUBLE_EQ(font.Size, 20);
    EXPECT_TRUE(font.Bold);
    EXPECT_FALSE(font.Italic);
    EXPECT_EQ(font.Charset, 204);
}

// A face that fontconfig stands in for keeps its stored name through an OK that leaves
// the face alone; a face the user picks replaces it.
TEST(FontSelect, UntouchedFaceKeepsItsStoredName)
{
    const struct {
        const char *pick;
        const char *expected;
    } cases[] = {{nullptr, "Times New Roman"}, {"PT Sans", "PT Sans"}};
    for (const auto &c : cases) {
        FontObject font; // Times New Roman, not installed
        ASSERT_NE(QFontInfo(QFont(QString::fromStdString(font.Name))).family().toStdString(), font.Name)
            << "the test needs a substituted face";
        WhenModal<QFontDialog>([pick = c.pick](QFontDialog *d) {
            if (pick) {
                QFont f = d->currentFont();
                f.setFamily(QString::fromLatin1(pick));
                d->setCurrentFont(f);
            }
            d->accept();
        });
        EXPECT_TRUE(mFontSelect::SelectFont(font, nullptr));
        EXPECT_EQ(font.Name, c.expected) << (c.pick ? c.pick : "untouched");
    }
}

// Qt's dialog offers whole point sizes only, so 13.5 opens as 14. An OK that leaves the
// size alone keeps 13.5 (a new face included); a size the user picks is stored as
// picked, also when it is that rounded 14: clicked in the size list or typed.
TEST(FontSelect, FractionalSizeSurvivesUnlessTheUserPicksASize)
{
    enum class Pick { None, Face, ClickList, TypeBox };
    const struct {
        Pick pick;
        const char *size;
        double expected;
    } cases[] = {
        {Pick::None, "", 13.5},      {Pick::Face, "", 13.5},        {Pick::ClickList, "14", 14.0},
        {Pick::TypeBox, "14", 14.0}, {Pick::ClickList, "20", 20.0}, {Pick::TypeBox, "9", 9.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.pick) << " " << c.size);
        FontObject font;
        font.Name = "PT Sans";
        font.Size = 13.5;
        WhenModal<QFontDialog>([&c](QFontDialog *d) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
            QLineEdit *sizeBox = nullptr;
            for (QLineEdit *edit : d->findChildren<QLineEdit *>())
                if (qobject_cast<const QIntValidator *>(edit->validator()))
                    sizeBox = edit;
            ASSERT_NE(sizeBox, nullptr);
            EXPECT_EQ(sizeBox->text(), "14");
            QListView *sizes = nullptr;
            for (QListView *list : d->findChildren<QListView *>())
                if (!list->model()
                         ->match(list->model()->index(0, 0), Qt::DisplayRole, "14", 1, Qt::MatchExactly)
                         .isEmpty())
                    sizes = list;
            ASSERT_NE(sizes, nullptr);
            if (c.pick == Pick::Face) {
                QFont f = d->currentFont();
                f.setFamily(QStringLiteral("Liberation Serif"));
                d->setCurrentFont(f);
            } else if (c.pick == Pick::ClickList) {
                const QModelIndex entry = sizes->model()
                                              ->match(sizes->model()->index(0, 0), Qt::DisplayRole,
                                                      QString::fromLatin1(c.size), 1, Qt::MatchExactly)
                                              .value(0);
                ASSERT_TRUE(entry.isValid());
                sizes->scrollTo(entry);
                QTest::mouseClick(sizes->viewport(), Qt::LeftButton, {}, sizes->visualRect(entry).center());
            } else if (c.pick == Pick::TypeBox) {
                QTest::mouseClick(sizeBox, Qt::LeftButton);
                sizeBox->selectAll();
                QTest::keyClicks(sizeBox, QString::fromLatin1(c.size));
            }
            d->accept();
        });
        EXPECT_TRUE(mFontSelect::SelectFont(font, nullptr));
        EXPECT_DOUBLE_EQ(font.Size, c.expected);
    }
    mFontSelect::LogFont record = mFontSelect::FromQFont(QFont(QStringLiteral("PT Sans"), 9), 0);
    EXPECT_EQ(record.PointSizeTenths, 90);
}
