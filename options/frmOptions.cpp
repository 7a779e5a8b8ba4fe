#include "frmOptions.h"

#include "CaptionFrame.h"
#include "ColorBox.h"
#include "FontObject.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "CoreQt.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "SpinBar.h"
#include "mColorSelect.h"
#include "mFontSelect.h"
#include "mMoveWin.h"
#include "mPublic.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <qdrawutil.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// Client area of the window, in twips.
constexpr int ClientWidth = 3945;
constexpr int ClientHeight = 4365;
// The fixed dialog frame drawn around it, in twips (two pixels at 96 dpi).
constexpr int Border = 30;
constexpr int TwipsPerInch = 1440;
constexpr int SpinWidth = 135;
constexpr int SpinHeight = 315;
constexpr int FormatListHeight = 200; // pixels at 96 dpi

// Seconds between data-age checks for the positions 1..6 of the frequency bar.
constexpr std::array<int, 6> AgeIntervals = {3, 5, 10, 15, 30, 60};
// How often a minute that gives the message, for the same positions.
constexpr std::array<int, 6> TimesAMinute = {20, 12, 6, 4, 2, 1};

int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// The dialog was laid out for MS Sans Serif; where it is missing, Arial's metric twin
// fits the places best. Fontconfig's own fallback, DejaVu Sans, is too wide for them.
QFont SansFont(double points, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont SerifFont(double points, bool bold)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The positions of the polling bar are step - 64; steps 1..3 are 5, 10, 15 seconds,
// steps 4..63 half-minutes from 0.5 to 30 minutes.
int PollStepFromSeconds(int seconds)
{
    const int clamped = std::clamp(seconds, 5, 1800);
    const int step = clamped < 30 ? RoundEven(clamped / 5.0) : RoundEven(clamped / 30.0 + 3.0);
    return std::clamp(step, 1, 63);
}

int SecondsFromPollStep(int step) { return step < 4 ? 5 * step : 30 * step - 90; }

// The frequency position whose interval is nearest to the stored one; the stored
// interval is always one of the six unless the store was edited by hand.
int AgePositionFromMs(int ms)
{
    const int seconds = RoundEven(ms / 1000.0);
    int best = 0;
    for (int i = 1; i < static_cast<int>(AgeIntervals.size()); ++i) {
        if (std::abs(AgeIntervals[i] - seconds) < std::abs(AgeIntervals[best] - seconds))
            best = i;
    }
    return best + 1;
}

// The places were measured for MS Sans Serif and Times New Roman at 96 dpi; where the
// fonts at hand need more room for a control's text, the control grows to its size
// hint, keeping its left edge and its middle.
void GrowToText(QWidget *control)
{
    QRect place = control->geometry();
    const QSize need = control->sizeHint();
    if (need.width() > place.width())
        place.setWidth(need.width());
    if (need.height() > place.height()) {
        const int middle = place.top() + place.height() / 2;
        place.setHeight(need.height());
        place.moveTop(std::max(0, middle - need.height() / 2));
    }
    control->setGeometry(place);
}

} // namespace

frmOptions::frmOptions(SaverState &state, FontObject &labelFont, SettingsStore &store, const ServerDirectory &directory,
                       QLocale locale, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_state(state), m_store(store),
      m_directory(directory), m_locale(std::move(locale)), m_localeInfo(CoreQt::ToLocaleInfo(m_locale))
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_dpi = screen->logicalDotsPerInchY();
    setFont(SansFont(8.25, false));
    setFixedSize(px(ClientWidth + 2 * Border), px(ClientHeight + 2 * Border));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    createControls();
    m_workFont = &labelFont;
    load();
    // The window sees every key before the control that has the focus, and the presses
    // on its frames and transparency label before they do.
    qApp->installEventFilter(this);
}

int frmOptions::px(int twips) const { return RoundEven(twips * m_dpi / TwipsPerInch); }

QRect frmOptions::place(int left, int top, int width, int height) const
{
    return QRect(px(left), px(top), px(width), px(height));
}

QRect frmOptions::placeOnWindow(int left, int top, int width, int height) const
{
    return place(left + Border, top + Border, width, height);
}

CaptionFrame *frmOptions::makeFrame(int index, const QString &title, QRect geometry)
{
    auto *frame = new CaptionFrame(title, this);
    frame->setObjectName(QStringLiteral("fram(%1)").arg(index));
    frame->setGeometry(geometry);
    m_fram[index] = frame;
    return frame;
}

// The check box lies in the break of the frame's top border, over the caption's start,
// and the caption's letters begin after it, whatever the width of the blanks before
// them in the font at hand.
void frmOptions::placeOverCaption(QCheckBox *box, CaptionFrame *frame)
{
    const QSize size = box->sizeHint().expandedTo(place(0, 0, 195, 195).size());
    const QRect gap = frame->CaptionGap();
    const QPoint at = frame->pos() + QPoint(gap.left(), std::max(0, frame->BorderTop() - size.height() / 2));
    box->setGeometry(QRect(at, size));
    // A blank's width between the box and the letters, as the design has it.
    frame->SetLettersFrom(gap.left() + size.width() + px(45));
}

QLabel *frmOptions::makeValueBox(QWidget *parent, const QString &name, const QString &toolTip)
{
    auto *box = new QLabel(parent);
    box->setObjectName(name);
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    box->setLineWidth(1);
    box->setAlignment(Qt::AlignCenter);
    box->setFont(SansFont(8.25, true));
    box->setAutoFillBackground(true);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::HighlightedText));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Text));
    box->setPalette(pal);
    box->setToolTip(toolTip);
    return box;
}

QLabel *frmOptions::makeUnitLabel(QWidget *parent, const QString &name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(px(left), px(top));
    label->adjustSize();
    return label;
}

void frmOptions::makeEtchedLine(QWidget *parent, QRect geometry, bool light)
{
    auto *line = new QFrame(parent);
    line->setGeometry(geometry);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, light ? QColor(Qt::white) : QColor(Qt::gray));
    line->setPalette(pal);
}

void frmOptions::createControls()
{
    // Provider.
    QGroupBox *f0 = makeFrame(0, QStringLiteral("Выбор провайдера"), placeOnWindow(0, 0, 1995, 765));
    m_cmbProv = new QComboBox(f0);
    m_cmbProv->setObjectName(QStringLiteral("cmbProv"));
    m_cmbProv->setGeometry(place(90, 270, 1845, 315));
    m_cmbProv->setFont(SansFont(8.25, true));
    m_cmbProv->setToolTip(QStringLiteral("Выбор провайдера сети"));

    // Font and its colour.
    QGroupBox *f1 = makeFrame(1, QStringLiteral("Отображаемый шрифт"), placeOnWindow(1980, 0, 1965, 765));
    m_picFontColor = new ColorBox(f1);
    m_picFontColor->setObjectName(QStringLiteral("picFontColor"));
    m_picFontColor->setGeometry(place(120, 300, 735, 315));
    m_picFontColor->setToolTip(QStringLiteral("Кликните мышью, чтобы выбрать цвет шрифта"));
    m_cmdFont = new QPushButton(QStringLiteral("Шрифт"), f1);
    m_cmdFont->setObjectName(QStringLiteral("cmdFont"));
    m_cmdFont->setGeometry(place(990, 300, 885, 315));
    m_cmdFont->setFont(SansFont(8.25, true));
    m_cmdFont->setAutoDefault(false);
    m_cmdFont->setToolTip(QStringLiteral("Кликните мышью, чтобы выбрать шрифт"));

    // Background colour and transparency.
    QGroupBox *f6 = makeFrame(6, QStringLiteral("Цвет фона"), placeOnWindow(0, 780, 3945, 645));
    m_picBackColor = new ColorBox(f6);
    m_picBackColor->setObjectName(QStringLiteral("picBackColor"));
    m_picBackColor->setGeometry(place(180, 240, 735, 315));
    m_picBackColor->setToolTip(QStringLiteral("Кликните мышью, чтобы выбрать цвет фона"));
    m_scrlTrans = new QSlider(Qt::Horizontal, f6);
    m_scrlTrans->setObjectName(QStringLiteral("scrlTrans"));
    m_scrlTrans->setGeometry(place(1110, 330, 2715, 135));
    m_scrlTrans->setRange(0, 50);
    m_scrlTrans->setSingleStep(1);
    m_scrlTrans->setPageStep(10);
    m_lblTrans = new QLabel(QStringLiteral("Прозрачность"), f6);
    m_lblTrans->setObjectName(QStringLiteral("lblTrans"));
    m_lblTrans->move(px(1860), 0);
    m_lblTrans->setAutoFillBackground(true); // it lies on the frame's top border
    m_lblTrans->adjustSize();

    // Polling period.
    QGroupBox *f2 = makeFrame(2, QStringLiteral("Периодичность опроса"), placeOnWindow(0, 1440, 2205, 675));
    makeUnitLabel(f2, QStringLiteral("lbl(1)"), QStringLiteral("1 раз в"), 120, 300);
    m_lblTimeOpros =
        makeValueBox(f2, QStringLiteral("lblTimeOpros"),
                     QStringLiteral("Через какое время будут посылаться запросы на получение данных с сервера"));
    m_lblTimeOpros->setGeometry(place(720, 270, 735, 255));
    m_lblTimeOpros->setText(QStringLiteral("1.5"));
    m_scrlTimeOpros = new SpinBar(-1, -63, 5, f2);
    m_scrlTimeOpros->setObjectName(QStringLiteral("scrlTimeOpros"));
    m_scrlTimeOpros->setGeometry(place(1440, 240, SpinWidth, SpinHeight));
    m_scrlTimeOpros->setPosition(-63);
    makeUnitLabel(f2, QStringLiteral("lbl(0)"), QStringLiteral("мин."), 1620, 390);

    // Correction.
    QGroupBox *f3 = makeFrame(3, QStringLiteral("Коррекция т-ры"), placeOnWindow(2190, 1440, 1755, 675));
    m_lblTCor = makeValueBox(f3, QStringLiteral("lblTCor"), QStringLiteral("Коррекция температуры от -10 до +10 °C"));
    m_lblTCor->setGeometry(place(300, 270, 735, 255));
    m_lblTCor->setText(QStringLiteral("0.0"));
    m_scrlT = new SpinBar(-201, -1, 5, f3);
    m_scrlT->setObjectName(QStringLiteral("scrlT"));
    m_scrlT->setGeometry(place(1020, 240, SpinWidth, SpinHeight));
    m_scrlT->setPosition(-101);
    QLabel *degrees = makeUnitLabel(f3, QStringLiteral("lbl(2)"), QStringLiteral("°C"), 1260, 210);
    degrees->setFont(SerifFont(12, true));
    degrees->setGeometry(place(1260, 210, 225, 225));
    GrowToText(degrees);
    degrees->setToolTip(QStringLiteral("Это температура"));

    // Display format; the list belongs to the window, laid over its frame.
    makeFrame(5, QStringLiteral("Формат отображения температуры"), placeOnWindow(0, 2130, 3945, 615));
    m_cmbFormat = new QComboBox(this);
    m_cmbFormat->setObjectName(QStringLiteral("cmbFormat"));
    m_cmbFormat->setGeometry(placeOnWindow(90, 2340, 3765, 315));
    m_cmbFormat->setFont(SansFont(8.25, true));
    m_cmbFormat->setToolTip(QStringLiteral("Формат отображения температуры"));

    // Data-age message. Its check box belongs to the window, so that disabling the
    // frame never disables the box that enables it again.
    CaptionFrame *f4 =
        makeFrame(4, QStringLiteral("    Отображение разницы времени измерения"), placeOnWindow(0, 2760, 3945, 1125));
    m_chkDiffTime = new QCheckBox(this);
    m_chkDiffTime->setObjectName(QStringLiteral("chkDiffTime"));
    m_chkDiffTime->setChecked(true);
    placeOverCaption(m_chkDiffTime, f4);
    m_chkIfNotUpdate = new QCheckBox(QStringLiteral("Только если нет данных >17 минут"), f4);
    m_chkIfNotUpdate->setObjectName(QStringLiteral("chkIfNotUpdate"));
    m_chkIfNotUpdate->setGeometry(place(360, 270, 3045, 195));
    GrowToText(m_chkIfNotUpdate);
    m_chkIfNotUpdate->setToolTip(QStringLiteral(
        "При включении опции, отображение разницы будет только в случае отсутствия данных более 12 минут"));
    m_chkIfNotUpdate->setChecked(true);
    makeEtchedLine(f4, place(0, 510, 3900, 15), false);
    makeEtchedLine(f4, place(30, 525, 3885, 15), true);
    makeEtchedLine(f4, place(2610, 540, 15, 570), false);
    makeEtchedLine(f4, place(2640, 540, 15, 570), true);
    makeEtchedLine(f4, place(840, 540, 15, 570), false);
    makeEtchedLine(f4, place(870, 540, 15, 570), true);
    m_picMsgColor = new ColorBox(f4);
    m_picMsgColor->setObjectName(QStringLiteral("picMsgColor"));
    m_picMsgColor->setGeometry(place(60, 630, 735, 315));
    m_picMsgColor->setToolTip(QStringLiteral("Кликните мышью, чтобы выбрать цвета отображения разницы"));
    m_lblMsgPeriod = makeValueBox(f4, QStringLiteral("lblMsgPeriod"),
                                  QStringLiteral("Частота отображения разницы (1 раз в 3,5,10,15,30 или 60 секунд)"));
    m_lblMsgPeriod->setGeometry(place(990, 660, 645, 255));
    m_lblMsgPeriod->setText(QStringLiteral("0"));
    m_scrlMsgPeriod = new SpinBar(1, 6, 2, f4);
    m_scrlMsgPeriod->setObjectName(QStringLiteral("scrlMsgPeriod"));
    m_scrlMsgPeriod->setGeometry(place(1620, 630, SpinWidth, SpinHeight));
    m_scrlMsgPeriod->setPosition(1);
    makeUnitLabel(f4, QStringLiteral("lbl(4)"), QStringLiteral("раз в мин."), 1770, 750);
    m_lblMsgTime = makeValueBox(f4, QStringLiteral("lblMsgTime"),
                                QStringLiteral("Длительность задержки сообшения о разнице на экране "
                                               "(от 0.5 сек до 3 сек с шагом в 0.5 сек)"));
    m_lblMsgTime->setGeometry(place(2730, 660, 645, 255));
    m_lblMsgTime->setText(QStringLiteral("0.0"));
    m_scrlMsgTOut = new SpinBar(-6, -1, 2, f4);
    m_scrlMsgTOut->setObjectName(QStringLiteral("scrlMsgTOut"));
    m_scrlMsgTOut->setGeometry(place(3360, 630, SpinWidth, SpinHeight));
    m_scrlMsgTOut->setPosition(-3);
    QLabel *seconds = makeUnitLabel(f4, QStringLiteral("lbl(3)"), QStringLiteral("сек"), 3540, 660);
    seconds->setFont(SerifFont(12, false));
    seconds->setGeometry(place(3540, 660, 345, 255));
    GrowToText(seconds);
    seconds->setToolTip(QStringLiteral("Это температура"));
    m_chkDiffTime->raise();

    // OK and Cancel.
    m_cmdOk = new QPushButton(QStringLiteral("Ввод"), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOkCancel(1)"));
    m_cmdOk->setGeometry(placeOnWindow(570, 3960, 1065, 375));
    m_cmdOk->setFont(SerifFont(12, false));
    m_cmdOk->setDefault(true);
    m_cmdCancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdOkCancel(0)"));
    m_cmdCancel->setGeometry(placeOnWindow(2250, 3960, 1065, 375));
    m_cmdCancel->setFont(SerifFont(12, false));
    // Enter is always "Ввод", wherever the focus is; Space still presses a focused button.
    m_cmdCancel->setAutoDefault(false);

    connect(m_scrlTimeOpros, &SpinBar::positionChanged, this, &frmOptions::timeOprosChanged);
    connect(m_scrlT, &SpinBar::positionChanged, this, &frmOptions::tCorChanged);
    connect(m_scrlMsgPeriod, &SpinBar::positionChanged, this, &frmOptions::msgPeriodChanged);
    connect(m_scrlMsgTOut, &SpinBar::positionChanged, this, &frmOptions::msgTOutChanged);
    connect(m_scrlTrans, &QSlider::valueChanged, this, &frmOptions::transChanged);
    connect(m_chkDiffTime, &QCheckBox::clicked, this, &frmOptions::applyDiffTimeEnabling);
    connect(m_cmdFont, &QPushButton::clicked, this, [this] { mFontSelect::SelectFont(*m_workFont, this); });
    for (ColorBox *box : {m_picFontColor, m_picBackColor, m_picMsgColor})
        connect(box, &ColorBox::clicked, this, [this, box] { chooseColor(box); });
    connect(m_cmdOk, &QPushButton::clicked, this, &frmOptions::onOk);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmOptions::reject);
}

// Values outside the controls' ranges come only from a hand-edited store; they are
// brought to the nearest value the control can show.
void frmOptions::load()
{
    for (const std::string &name : m_directory.DisplayNames())
        m_cmbProv->addItem(QString::fromStdString(name));
    m_cmbProv->setCurrentIndex(std::clamp<int>(m_state.ProviderIndex, 0, m_cmbProv->count() - 1));

    // The samples use the correction loaded at start, not the one being edited.
    const double sample = m_state.ReadingTemperature + m_state.TempCorrection;
    for (std::int16_t code = 0; code <= 9; ++code)
        m_cmbFormat->addItem(QString::fromStdString(mPublic::FormatTemperature(sample, code)));
    m_cmbFormat->setCurrentIndex(std::clamp<int>(m_state.DisplayFormat, 0, 9));
    // The list height was laid out in pixels at 96 dpi, as were the box and its rows, which
    // all grow with the dpi here; scaling it too keeps all ten entries in view.
    SetComboBoxHeight(m_cmbFormat, px(FormatListHeight * 15));

    // The modifier flag is raised while the stored period is set, so that 5, 10 or 15 s
    // open as they are instead of being lifted to half a minute.
    m_modifierHeld = true;
    m_scrlTimeOpros->setPosition(PollStepFromSeconds(m_state.PollTimeout) - 64);
    timeOprosChanged(m_scrlTimeOpros->position());
    m_modifierHeld = false;

    // Clamped before the conversion: a huge hand-edited number has no integer position.
    const double correction = std::clamp(m_state.TempCorrection, -10.0, 10.0);
    m_scrlT->setPosition(RoundEven(correction * -10.0 - 101.0));
    tCorChanged(m_scrlT->position());

    m_picFontColor->setColor(m_state.TemperatureColor);
    m_picMsgColor->setColor(m_state.AgeColor);

    m_scrlMsgPeriod->setPosition(AgePositionFromMs(m_state.AgeCheckMs));
    msgPeriodChanged(m_scrlMsgPeriod->position());
    m_scrlMsgTOut->setPosition(RoundEven(m_state.AgeMessageMs / -500.0));
    msgTOutChanged(m_scrlMsgTOut->position());

    // The saver runs the age check only for 1, so only 1 shows as checked.
    m_chkDiffTime->setChecked(m_state.ShowAge == 1);
    applyDiffTimeEnabling();
    m_chkIfNotUpdate->setChecked(m_state.AgeOnlyWhenStale);

    m_transStem = m_lblTrans->text();
    // The two keys the saver's state does not carry, read as the saver reads them.
    const SettingsSnapshot stored = m_store.ReadAll();
    m_scrlTrans->setValue(std::clamp<int>(mPublic::Keys::SSTrans.Read(stored, m_localeInfo, 0), 0, 50));
    transChanged(m_scrlTrans->value());

    m_picBackColor->setColor(mPublic::Keys::SSBCol.Read(stored, m_localeInfo, 0));
}

QString frmOptions::generalNumber(double value) const
{
    return QString::fromStdString(mPublic::LocRealText(value, m_localeInfo));
}

void frmOptions::timeOprosChanged(int position)
{
    const int step = position + 64;
    if (!m_modifierHeld && step <= 3) {
        // The short periods need a modifier key; this runs the rule again at 0.5 min.
        m_scrlTimeOpros->setPosition(-60);
        return;
    }
    m_lblTimeOpros->setText(step <= 3 ? QStringLiteral("%1s").arg(5 * step) : generalNumber(step / 2.0 - 1.5));
}

void frmOptions::tCorChanged(int position) { m_lblTCor->setText(generalNumber(-0.1 * (position + 101))); }

void frmOptions::msgPeriodChanged(int position)
{
    m_lblMsgPeriod->setText(QString::number(TimesAMinute[static_cast<std::size_t>(position - 1)]));
}

void frmOptions::msgTOutChanged(int position)
{
    // Digits as everywhere in the dialog, only the separator is the locale's.
    QString text = QString::number(-0.5 * position, 'f', 1);
    m_lblMsgTime->setText(text.replace(QLatin1Char('.'), m_locale.decimalPoint()));
}

void frmOptions::transChanged(int position)
{
    m_lblTrans->setText(QStringLiteral(" %1 %2% ").arg(m_transStem).arg(position));
    m_lblTrans->adjustSize(); // keeps its left edge
}

void frmOptions::applyDiffTimeEnabling()
{
    const bool enabled = m_chkDiffTime->isChecked();
    m_fram[4]->setEnabled(enabled);
    m_lblMsgPeriod->setEnabled(enabled);
    m_lblMsgTime->setEnabled(enabled);
    m_picMsgColor->setEnabled(enabled);
}

void frmOptions::chooseColor(ColorBox *box) { box->setColor(mColorSelect::SelectColor(box->color(), this)); }

void frmOptions::onOk()
{
    const int period = SecondsFromPollStep(m_scrlTimeOpros->position() + 64);
    // The correction is taken from the text shown, so the store holds what the user saw.
    const double correction = mPublic::LocReal(m_lblTCor->text().toStdString(), m_localeInfo).value_or(0.0);
    const FontObject &font = *m_workFont;
    namespace Keys = mPublic::Keys;
    struct Write {
        std::string_view section;
        std::string_view key;
        std::string text;
    };
    const auto text = [this](const auto &key, const auto &value) {
        return Write{key.Section, key.Key, key.Text(value, m_localeInfo)};
    };
    const auto index = [](const QComboBox *box) { return static_cast<std::int16_t>(box->currentIndex()); };

    // In the order the original dialog wrote them.
    const std::array<Write, 17> writes = {{
        text(Keys::NumIP, index(m_cmbProv)),
        text(Keys::TimeOut, period),
        text(Keys::TCorrect, correction),
        text(Keys::SSTCol, m_picFontColor->color()),
        text(Keys::SSFBold, font.Bold),
        text(Keys::SSFName, font.Name),
        text(Keys::SSFItal, font.Italic),
        text(Keys::SSFSize, font.Size),
        text(Keys::SSFChar, font.Charset),
        text(Keys::TimeColor, m_picMsgColor->color()),
        text(Keys::TViewPeriod, m_scrlMsgPeriod->position()),
        text(Keys::TOutTime, -m_scrlMsgTOut->position()),
        text(Keys::ViewDiffTime, std::int16_t{m_chkDiffTime->isChecked()}),
        text(Keys::IfNotUpd, m_chkIfNotUpdate->isChecked()),
        text(Keys::TmprFrmt, index(m_cmbFormat)),
        text(Keys::SSTrans, static_cast<std::int16_t>(m_scrlTrans->value())),
        text(Keys::SSBCol, m_picBackColor->color()),
    }};
    for (const Write &write : writes) {
        if (!m_store.Write(write.section, write.key, write.text)) {
            // Keep the dialog open: the user's choices are not lost and OK can be tried
            // again once the cause is removed.
            QMessageBox::critical(this, QStringLiteral("Настройки не сохранены"),
                                  QStringLiteral("Не удалось записать настройки (%1).\n%2")
                                      .arg(CoreQt::ToQt(write.key), CoreQt::ToQt(m_store.LastError())));
            return;
        }
    }

    m_state.ProviderIndex = static_cast<std::int16_t>(m_cmbProv->currentIndex());
    m_state.PollTimeout = period;
    m_state.TempCorrection = correction;
    accept();
}

void frmOptions::done(int result)
{
    m_workFont = nullptr;
    QDialog::done(result);
}

void frmOptions::SetComboBoxHeight(QComboBox *combo, int newHeight)
{
    const QRect before = combo->geometry();
    // The height is counted in rows of the box's text, as the drop-down list was
    // designed; Qt's own rows may be taller, and the popup grows to fit them.
    const int row = std::max(1, combo->fontMetrics().height());
    combo->setMaxVisibleItems(std::max(1, (newHeight - before.height()) / row));
    combo->setGeometry(before);
}

bool frmOptions::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        raise(); // topmost again at every activation, neither moved nor resized
    return QDialog::event(event);
}

bool frmOptions::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == this || isAncestorOf(widget))) {
            const auto mods = static_cast<QKeyEvent *>(event)->modifiers();
            m_modifierHeld = (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *widget = qobject_cast<QWidget *>(watched);
        const bool frame = widget && widget->parentWidget() == this && qobject_cast<QGroupBox *>(widget);
        if (!frame && (!widget || widget != m_lblTrans))
            break;
        // A press that came up from a control inside a frame (a value box, a unit
        // label) does nothing; one on the frame itself moves the window.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!frame || !widget->childAt(mouse->position().toPoint()))
            mMoveWin::DragWindow(this, mouse->globalPosition().toPoint());
        return true;
    }
    default: break;
    }
    return QDialog::eventFilter(watched, event);
}

void frmOptions::mousePressEvent(QMouseEvent *event)
{
    if (!childAt(event->position().toPoint()))
        mMoveWin::DragWindow(this, event->globalPosition().toPoint());
    event->accept();
}

void frmOptions::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    qDrawWinPanel(&painter, rect(), palette(), false);
}
