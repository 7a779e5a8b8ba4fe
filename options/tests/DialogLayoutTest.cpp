// The settings dialog as a Russian user sees it, at the dpi this process runs with; the
// suite runs these tests at 96 dpi and at 144 dpi, once scaled by the dialog itself and
// once by Qt. Every text must lie inside its control, nothing may be painted over a
// text, and no two controls may lie on top of each other beyond a shared border line.
#include "FontObject.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "CoreQt.h"
#include "IniSettingsStore.h"
#include "TestPrinters.h"
#include "frmOptions.h"
#include "SettingsKeys.h"
#include "mPublic.h"
#include "OptionsDialogLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

inline void PrintTo(const QRect &r, std::ostream *out)
{
    *out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

// One text (or a check box's square) and the room it has to stay in, both in the
// coordinates of the control that draws it.
struct Text {
    QWidget *owner;
    QString what;
    QRect box;
    QRect room;
};

QRect Drawn(const QWidget *w, const QRect &rect, int flags, const QString &text)
{
    return w->style()->itemTextRect(w->fontMetrics(), rect, flags, w->isEnabled(), text);
}

// A frame as it is drawn, read from its pixels (its children left out): the row of its
// top border line and its colour, the box of the caption's lettering, and the break of
// the line around the caption.
struct FrameLook {
    int lineY = -1;
    QRgb lineColour = 0;
    QRect letters;
    QRect gap;
    int lineUnderCaption = 0;
};

FrameLook Look(QGroupBox *frame)
{
    FrameLook look;
    QImage image(frame->size(), QImage::Format_RGB32);
    const QRgb background = frame->palette().color(QPalette::Window).rgb();
    image.fill(background);
    frame->render(&image, QPoint(), QRegion(), {});
    // The top line where nothing else stands: near the right end.
    const int probe = frame->width() - 4;
    for (int y = 0; y < image.height() && look.lineY < 0; ++y) {
        if (image.pixel(probe, y) != background)
            look.lineY = y;
    }
    if (look.lineY < 0)
        return look;
    look.lineColour = image.pixel(probe, look.lineY);
    const QRgb secondLine = image.pixel(probe, look.lineY + 1);
    // Lettering: what is neither background nor border in the caption's band.
    const int band = std::min(image.height(), look.lineY + frame->fontMetrics().height() + 2);
    QRect ink;
    for (int y = 0; y < band; ++y) {
        for (int x = 3; x < frame->width() - 3; ++x) {
            const QRgb c = image.pixel(x, y);
            if (c != background && c != look.lineColour && c != secondLine)
                ink |= QRect(x, y, 1, 1);
        }
    }
    look.letters = ink;
    if (ink.isEmpty())
        return look;
    int left = ink.left();
    while (left > 0 && image.pixel(left - 1, look.lineY) != look.lineColour)
        --left;
    int right = ink.right();
    while (right < frame->width() - 1 && image.pixel(right + 1, look.lineY) != look.lineColour)
        ++right;
    look.gap = QRect(left, 0, right - left + 1, look.lineY + 2);
    for (int x = ink.left(); x <= ink.right(); ++x)
        look.lineUnderCaption += image.pixel(x, look.lineY) == look.lineColour;
    return look;
}

QList<Text> TextsOf(QWidget *w)
{
    QList<Text> texts;
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (!label->text().isEmpty())
            texts.append({w, label->text(), Drawn(w, label->contentsRect(), label->alignment(), label->text()),
                          label->contentsRect()});
    } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(check);
        opt.text = check->text();
        const QRect square = w->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, w);
        texts.append({w, w->objectName() + " square", square, w->rect()});
        if (!check->text().isEmpty()) {
            const QRect contents = w->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, w);
            texts.append({w, check->text(),
                          Drawn(w, contents, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, check->text()),
                          w->rect()});
        }
    } else if (auto *button = qobject_cast<QPushButton *>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        const QRect contents = w->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, w);
        texts.append(
            {w, button->text(), Drawn(w, contents, Qt::AlignCenter | Qt::TextShowMnemonic, button->text()), contents});
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = false;
        opt.frame = true;
        opt.subControls = QStyle::SC_All;
        opt.currentText = combo->currentText();
        const QRect field = w->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, w);
        // Any entry may be the one shown.
        for (int i = 0; i < combo->count(); ++i)
            texts.append(
                {w, combo->itemText(i), Drawn(w, field, Qt::AlignLeft | Qt::AlignVCenter, combo->itemText(i)), field});
    } else if (auto *frame = qobject_cast<QGroupBox *>(w)) {
        texts.append({w, frame->title(), Look(frame).letters, frame->rect().adjusted(2, 0, -2, 0)});
    }
    return texts;
}

// What a control paints over: a frame only its border lines and caption, anything else
// its whole rectangle. In dialog coordinates.
QRegion Painted(QWidget *w, QWidget *dialog)
{
    const QPoint at = w->mapTo(dialog, QPoint(0, 0));
    auto *frame = qobject_cast<QGroupBox *>(w);
    if (!frame)
        return QRegion(QRect(at, w->size()));
    const FrameLook look = Look(frame);
    const QRect border = frame->rect().adjusted(0, std::max(0, look.lineY), 0, 0);
    QRegion lines = QRegion(border).subtracted(QRegion(border.adjusted(2, 2, -2, -2)));
    lines -= look.gap;
    lines += look.letters;
    return lines.translated(at);
}

class DialogLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        ASSERT_TRUE(m_dir.isValid());
        m_store = std::make_unique<IniSettingsStore>(m_dir.filePath(QStringLiteral("Temper.ini")));
        // The widest transparency text; a reading whose format samples are the widest.
        ASSERT_TRUE(m_store->Write(mPublic::kSectionSSaver, "SSTrans", "50"));
        ASSERT_TRUE(m_store->Write(mPublic::kSectionSettings, "Temper", "-38,8"));
        const QLocale locale;
        mPublic::ReadSettings(*m_store, coreqt::ToLocaleInfo(locale), m_state, m_directory, m_font, 0);
        m_dialog = std::make_unique<frmOptions>(m_state, m_font, *m_store, m_directory, locale);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The controls: the children of the window and of its frames, not the parts that
    // Qt's widgets are built of.
    QList<QWidget *> Controls() const
    {
        QList<QWidget *> controls;
        for (QWidget *w : m_dialog->findChildren<QWidget *>()) {
            QWidget *parent = w->parentWidget();
            if (w->isVisibleTo(m_dialog.get()) && (parent == m_dialog.get() || qobject_cast<QGroupBox *>(parent)))
                controls.append(w);
        }
        return controls;
    }

    QString Where() const
    {
        return QStringLiteral("at %1 dpi, device pixel ratio %2")
            .arg(m_dialog->logicalDpiY())
            .arg(m_dialog->devicePixelRatioF());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<IniSettingsStore> m_store;
    SaverState m_state;
    ServerDirectory m_directory;
    FontObject m_font;
    std::unique_ptr<frmOptions> m_dialog;
};

TEST_F(DialogLayout, EveryTextFitsItsControlAndNothingCoversIt)
{
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    // The locale in the name: the same test runs at once in the users' locale.
    const QString shot = QStringLiteral(SHOT_DIR "/nivalis-options-%1dpi-x%2-%3.png")
                             .arg(m_dialog->logicalDpiY())
                             .arg(m_dialog->devicePixelRatioF())
                             .arg(QLocale().name());
    EXPECT_TRUE(m_dialog->grab().save(shot));
    SCOPED_TRACE(Where().toStdString());

    const QList<QWidget *> controls = Controls();
    QList<Text> texts;
    for (QWidget *w : controls)
        texts += TextsOf(w);
    ASSERT_GT(texts.size(), 20);

    for (const Text &t : texts) {
        EXPECT_TRUE(t.room.contains(t.box))
            << t.owner->objectName().toStdString() << " «" << t.what.toStdString() << "» needs "
            << testing::PrintToString(t.box) << ", has " << testing::PrintToString(t.room);
    }

    const auto inDialog = [this](const Text &t) { return t.box.translated(t.owner->mapTo(m_dialog.get(), QPoint())); };
    for (const Text &t : texts) {
        const QRect box = inDialog(t);
        for (QWidget *w : controls) {
            if (w == t.owner || w->isAncestorOf(t.owner))
                continue;
            EXPECT_FALSE(Painted(w, m_dialog.get()).intersects(box))
                << w->objectName().toStdString() << " covers «" << t.what.toStdString() << "» of "
                << t.owner->objectName().toStdString();
        }
        for (const Text &other : texts) {
            if (other.owner != t.owner && &other < &t) {
                EXPECT_FALSE(inDialog(other).intersects(box))
                    << "«" << t.what.toStdString() << "» and «" << other.what.toStdString() << "» overlap";
            }
        }
    }

    // Controls lie inside their container and apart, save for the one border line that
    // a value box shares with its spin bar.
    const int line = static_cast<int>(std::ceil(m_dialog->logicalDpiX() / 96.0));
    for (QWidget *w : controls) {
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
            << w->objectName().toStdString() << " sticks out of its container";
        if (qobject_cast<QGroupBox *>(w))
            continue;
        for (QWidget *other : controls) {
            if (other <= w || qobject_cast<QGroupBox *>(other))
                continue;
            const QRect common = QRect(w->mapTo(m_dialog.get(), QPoint()), w->size())
                                     .intersected(QRect(other->mapTo(m_dialog.get(), QPoint()), other->size()));
            EXPECT_TRUE(common.isEmpty() || std::min(common.width(), common.height()) <= line)
                << w->objectName().toStdString() << " and " << other->objectName().toStdString() << " overlap by "
                << testing::PrintToString(common);
        }
    }
}

// A frame draws its caption in a break of its top border line, as the classic frame
// does: the line runs through the caption's height and stops short of it.
TEST_F(DialogLayout, FrameCaptionsStandInAGapOfTheBorder)
{
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
    SCOPED_TRACE(Where().toStdString());
    const QList<QGroupBox *> frames = m_dialog->findChildren<QGroupBox *>();
    ASSERT_EQ(frames.size(), 7);
    for (QGroupBox *frame : frames) {
        SCOPED_TRACE(frame->objectName().toStdString());
        const FrameLook look = Look(frame);
        ASSERT_GE(look.lineY, 0) << "no border line";
        ASSERT_FALSE(look.letters.isEmpty()) << "no caption";
        EXPECT_LT(look.letters.top(), look.lineY);
        EXPECT_GT(look.letters.bottom(), look.lineY);
        // What crosses the line's row under the caption is lettering, not line.
        EXPECT_LT(look.lineUnderCaption, look.letters.width() / 4) << "the line runs on under the caption";
    }
}

// Each control lies where the layout's table puts it, by its row's sizing rule, in the
// window's pixels at its dpi: fixed places exactly, texts at their place, grown controls
// around theirs, the age check box across its frame's top line.
TEST_F(DialogLayout, ControlsLandWhereTheLayoutPutsThem)
{
    namespace layout = optionsdialoglayout;
    using C = layout::Control;
    SCOPED_TRACE(Where().toStdString());
    const std::pair<C, const char *> names[] = {
        {C::Fram0, "fram(0)"},
        {C::CmbProv, "cmbProv"},
        {C::Fram1, "fram(1)"},
        {C::PicFontColor, "picFontColor"},
        {C::CmdFont, "cmdFont"},
        {C::LblTrans, "lblTrans"},
        {C::Fram6, "fram(6)"},
        {C::PicBackColor, "picBackColor"},
        {C::ScrlTrans, "scrlTrans"},
        {C::Fram2, "fram(2)"},
        {C::Lbl1, "lbl(1)"},
        {C::LblTimeOpros, "lblTimeOpros"},
        {C::ScrlTimeOpros, "scrlTimeOpros"},
        {C::Lbl0, "lbl(0)"},
        {C::Fram3, "fram(3)"},
        {C::LblTCor, "lblTCor"},
        {C::ScrlT, "scrlT"},
        {C::Lbl2, "lbl(2)"},
        {C::Fram5, "fram(5)"},
        {C::CmbFormat, "cmbFormat"},
        {C::ChkDiffTime, "chkDiffTime"},
        {C::Fram4, "fram(4)"},
        {C::ChkIfNotUpdate, "chkIfNotUpdate"},
        {C::PicMsgColor, "picMsgColor"},
        {C::LblMsgPeriod, "lblMsgPeriod"},
        {C::ScrlMsgPeriod, "scrlMsgPeriod"},
        {C::Lbl4, "lbl(4)"},
        {C::LblMsgTime, "lblMsgTime"},
        {C::ScrlMsgTOut, "scrlMsgTOut"},
        {C::Lbl3, "lbl(3)"},
        {C::CmdOk, "cmdOkCancel(1)"},
        {C::CmdCancel, "cmdOkCancel(0)"},
    };
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // The window's own border, two pixels at 96 dpi, lies around the client area.
    const auto px = [dpi](int twips) { return static_cast<int>(std::nearbyint(twips * dpi / layout::kTwipsPerInch)); };
    const auto inDialog = [this](QWidget *w) { return QRect(w->mapTo(m_dialog.get(), QPoint()), w->size()); };
    for (const auto &[control, name] : names) {
        SCOPED_TRACE(name);
        auto *widget = m_dialog->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr);
        const layout::Place p = layout::InWindow(control);
        const QRect want(px(p.left + 30), px(p.top + 30), px(p.width), px(p.height));
        const QRect got = inDialog(widget);
        EXPECT_NEAR(got.left(), want.left(), 1);
        switch (layout::RowOf(control).sizing) {
        case layout::Sizing::Fixed:
        case layout::Sizing::Rule:
            EXPECT_NEAR(got.top(), want.top(), 1);
            EXPECT_NEAR(got.width(), want.width(), 1);
            EXPECT_NEAR(got.height(), want.height(), 1);
            break;
        case layout::Sizing::Text: EXPECT_NEAR(got.top(), want.top(), 1); break;
        case layout::Sizing::Grow:
            EXPECT_GE(got.width(), want.width() - 1);
            EXPECT_GE(got.height(), want.height() - 1);
            EXPECT_NEAR(got.top() + got.bottom(), want.top() + want.bottom(), 2) << "the middle moved";
            break;
        case layout::Sizing::OverBorder: {
            const QRect frame = inDialog(m_dialog->findChild<QWidget *>(QStringLiteral("fram(4)")));
            EXPECT_GE(got.top(), frame.top());
            EXPECT_LE(got.top(), frame.top() + got.height() / 2);
            EXPECT_GE(got.width(), want.width() - 1);
            break;
        }
        }
    }
}

} // namespace
