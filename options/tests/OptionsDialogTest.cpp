#include "FontObject.h"
#include "ModalDriver.h"
#include "TestPrinters.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "CoreQt.h"
#include "IniSettingsStore.h"
#include "SpinBar.h"
#include "frmOptions.h"
#include "SettingsKeys.h"
#include "mPublic.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QStringList kAllKeys = {
    "Settings/NumIP",     "Settings/TimeOut", "Settings/TCorrect",   "SSaver/SSTCol",   "SSaver/SSFBold",
    "SSaver/SSFName",     "SSaver/SSFItal",   "SSaver/SSFSize",      "SSaver/SSFChar",  "SSaver/TimeColor",
    "SSaver/TViewPeriod", "SSaver/TOutTime",  "SSaver/ViewDiffTime", "SSaver/IfNotUpd", "SSaver/TmprFrmt",
    "SSaver/SSTrans",     "SSaver/SSBCol",
};

// A store in a folder of its own, loaded the way the saver loads it at start-up.
class OptionsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Temper.ini"));
        m_store = std::make_unique<IniSettingsStore>(m_path);
    }

    void Store(std::string_view section, std::string_view key, const QString &text)
    {
        ASSERT_TRUE(m_store->Write(section, key, text.toStdString()));
    }

    frmOptions &Open(const QLocale &locale = QLocale(QLocale::English, QLocale::UnitedStates))
    {
        mPublic::ReadSettings(*m_store, coreqt::ToLocaleInfo(locale), m_state, m_directory, m_font, 0);
        m_dialog = std::make_unique<frmOptions>(m_state, m_font, *m_store, m_directory, locale);
        QFile::remove(m_path); // what the dialog writes is all that the file holds then
        return *m_dialog;
    }

    template <class T> T *Child(const QString &name)
    {
        T *child = m_dialog->findChild<T *>(name);
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }

    QString Text(const QString &label) { return Child<QLabel>(label)->text(); }

    QString Stored(const QString &path) const { return QSettings(m_path, QSettings::IniFormat).value(path).toString(); }
    QStringList StoredKeys() const { return QSettings(m_path, QSettings::IniFormat).allKeys(); }

    void PressOk() { Child<QPushButton>(QStringLiteral("cmdOkCancel(1)"))->click(); }

    // Clicks one arrow of a spin bar, where the style draws it.
    static void ClickArrow(SpinBar *bar, bool up, Qt::KeyboardModifiers mods = {})
    {
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.orientation = Qt::Vertical;
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        opt.subControls = QStyle::SC_All;
        const QRect arrow = bar->style()->subControlRect(
            QStyle::CC_ScrollBar, &opt, up ? QStyle::SC_ScrollBarSubLine : QStyle::SC_ScrollBarAddLine, bar);
        QTest::mouseClick(bar, Qt::LeftButton, mods, arrow.center());
    }

    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<IniSettingsStore> m_store;
    SaverState m_state;
    ServerDirectory m_directory;
    FontObject m_font;
    std::unique_ptr<frmOptions> m_dialog;
};

TEST_F(OptionsDialog, FreshStoreShowsTheDefaults)
{
    Open();
    EXPECT_EQ(Text("lblTimeOpros"), "1.5");
    EXPECT_EQ(Text("lblTCor"), "0");
    EXPECT_EQ(Text("lblMsgPeriod"), "4");
    EXPECT_EQ(Text("lblMsgTime"), "1.5");
    EXPECT_EQ(Text("lblTrans"), QStringLiteral(" Прозрачность 0% "));
    auto *format = Child<QComboBox>("cmbFormat");
    ASSERT_EQ(format->count(), 10);
    EXPECT_EQ(format->itemText(0), "-34.6");
    EXPECT_EQ(format->itemText(9), QStringLiteral("-35 °C"));
    EXPECT_EQ(format->currentIndex(), 0);
    auto *prov = Child<QComboBox>("cmbProv");
    EXPECT_EQ(prov->count(), 5);
    EXPECT_EQ(prov->itemText(3), QStringLiteral("Интернет"));
    EXPECT_TRUE(Child<QCheckBox>("chkDiffTime")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("chkIfNotUpdate")->isChecked());
}

TEST_F(OptionsDialog, OkWithoutChangeWritesAllSeventeenKeys)
{
    Open();
    PressOk();
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    QStringList keys = StoredKeys();
    keys.sort();
    QStringList expected = kAllKeys;
    expected.sort();
    EXPECT_EQ(keys, expected);
    const std::pair<const char *, const char *> values[] = {
        {"Settings/NumIP", "0"},      {"Settings/TimeOut", "90"},  {"Settings/TCorrect", "0"},
        {"SSaver/SSTCol", "65280"},   {"SSaver/SSFBold", "True"},  {"SSaver/SSFName", "Times New Roman"},
        {"SSaver/SSFItal", "True"},   {"SSaver/SSFSize", "120"},   {"SSaver/SSFChar", "204"},
        {"SSaver/TimeColor", "255"},  {"SSaver/TViewPeriod", "4"}, {"SSaver/TOutTime", "3"},
        {"SSaver/ViewDiffTime", "1"}, {"SSaver/IfNotUpd", "1"},    {"SSaver/TmprFrmt", "0"},
        {"SSaver/SSTrans", "0"},      {"SSaver/SSBCol", "0"},
    };
    for (const auto &[key, text] : values)
        EXPECT_EQ(Stored(key), text) << key;
}

TEST_F(OptionsDialog, StoredPeriodsOpenAndSaveOnTheirStep)
{
    const struct {
        const char *stored;
        const char *shown;
        const char *saved;
    } cases[] = {
        {"10", "10s", "10"},
        {"45", "0.5", "30"},
        {"75", "1.5", "90"},
        {"1800", "30", "1800"},
        {"5", "5s", "5"},
        // Hand-edited values outside 5..1800 s are brought into the range.
        {"2", "5s", "5"},
        {"5000", "30", "1800"},
    };
    for (const auto &c : cases) {
        Store(mPublic::kSectionSettings, "TimeOut", c.stored);
        Open();
        EXPECT_EQ(Text("lblTimeOpros"), c.shown) << c.stored;
        PressOk();
        EXPECT_EQ(Stored("Settings/TimeOut"), c.saved) << c.stored;
        EXPECT_EQ(m_state.PollTimeout, QString(c.saved).toInt());
    }
}

TEST_F(OptionsDialog, ModifierUnlocksTheShortPeriods)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifier modifier;
        int clicks;
        const char *shown;
        const char *saved;
    } cases[] = {
        {Qt::Key_Shift, Qt::ShiftModifier, 1, "15s", "15"},
        {Qt::Key_Control, Qt::ControlModifier, 2, "10s", "10"},
        {Qt::Key_Alt, Qt::AltModifier, 3, "5s", "5"},
        {Qt::Key_Shift, Qt::ShiftModifier, 4, "5s", "5"},
    };
    for (const auto &c : cases) {
        Store(mPublic::kSectionSettings, "TimeOut", "30");
        frmOptions &dialog = Open();
        auto *bar = Child<SpinBar>("scrlTimeOpros");
        // As X11 reports them: a press of a modifier comes without it in the state and
        // its release with it; Qt's events show the state after the key.
        QTest::keyPress(&dialog, c.key);
        ASSERT_TRUE(dialog.ModifierHeld());
        for (int i = 0; i < c.clicks; ++i)
            ClickArrow(bar, false, c.modifier);
        EXPECT_EQ(Text("lblTimeOpros"), c.shown) << c.clicks;
        QTest::keyRelease(&dialog, c.key, c.modifier);
        EXPECT_FALSE(dialog.ModifierHeld());
        PressOk();
        EXPECT_EQ(Stored("Settings/TimeOut"), c.saved) << c.clicks;
    }
}

TEST_F(OptionsDialog, WithoutModifierTheShortPeriodsFallBackToHalfAMinute)
{
    Store(mPublic::kSectionSettings, "TimeOut", "30");
    Open();
    auto *bar = Child<SpinBar>("scrlTimeOpros");
    ClickArrow(bar, false);
    EXPECT_EQ(Text("lblTimeOpros"), "0.5");
    ClickArrow(bar, true);
    EXPECT_EQ(Text("lblTimeOpros"), "1");

    // A short period opened from the store falls back at the next unmodified change.
    Store(mPublic::kSectionSettings, "TimeOut", "10");
    Open();
    bar = Child<SpinBar>("scrlTimeOpros");
    ClickArrow(bar, false);
    EXPECT_EQ(Text("lblTimeOpros"), "0.5");
    PressOk();
    EXPECT_EQ(Stored("Settings/TimeOut"), "30");
}

TEST_F(OptionsDialog, CorrectionArrowsAndEndsStoreTheNumberShown)
{
    Open();
    auto *bar = Child<SpinBar>("scrlT");
    ClickArrow(bar, true);
    EXPECT_EQ(Text("lblTCor"), "0.1");
    for (int i = 0; i < 5; ++i)
        ClickArrow(bar, false);
    EXPECT_EQ(Text("lblTCor"), "-0.4");
    PressOk();
    EXPECT_EQ(Stored("Settings/TCorrect"), "-0.4");
    EXPECT_DOUBLE_EQ(m_state.TempCorrection, -0.4);

    Open();
    bar = Child<SpinBar>("scrlT");
    EXPECT_EQ(Text("lblTCor"), "-0.4");
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(Text("lblTCor"), "10");
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Text("lblTCor"), "-10");
    PressOk();
    EXPECT_EQ(Stored("Settings/TCorrect"), "-10");
}

TEST_F(OptionsDialog, CorrectionUsesTheLocaleSeparatorAndReadsBack)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    Store(mPublic::kSectionSettings, "TCorrect", "-0,3");
    Open(german);
    EXPECT_EQ(Text("lblTCor"), "-0,3");
    EXPECT_EQ(Child<QComboBox>("cmbFormat")->itemText(0), "-34.6"); // the sample keeps its point
    ClickArrow(Child<SpinBar>("scrlT"), false);
    PressOk();
    EXPECT_EQ(Stored("Settings/TCorrect"), "-0,4");
    EXPECT_EQ(mPublic::LocReal(Stored("Settings/TCorrect").toStdString(), coreqt::ToLocaleInfo(german)), -0.4);
}

TEST_F(OptionsDialog, MessageBarsShowFrequencyAndDuration)
{
    Open();
    auto *period = Child<SpinBar>("scrlMsgPeriod");
    auto *duration = Child<SpinBar>("scrlMsgTOut");
    period->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(Text("lblMsgPeriod"), "20");
    ClickArrow(period, false);
    EXPECT_EQ(Text("lblMsgPeriod"), "12");
    duration->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(Text("lblMsgTime"), "3.0");
    ClickArrow(duration, false);
    EXPECT_EQ(Text("lblMsgTime"), "2.5");
    PressOk();
    EXPECT_EQ(Stored("SSaver/TViewPeriod"), "2");
    EXPECT_EQ(Stored("SSaver/TOutTime"), "5");
}

TEST_F(OptionsDialog, DiffTimeCheckEnablesTheMessageControlsAndKeepsTheirValues)
{
    Store(mPublic::kSectionSSaver, "TViewPeriod", "6");
    Store(mPublic::kSectionSSaver, "TimeColor", "16711680");
    Open();
    auto *check = Child<QCheckBox>("chkDiffTime");
    const QList<QWidget *> governed = {
        Child<QGroupBox>("fram(4)"),   Child<QCheckBox>("chkIfNotUpdate"), Child<SpinBar>("scrlMsgPeriod"),
        Child<SpinBar>("scrlMsgTOut"), Child<QLabel>("lblMsgPeriod"),      Child<QLabel>("lblMsgTime"),
        Child<QWidget>("picMsgColor"),
    };
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    EXPECT_FALSE(check->isChecked());
    EXPECT_TRUE(check->isEnabled());
    for (QWidget *w : governed)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    for (QWidget *w : governed)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    PressOk();
    EXPECT_EQ(Stored("SSaver/ViewDiffTime"), "0");
    EXPECT_EQ(Stored("SSaver/IfNotUpd"), "1");
    EXPECT_EQ(Stored("SSaver/TViewPeriod"), "6");
    EXPECT_EQ(Stored("SSaver/TimeColor"), "16711680");
}

TEST_F(OptionsDialog, StoredChoicesOpenAsTheyWereSaved)
{
    Store(mPublic::kSectionSettings, "NumIP", "4");
    Store(mPublic::kSectionSSaver, "TmprFrmt", "7");
    Store(mPublic::kSectionSSaver, "IfNotUpd", "False");
    Store(mPublic::kSectionSSaver, "ViewDiffTime", "0");
    Store(mPublic::kSectionSSaver, "SSTrans", "25");
    Store(mPublic::kSectionSSaver, "SSBCol", "-1");
    Store(mPublic::kSectionSSaver, "TOutTime", "6");
    Open();
    EXPECT_EQ(Child<QComboBox>("cmbProv")->currentIndex(), 4);
    EXPECT_EQ(Child<QComboBox>("cmbFormat")->currentIndex(), 7);
    EXPECT_FALSE(Child<QCheckBox>("chkIfNotUpdate")->isChecked());
    EXPECT_FALSE(Child<QGroupBox>("fram(4)")->isEnabled());
    EXPECT_EQ(Text("lblTrans"), QStringLiteral(" Прозрачность 25% "));
    EXPECT_EQ(Text("lblMsgTime"), "3.0");
    PressOk();
    const std::pair<const char *, const char *> values[] = {
        {"Settings/NumIP", "4"},  {"SSaver/TmprFrmt", "7"}, {"SSaver/IfNotUpd", "0"}, {"SSaver/ViewDiffTime", "0"},
        {"SSaver/SSTrans", "25"}, {"SSaver/SSBCol", "-1"},  {"SSaver/TOutTime", "6"},
    };
    for (const auto &[key, text] : values)
        EXPECT_EQ(Stored(key), text) << key;
    EXPECT_EQ(m_state.ProviderIndex, 4);
}

TEST_F(OptionsDialog, HandEditedValuesAreClampedIntoTheControls)
{
    Store(mPublic::kSectionSSaver, "SSTrans", "90");
    Store(mPublic::kSectionSSaver, "TmprFrmt", "12");
    Store(mPublic::kSectionSettings, "TCorrect", "-1e300");
    Store(mPublic::kSectionSSaver, "TOutTime", "40");
    Open();
    EXPECT_EQ(Child<QSlider>("scrlTrans")->value(), 50);
    EXPECT_EQ(Child<QComboBox>("cmbFormat")->currentIndex(), 9);
    EXPECT_EQ(Text("lblTCor"), "-10");
    EXPECT_EQ(Text("lblMsgTime"), "3.0");
}

TEST_F(OptionsDialog, TransparencyLabelFollowsTheSliderAndKeepsItsLeftEdge)
{
    Open();
    auto *label = Child<QLabel>("lblTrans");
    const int left = label->x();
    const int narrow = label->width();
    Child<QSlider>("scrlTrans")->setValue(45);
    EXPECT_EQ(label->text(), QStringLiteral(" Прозрачность 45% "));
    EXPECT_EQ(label->x(), left);
    EXPECT_GT(label->width(), narrow);
    PressOk();
    EXPECT_EQ(Stored("SSaver/SSTrans"), "45");
}

TEST_F(OptionsDialog, CancelAfterAFontChangeStoresNothing)
{
    frmOptions &dialog = Open();
    WhenModal<QFontDialog>([](QFontDialog *d) {
        d->setCurrentFont(QFont(QStringLiteral("PT Sans"), 30));
        d->accept();
    });
    Child<QPushButton>("cmdFont")->click();
    EXPECT_EQ(m_font.Name, "PT Sans"); // the label's font itself changed
    Child<QPushButton>("cmdOkCancel(0)")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(m_path));
    EXPECT_EQ(m_state.PollTimeout, 90);
}

TEST_F(OptionsDialog, FontChoiceIsStoredAtOk)
{
    Store(mPublic::kSectionSSaver, "SSFSize", "13.5");
    Open(QLocale(QLocale::German, QLocale::Germany));
    WhenModal<QFontDialog>([](QFontDialog *d) {
        QFont choice(QStringLiteral("PT Sans"), 14);
        choice.setWeight(QFont::DemiBold);
        d->setCurrentFont(choice);
        d->accept();
    });
    Child<QPushButton>("cmdFont")->click();
    PressOk();
    EXPECT_EQ(Stored("SSaver/SSFName"), "PT Sans");
    EXPECT_EQ(Stored("SSaver/SSFSize"), "13,5");
    EXPECT_EQ(Stored("SSaver/SSFBold"), "False");
    EXPECT_EQ(Stored("SSaver/SSFItal"), "False");
    EXPECT_EQ(Stored("SSaver/SSFChar"), "204");
}

TEST_F(OptionsDialog, ColourBoxesTakeTheChosenColourAndKeepItOnCancel)
{
    Open();
    auto *back = Child<QWidget>("picBackColor");
    WhenModal<QColorDialog>([](QColorDialog *d) {
        d->setCurrentColor(QColor(0, 0, 255));
        d->accept();
    });
    QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    auto *text = Child<QWidget>("picFontColor");
    WhenModal<QColorDialog>([](QColorDialog *d) {
        d->setCurrentColor(QColor(1, 2, 3));
        d->reject();
    });
    QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
    PressOk();
    EXPECT_EQ(Stored("SSaver/SSBCol"), "16711680");
    EXPECT_EQ(Stored("SSaver/SSTCol"), "65280");
}

TEST_F(OptionsDialog, FailedWriteIsReportedAndKeepsTheDialogOpen)
{
    Open();
    // A store whose folder cannot be created: its parent is a file.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    IniSettingsStore broken(m_dir.filePath(QStringLiteral("blocker/Temper.ini")));
    frmOptions dialog(m_state, m_font, broken, m_directory);
    QString message;
    WhenModal<QMessageBox>([&](QMessageBox *box) {
        message = box->text();
        box->accept();
    });
    dialog.findChild<QPushButton *>(QStringLiteral("cmdOkCancel(1)"))->click();
    EXPECT_TRUE(message.contains(QStringLiteral("NumIP"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromStdString(broken.LastError()))) << message.toStdString();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_state.PollTimeout, 90);
}

TEST_F(OptionsDialog, EnterIsOkAndEscIsCancel)
{
    frmOptions &dialog = Open();
    WhenModal<frmOptions>([](frmOptions *d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(m_path));

    // Enter means OK even while the focus is on the cancel button.
    frmOptions &again = Open();
    WhenModal<frmOptions>([](frmOptions *d) {
        auto *cancel = d->findChild<QPushButton *>(QStringLiteral("cmdOkCancel(0)"));
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Return);
    });
    EXPECT_EQ(again.exec(), QDialog::Accepted);
    EXPECT_EQ(StoredKeys().size(), 17);
}

// Fusion drops its lists down as popups of every entry; styles with a scrolling list
// honour the height, so the list is checked under one of those.
TEST_F(OptionsDialog, FormatListShowsAllTenEntriesWhereTheBoxStands)
{
    frmOptions &dialog = Open();
    auto *format = Child<QComboBox>("cmbFormat");
    const std::unique_ptr<QStyle> listStyle(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(listStyle, nullptr);
    format->setStyle(listStyle.get());
    dialog.show();
    const QRect before = format->geometry();
    const std::pair<int, bool> cases[] = {{200, true}, {80, false}};
    for (const auto &[height, allShown] : cases) {
        frmOptions::SetComboBoxHeight(format, height);
        EXPECT_EQ(format->geometry(), before);
        format->showPopup();
        QListView *list = qobject_cast<QListView *>(format->view());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->verticalScrollBar()->maximum() == 0, allShown) << height;
        format->hidePopup();
    }
    format->setStyle(nullptr);
}

// Background, frames and the transparency label move the window with any button;
// value boxes and unit labels do not. There is no window manager here, so this is the
// manual move.
TEST_F(OptionsDialog, DraggingMovesTheWindowFromBackgroundFramesAndTransparencyLabel)
{
    frmOptions &dialog = Open();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const struct {
        const char *name;
        QPoint at;
        Qt::MouseButton button;
        bool moves;
    } cases[] = {
        {"", QPoint(1, 1), Qt::LeftButton, true},
        {"fram(2)", QPoint(2, 30), Qt::RightButton, true},
        {"fram(6)", QPoint(66, 20), Qt::MiddleButton, true},
        {"lblTrans", QPoint(3, 3), Qt::LeftButton, true},
        {"lblTCor", QPoint(3, 3), Qt::LeftButton, false},
        {"lbl(0)", QPoint(2, 2), Qt::LeftButton, false},
    };
    for (const auto &c : cases) {
        QWidget *target = *c.name ? Child<QWidget>(c.name) : &dialog;
        const QPoint start = dialog.pos();
        QTest::mousePress(target, c.button, {}, c.at);
        QTest::mouseMove(target, c.at + QPoint(15, 10));
        QTest::mouseRelease(target, c.button, {}, c.at + QPoint(15, 10));
        EXPECT_EQ(dialog.pos() - start, c.moves ? QPoint(15, 10) : QPoint(0, 0)) << c.name;
    }
}

TEST_F(OptionsDialog, Screenshot)
{
    Store(mPublic::kSectionSSaver, "SSTrans", "20");
    frmOptions &dialog = Open();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QPixmap shot = dialog.grab();
    EXPECT_EQ(shot.size(), dialog.size());
    // The locale in the name: the same test runs at once in the users' locale.
    EXPECT_TRUE(shot.save(QStringLiteral(SHOT_DIR "/nivalis-options-%1.png").arg(QLocale().name())));
    // A painted dialog, not an empty surface: frames, texts, the colour boxes.
    const QImage image = shot.toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8);
}

} // namespace
