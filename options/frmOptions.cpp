#include "frmOptions.h"

#include "CaptionFrame.h"
#include "ColorBox.h"
#include "CoreQt.h"
#include "OptionsDialogTexts.h"
#include "SpinBar.h"
#include "mColorSelect.h"
#include "mFontSelect.h"
#include "mMoveWin.h"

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
constexpr int kClientWidth = 3945;
constexpr int kClientHeight = 4365;
// The fixed dialog frame drawn around it, in twips (two pixels at 96 dpi).
constexpr int kBorder = 30;
constexpr int kTwipsPerInch = 1440;
constexpr int kSpinWidth = 135;
constexpr int kSpinHeight = 315;

namespace texts = optionsdialogtexts;
using Bar = OptionsDialogModel::Bar;
using Box = OptionsDialogModel::Box;

QString Text(std::string_view text) { return coreqt::ToQt(text); }

int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

SpinBar *MakeSpinBar(Bar bar, QWidget *parent)
{
    const OptionsDialogModel::BarRange range = OptionsDialogModel::Range(bar);
    return new SpinBar(range.top, range.bottom, range.pageStep, parent);
}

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
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_model(state, labelFont, store, directory, coreqt::ToLocaleInfo(locale))
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_dpi = screen->logicalDotsPerInchY();
    setFont(SansFont(8.25, false));
    setFixedSize(Px(kClientWidth + 2 * kBorder), Px(kClientHeight + 2 * kBorder));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    CreateControls();
    Load();
    // The window sees every key before the control that has the focus, and the presses
    // on its frames and transparency label before they do.
    qApp->installEventFilter(this);
}

int frmOptions::Px(int twips) const { return RoundEven(twips * m_dpi / kTwipsPerInch); }

QRect frmOptions::Place(int left, int top, int width, int height) const
{
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

QRect frmOptions::PlaceOnWindow(int left, int top, int width, int height) const
{
    return Place(left + kBorder, top + kBorder, width, height);
}

CaptionFrame *frmOptions::MakeFrame(int index, const QString &title, QRect geometry)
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
void frmOptions::PlaceOverCaption(QCheckBox *box, CaptionFrame *frame)
{
    const QSize size = box->sizeHint().expandedTo(Place(0, 0, 195, 195).size());
    const QRect gap = frame->CaptionGap();
    const QPoint at = frame->pos() + QPoint(gap.left(), std::max(0, frame->BorderTop() - size.height() / 2));
    box->setGeometry(QRect(at, size));
    // A blank's width between the box and the letters, as the design has it.
    frame->SetLettersFrom(gap.left() + size.width() + Px(45));
}

QLabel *frmOptions::MakeValueBox(QWidget *parent, const QString &name, const QString &toolTip)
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

QLabel *frmOptions::MakeUnitLabel(QWidget *parent, const QString &name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(Px(left), Px(top));
    label->adjustSize();
    return label;
}

void frmOptions::MakeEtchedLine(QWidget *parent, QRect geometry, bool light)
{
    auto *line = new QFrame(parent);
    line->setGeometry(geometry);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, light ? QColor(Qt::white) : QColor(Qt::gray));
    line->setPalette(pal);
}

void frmOptions::CreateControls()
{
    // Provider.
    QGroupBox *f0 = MakeFrame(0, Text(texts::kFram0), PlaceOnWindow(0, 0, 1995, 765));
    m_cmbProv = new QComboBox(f0);
    m_cmbProv->setObjectName(QStringLiteral("cmbProv"));
    m_cmbProv->setGeometry(Place(90, 270, 1845, 315));
    m_cmbProv->setFont(SansFont(8.25, true));
    m_cmbProv->setToolTip(Text(texts::kCmbProvTip));

    // Font and its colour.
    QGroupBox *f1 = MakeFrame(1, Text(texts::kFram1), PlaceOnWindow(1980, 0, 1965, 765));
    m_picFontColor = new ColorBox(f1);
    m_picFontColor->setObjectName(QStringLiteral("picFontColor"));
    m_picFontColor->setGeometry(Place(120, 300, 735, 315));
    m_picFontColor->setToolTip(Text(texts::kPicFontColorTip));
    m_cmdFont = new QPushButton(Text(texts::kCmdFont), f1);
    m_cmdFont->setObjectName(QStringLiteral("cmdFont"));
    m_cmdFont->setGeometry(Place(990, 300, 885, 315));
    m_cmdFont->setFont(SansFont(8.25, true));
    m_cmdFont->setAutoDefault(false);
    m_cmdFont->setToolTip(Text(texts::kCmdFontTip));

    // Background colour and transparency.
    QGroupBox *f6 = MakeFrame(6, Text(texts::kFram6), PlaceOnWindow(0, 780, 3945, 645));
    m_picBackColor = new ColorBox(f6);
    m_picBackColor->setObjectName(QStringLiteral("picBackColor"));
    m_picBackColor->setGeometry(Place(180, 240, 735, 315));
    m_picBackColor->setToolTip(Text(texts::kPicBackColorTip));
    m_scrlTrans = new QSlider(Qt::Horizontal, f6);
    m_scrlTrans->setObjectName(QStringLiteral("scrlTrans"));
    m_scrlTrans->setGeometry(Place(1110, 330, 2715, 135));
    const OptionsDialogModel::BarRange trans = OptionsDialogModel::Range(Bar::Trans);
    m_scrlTrans->setRange(trans.top, trans.bottom);
    m_scrlTrans->setSingleStep(1);
    m_scrlTrans->setPageStep(trans.pageStep);
    m_lblTrans = new QLabel(Text(texts::kTransStem), f6);
    m_lblTrans->setObjectName(QStringLiteral("lblTrans"));
    m_lblTrans->move(Px(1860), 0);
    m_lblTrans->setAutoFillBackground(true); // it lies on the frame's top border
    m_lblTrans->adjustSize();

    // Polling period.
    QGroupBox *f2 = MakeFrame(2, Text(texts::kFram2), PlaceOnWindow(0, 1440, 2205, 675));
    MakeUnitLabel(f2, QStringLiteral("lbl(1)"), Text(texts::kLbl1), 120, 300);
    m_lblTimeOpros = MakeValueBox(f2, QStringLiteral("lblTimeOpros"), Text(texts::kLblTimeOprosTip));
    m_lblTimeOpros->setGeometry(Place(720, 270, 735, 255));
    m_lblTimeOpros->setText(QStringLiteral("1.5"));
    m_scrlTimeOpros = MakeSpinBar(Bar::TimeOpros, f2);
    m_scrlTimeOpros->setObjectName(QStringLiteral("scrlTimeOpros"));
    m_scrlTimeOpros->setGeometry(Place(1440, 240, kSpinWidth, kSpinHeight));
    m_scrlTimeOpros->SetPosition(-63);
    MakeUnitLabel(f2, QStringLiteral("lbl(0)"), Text(texts::kLbl0), 1620, 390);

    // Correction.
    QGroupBox *f3 = MakeFrame(3, Text(texts::kFram3), PlaceOnWindow(2190, 1440, 1755, 675));
    m_lblTCor = MakeValueBox(f3, QStringLiteral("lblTCor"), Text(texts::kLblTCorTip));
    m_lblTCor->setGeometry(Place(300, 270, 735, 255));
    m_lblTCor->setText(QStringLiteral("0.0"));
    m_scrlT = MakeSpinBar(Bar::T, f3);
    m_scrlT->setObjectName(QStringLiteral("scrlT"));
    m_scrlT->setGeometry(Place(1020, 240, kSpinWidth, kSpinHeight));
    m_scrlT->SetPosition(-101);
    QLabel *degrees = MakeUnitLabel(f3, QStringLiteral("lbl(2)"), Text(texts::kLbl2), 1260, 210);
    degrees->setFont(SerifFont(12, true));
    degrees->setGeometry(Place(1260, 210, 225, 225));
    GrowToText(degrees);
    degrees->setToolTip(Text(texts::kUnitTip));

    // Display format; the list belongs to the window, laid over its frame.
    MakeFrame(5, Text(texts::kFram5), PlaceOnWindow(0, 2130, 3945, 615));
    m_cmbFormat = new QComboBox(this);
    m_cmbFormat->setObjectName(QStringLiteral("cmbFormat"));
    m_cmbFormat->setGeometry(PlaceOnWindow(90, 2340, 3765, 315));
    m_cmbFormat->setFont(SansFont(8.25, true));
    m_cmbFormat->setToolTip(Text(texts::kCmbFormatTip));

    // Data-age message. Its check box belongs to the window, so that disabling the
    // frame never disables the box that enables it again.
    CaptionFrame *f4 = MakeFrame(4, Text(texts::kFram4), PlaceOnWindow(0, 2760, 3945, 1125));
    m_chkDiffTime = new QCheckBox(this);
    m_chkDiffTime->setObjectName(QStringLiteral("chkDiffTime"));
    m_chkDiffTime->setChecked(true);
    PlaceOverCaption(m_chkDiffTime, f4);
    m_chkIfNotUpdate = new QCheckBox(Text(texts::kChkIfNotUpdate), f4);
    m_chkIfNotUpdate->setObjectName(QStringLiteral("chkIfNotUpdate"));
    m_chkIfNotUpdate->setGeometry(Place(360, 270, 3045, 195));
    GrowToText(m_chkIfNotUpdate);
    m_chkIfNotUpdate->setToolTip(Text(texts::kChkIfNotUpdateTip));
    m_chkIfNotUpdate->setChecked(true);
    MakeEtchedLine(f4, Place(0, 510, 3900, 15), false);
    MakeEtchedLine(f4, Place(30, 525, 3885, 15), true);
    MakeEtchedLine(f4, Place(2610, 540, 15, 570), false);
    MakeEtchedLine(f4, Place(2640, 540, 15, 570), true);
    MakeEtchedLine(f4, Place(840, 540, 15, 570), false);
    MakeEtchedLine(f4, Place(870, 540, 15, 570), true);
    m_picMsgColor = new ColorBox(f4);
    m_picMsgColor->setObjectName(QStringLiteral("picMsgColor"));
    m_picMsgColor->setGeometry(Place(60, 630, 735, 315));
    m_picMsgColor->setToolTip(Text(texts::kPicMsgColorTip));
    m_lblMsgPeriod = MakeValueBox(f4, QStringLiteral("lblMsgPeriod"), Text(texts::kLblMsgPeriodTip));
    m_lblMsgPeriod->setGeometry(Place(990, 660, 645, 255));
    m_lblMsgPeriod->setText(QStringLiteral("0"));
    m_scrlMsgPeriod = MakeSpinBar(Bar::MsgPeriod, f4);
    m_scrlMsgPeriod->setObjectName(QStringLiteral("scrlMsgPeriod"));
    m_scrlMsgPeriod->setGeometry(Place(1620, 630, kSpinWidth, kSpinHeight));
    m_scrlMsgPeriod->SetPosition(1);
    MakeUnitLabel(f4, QStringLiteral("lbl(4)"), Text(texts::kLbl4), 1770, 750);
    m_lblMsgTime = MakeValueBox(f4, QStringLiteral("lblMsgTime"), Text(texts::kLblMsgTimeTip));
    m_lblMsgTime->setGeometry(Place(2730, 660, 645, 255));
    m_lblMsgTime->setText(QStringLiteral("0.0"));
    m_scrlMsgTOut = MakeSpinBar(Bar::MsgTOut, f4);
    m_scrlMsgTOut->setObjectName(QStringLiteral("scrlMsgTOut"));
    m_scrlMsgTOut->setGeometry(Place(3360, 630, kSpinWidth, kSpinHeight));
    m_scrlMsgTOut->SetPosition(-3);
    QLabel *seconds = MakeUnitLabel(f4, QStringLiteral("lbl(3)"), Text(texts::kLbl3), 3540, 660);
    seconds->setFont(SerifFont(12, false));
    seconds->setGeometry(Place(3540, 660, 345, 255));
    GrowToText(seconds);
    seconds->setToolTip(Text(texts::kUnitTip));
    m_chkDiffTime->raise();

    // OK and Cancel.
    m_cmdOk = new QPushButton(Text(texts::kCmdOk), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOkCancel(1)"));
    m_cmdOk->setGeometry(PlaceOnWindow(570, 3960, 1065, 375));
    m_cmdOk->setFont(SerifFont(12, false));
    m_cmdOk->setDefault(true);
    m_cmdCancel = new QPushButton(Text(texts::kCmdCancel), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdOkCancel(0)"));
    m_cmdCancel->setGeometry(PlaceOnWindow(2250, 3960, 1065, 375));
    m_cmdCancel->setFont(SerifFont(12, false));
    // Enter is always "Ввод", wherever the focus is; Space still presses a focused button.
    m_cmdCancel->setAutoDefault(false);

    const std::pair<SpinBar *, Bar> spinBars[] = {
        {m_scrlTimeOpros, Bar::TimeOpros},
        {m_scrlT, Bar::T},
        {m_scrlMsgPeriod, Bar::MsgPeriod},
        {m_scrlMsgTOut, Bar::MsgTOut},
    };
    for (const auto &[spinBar, bar] : spinBars)
        connect(spinBar, &SpinBar::positionChanged, this, [this, bar = bar](int position) { BarMoved(bar, position); });
    connect(m_scrlTrans, &QSlider::valueChanged, this, [this](int position) { BarMoved(Bar::Trans, position); });
    connect(m_chkDiffTime, &QCheckBox::clicked, this, [this](bool checked) {
        m_model.SetShowAge(checked);
        ApplyDiffTimeEnabling();
    });
    connect(m_cmdFont, &QPushButton::clicked, this, [this] { mFontSelect::SelectFont(m_model.Font(), this); });
    const std::pair<ColorBox *, Box> colorBoxes[] = {
        {m_picFontColor, Box::FontColor},
        {m_picBackColor, Box::BackColor},
        {m_picMsgColor, Box::MsgColor},
    };
    for (const auto &[colorBox, which] : colorBoxes)
        connect(colorBox, &ColorBox::clicked, this,
                [this, colorBox = colorBox, which = which] { ChooseColor(colorBox, which); });
    connect(m_cmdOk, &QPushButton::clicked, this, &frmOptions::OnOk);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmOptions::reject);
}

void frmOptions::Load()
{
    for (const std::string &name : m_model.ProviderNames())
        m_cmbProv->addItem(coreqt::ToQt(name));
    m_cmbProv->setCurrentIndex(m_model.ProviderIndex());

    for (const std::string &sample : m_model.FormatSamples())
        m_cmbFormat->addItem(coreqt::ToQt(sample));
    m_cmbFormat->setCurrentIndex(m_model.FormatIndex());
    // The list height was laid out in pixels at 96 dpi, as were the box and its rows, which
    // all grow with the dpi here; scaling it too keeps all ten entries in view.
    SetComboBoxHeight(m_cmbFormat, Px(OptionsDialogModel::kFormatListHeight * 15));

    // The bars take the model's positions as loaded: a stored short period is shown as it
    // is, not put through the rule that needs a modifier key for it.
    const std::pair<SpinBar *, Bar> spinBars[] = {
        {m_scrlTimeOpros, Bar::TimeOpros},
        {m_scrlT, Bar::T},
        {m_scrlMsgPeriod, Bar::MsgPeriod},
        {m_scrlMsgTOut, Bar::MsgTOut},
    };
    for (const auto &[spinBar, bar] : spinBars) {
        const QSignalBlocker quiet(spinBar);
        spinBar->SetPosition(m_model.Position(bar));
        ShowBarText(bar);
    }
    {
        const QSignalBlocker quiet(m_scrlTrans);
        m_scrlTrans->setValue(m_model.Position(Bar::Trans));
        ShowBarText(Bar::Trans);
    }

    m_picFontColor->SetColor(m_model.Color(Box::FontColor));
    m_picMsgColor->SetColor(m_model.Color(Box::MsgColor));
    m_picBackColor->SetColor(m_model.Color(Box::BackColor));
    m_chkDiffTime->setChecked(m_model.ShowAge());
    ApplyDiffTimeEnabling();
    m_chkIfNotUpdate->setChecked(m_model.AgeOnlyWhenStale());
}

void frmOptions::BarMoved(Bar bar, int position)
{
    const int taken = m_model.Move(bar, position);
    if (taken != position) {
        // The short polling periods need a modifier key; this moves the bar to where the
        // model put it and comes back here.
        m_scrlTimeOpros->SetPosition(taken);
        return;
    }
    ShowBarText(bar);
}

void frmOptions::ShowBarText(Bar bar)
{
    const QString text = coreqt::ToQt(m_model.Text(bar));
    switch (bar) {
    case Bar::TimeOpros: m_lblTimeOpros->setText(text); break;
    case Bar::T: m_lblTCor->setText(text); break;
    case Bar::MsgPeriod: m_lblMsgPeriod->setText(text); break;
    case Bar::MsgTOut: m_lblMsgTime->setText(text); break;
    case Bar::Trans:
        m_lblTrans->setText(text);
        m_lblTrans->adjustSize(); // keeps its left edge
        break;
    }
}

void frmOptions::ApplyDiffTimeEnabling()
{
    const bool enabled = m_model.MessageControlsEnabled();
    m_fram[4]->setEnabled(enabled);
    m_lblMsgPeriod->setEnabled(enabled);
    m_lblMsgTime->setEnabled(enabled);
    m_picMsgColor->setEnabled(enabled);
}

void frmOptions::ChooseColor(ColorBox *box, Box which)
{
    m_model.SetColor(which, mColorSelect::SelectColor(m_model.Color(which), this));
    box->SetColor(m_model.Color(which));
}

void frmOptions::OnOk()
{
    // These three are read only here.
    m_model.SetProviderIndex(m_cmbProv->currentIndex());
    m_model.SetFormatIndex(m_cmbFormat->currentIndex());
    m_model.SetAgeOnlyWhenStale(m_chkIfNotUpdate->isChecked());
    if (const auto failure = m_model.Save()) {
        // The dialog stays open: the user's choices are not lost and OK can be tried again
        // once the cause is removed.
        QMessageBox::critical(this, Text(texts::kSaveFailedTitle), coreqt::ToQt(failure->Message()));
        return;
    }
    accept();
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
            m_model.SetModifierHeld((mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0);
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
