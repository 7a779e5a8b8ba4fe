#include "frmOptions.h"

#include "CaptionFrame.h"
#include "ColorBox.h"
#include "CoreQt.h"
#include "OptionsDialogLayout.h"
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

// The fixed dialog frame drawn around the client area, in twips (two pixels at 96 dpi).
constexpr int kBorder = 30;

namespace layout = optionsdialoglayout;
namespace texts = optionsdialogtexts;
using Control = layout::Control;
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
    setFixedSize(Px(layout::kClientWidth + 2 * kBorder), Px(layout::kClientHeight + 2 * kBorder));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    CreateControls();
    Load();
    // The window sees every key before the control that has the focus, and the presses
    // on its frames and transparency label before they do.
    qApp->installEventFilter(this);
}

int frmOptions::Px(int twips) const { return RoundEven(twips * m_dpi / layout::kTwipsPerInch); }

// The control's place in its parent: its frame, or the window, whose client area starts
// inside the window's own border.
QRect frmOptions::Place(Control control) const
{
    const layout::Row &row = layout::RowOf(control);
    const int border = row.container == Control::Window ? kBorder : 0;
    return QRect(Px(row.place.left + border), Px(row.place.top + border), Px(row.place.width), Px(row.place.height));
}

// The widget takes the control's place by the row's sizing rule.
void frmOptions::Lay(QWidget *widget, Control control)
{
    const QRect place = Place(control);
    switch (layout::RowOf(control).sizing) {
    case layout::Sizing::Fixed: widget->setGeometry(place); break;
    case layout::Sizing::Text:
        widget->move(place.topLeft());
        widget->adjustSize();
        break;
    case layout::Sizing::Grow:
        widget->setGeometry(place);
        // Qt's slider draws its groove and handle in any height: only texts need room.
        if (qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget))
            GrowToText(widget);
        break;
    case layout::Sizing::OverBorder:
    case layout::Sizing::Rule: widget->setGeometry(place); break;
    }
}

CaptionFrame *frmOptions::MakeFrame(int index, const QString &title, Control control)
{
    auto *frame = new CaptionFrame(title, this);
    frame->setObjectName(QStringLiteral("fram(%1)").arg(index));
    Lay(frame, control);
    m_fram[index] = frame;
    return frame;
}

// The check box lies in the break of the frame's top border, over the caption's start,
// centred on the border line, and the caption's letters begin after it, whatever the
// width of the blanks before them in the font at hand.
void frmOptions::PlaceOverCaption(QCheckBox *box, CaptionFrame *frame)
{
    const QRect place = Place(Control::ChkDiffTime);
    const QSize size = box->sizeHint().expandedTo(place.size());
    const QPoint at(place.left(), frame->y() + std::max(0, frame->BorderTop() - size.height() / 2));
    box->setGeometry(QRect(at, size));
    // A blank's width between the box and the letters, as the design has it.
    frame->SetLettersFrom(box->geometry().right() + 1 - frame->x() + Px(45));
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

QLabel *frmOptions::MakeUnitLabel(QWidget *parent, const QString &name, const QString &text, Control control)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    Lay(label, control);
    return label;
}

// An etched rule as two one-pixel lines: the grey one at the place's start, the white one
// two pixels further on; across, the white one also a pixel lower, as the design drew them.
void frmOptions::MakeEtchedRule(QWidget *parent, Control control)
{
    const layout::Place p = layout::RowOf(control).place;
    const bool across = p.width > p.height;
    const int line = 15; // a pixel at 96 dpi
    const QRect grey = across ? Place(p.left, p.top, p.width - line, line) : Place(p.left, p.top, line, p.height);
    const QRect white = across ? Place(p.left + 2 * line, p.top + line, p.width - 2 * line, line)
                               : Place(p.left + 2 * line, p.top, line, p.height);
    for (const auto &[rect, colour] : {std::pair{grey, QColor(Qt::gray)}, std::pair{white, QColor(Qt::white)}}) {
        auto *stroke = new QFrame(parent);
        stroke->setGeometry(rect);
        stroke->setAutoFillBackground(true);
        QPalette pal = stroke->palette();
        pal.setColor(QPalette::Window, colour);
        stroke->setPalette(pal);
    }
}

QRect frmOptions::Place(int left, int top, int width, int height) const
{
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

void frmOptions::CreateControls()
{
    // Provider.
    QGroupBox *f0 = MakeFrame(0, Text(texts::kFram0), Control::Fram0);
    m_cmbProv = new QComboBox(f0);
    m_cmbProv->setObjectName(QStringLiteral("cmbProv"));
    Lay(m_cmbProv, Control::CmbProv);
    m_cmbProv->setFont(SansFont(8.25, true));
    m_cmbProv->setToolTip(Text(texts::kCmbProvTip));

    // Font and its colour.
    QGroupBox *f1 = MakeFrame(1, Text(texts::kFram1), Control::Fram1);
    m_picFontColor = new ColorBox(f1);
    m_picFontColor->setObjectName(QStringLiteral("picFontColor"));
    Lay(m_picFontColor, Control::PicFontColor);
    m_picFontColor->setToolTip(Text(texts::kPicFontColorTip));
    m_cmdFont = new QPushButton(Text(texts::kCmdFont), f1);
    m_cmdFont->setObjectName(QStringLiteral("cmdFont"));
    Lay(m_cmdFont, Control::CmdFont);
    m_cmdFont->setFont(SansFont(8.25, true));
    m_cmdFont->setAutoDefault(false);
    m_cmdFont->setToolTip(Text(texts::kCmdFontTip));

    // Background colour and transparency.
    QGroupBox *f6 = MakeFrame(6, Text(texts::kFram6), Control::Fram6);
    m_picBackColor = new ColorBox(f6);
    m_picBackColor->setObjectName(QStringLiteral("picBackColor"));
    Lay(m_picBackColor, Control::PicBackColor);
    m_picBackColor->setToolTip(Text(texts::kPicBackColorTip));
    m_scrlTrans = new QSlider(Qt::Horizontal, f6);
    m_scrlTrans->setObjectName(QStringLiteral("scrlTrans"));
    Lay(m_scrlTrans, Control::ScrlTrans);
    const OptionsDialogModel::BarRange trans = OptionsDialogModel::Range(Bar::Trans);
    m_scrlTrans->setRange(trans.top, trans.bottom);
    m_scrlTrans->setSingleStep(1);
    m_scrlTrans->setPageStep(trans.pageStep);
    m_lblTrans = new QLabel(Text(texts::kTransStem), f6);
    m_lblTrans->setObjectName(QStringLiteral("lblTrans"));
    m_lblTrans->setAutoFillBackground(true); // it lies on the frame's top border
    Lay(m_lblTrans, Control::LblTrans);

    // Polling period.
    QGroupBox *f2 = MakeFrame(2, Text(texts::kFram2), Control::Fram2);
    MakeUnitLabel(f2, QStringLiteral("lbl(1)"), Text(texts::kLbl1), Control::Lbl1);
    m_lblTimeOpros = MakeValueBox(f2, QStringLiteral("lblTimeOpros"), Text(texts::kLblTimeOprosTip));
    Lay(m_lblTimeOpros, Control::LblTimeOpros);
    m_lblTimeOpros->setText(QStringLiteral("1.5"));
    m_scrlTimeOpros = MakeSpinBar(Bar::TimeOpros, f2);
    m_scrlTimeOpros->setObjectName(QStringLiteral("scrlTimeOpros"));
    Lay(m_scrlTimeOpros, Control::ScrlTimeOpros);
    m_scrlTimeOpros->SetPosition(-63);
    MakeUnitLabel(f2, QStringLiteral("lbl(0)"), Text(texts::kLbl0), Control::Lbl0);

    // Correction.
    QGroupBox *f3 = MakeFrame(3, Text(texts::kFram3), Control::Fram3);
    m_lblTCor = MakeValueBox(f3, QStringLiteral("lblTCor"), Text(texts::kLblTCorTip));
    Lay(m_lblTCor, Control::LblTCor);
    m_lblTCor->setText(QStringLiteral("0.0"));
    m_scrlT = MakeSpinBar(Bar::T, f3);
    m_scrlT->setObjectName(QStringLiteral("scrlT"));
    Lay(m_scrlT, Control::ScrlT);
    m_scrlT->SetPosition(-101);
    QLabel *degrees = MakeUnitLabel(f3, QStringLiteral("lbl(2)"), Text(texts::kLbl2), Control::Lbl2);
    degrees->setFont(SerifFont(12, true));
    Lay(degrees, Control::Lbl2); // again, in its own font
    degrees->setToolTip(Text(texts::kUnitTip));

    // Display format; the list belongs to the window, laid over its frame.
    MakeFrame(5, Text(texts::kFram5), Control::Fram5);
    m_cmbFormat = new QComboBox(this);
    m_cmbFormat->setObjectName(QStringLiteral("cmbFormat"));
    Lay(m_cmbFormat, Control::CmbFormat);
    m_cmbFormat->setFont(SansFont(8.25, true));
    m_cmbFormat->setToolTip(Text(texts::kCmbFormatTip));

    // Data-age message. Its check box belongs to the window, so that disabling the
    // frame never disables the box that enables it again.
    CaptionFrame *f4 = MakeFrame(4, Text(texts::kFram4), Control::Fram4);
    m_chkDiffTime = new QCheckBox(this);
    m_chkDiffTime->setObjectName(QStringLiteral("chkDiffTime"));
    m_chkDiffTime->setChecked(true);
    PlaceOverCaption(m_chkDiffTime, f4);
    m_chkIfNotUpdate = new QCheckBox(Text(texts::kChkIfNotUpdate), f4);
    m_chkIfNotUpdate->setObjectName(QStringLiteral("chkIfNotUpdate"));
    Lay(m_chkIfNotUpdate, Control::ChkIfNotUpdate);
    m_chkIfNotUpdate->setToolTip(Text(texts::kChkIfNotUpdateTip));
    m_chkIfNotUpdate->setChecked(true);
    for (Control rule : {Control::Line1, Control::Lin0, Control::Lin2})
        MakeEtchedRule(f4, rule);
    m_picMsgColor = new ColorBox(f4);
    m_picMsgColor->setObjectName(QStringLiteral("picMsgColor"));
    Lay(m_picMsgColor, Control::PicMsgColor);
    m_picMsgColor->setToolTip(Text(texts::kPicMsgColorTip));
    m_lblMsgPeriod = MakeValueBox(f4, QStringLiteral("lblMsgPeriod"), Text(texts::kLblMsgPeriodTip));
    Lay(m_lblMsgPeriod, Control::LblMsgPeriod);
    m_lblMsgPeriod->setText(QStringLiteral("0"));
    m_scrlMsgPeriod = MakeSpinBar(Bar::MsgPeriod, f4);
    m_scrlMsgPeriod->setObjectName(QStringLiteral("scrlMsgPeriod"));
    Lay(m_scrlMsgPeriod, Control::ScrlMsgPeriod);
    m_scrlMsgPeriod->SetPosition(1);
    MakeUnitLabel(f4, QStringLiteral("lbl(4)"), Text(texts::kLbl4), Control::Lbl4);
    m_lblMsgTime = MakeValueBox(f4, QStringLiteral("lblMsgTime"), Text(texts::kLblMsgTimeTip));
    Lay(m_lblMsgTime, Control::LblMsgTime);
    m_lblMsgTime->setText(QStringLiteral("0.0"));
    m_scrlMsgTOut = MakeSpinBar(Bar::MsgTOut, f4);
    m_scrlMsgTOut->setObjectName(QStringLiteral("scrlMsgTOut"));
    Lay(m_scrlMsgTOut, Control::ScrlMsgTOut);
    m_scrlMsgTOut->SetPosition(-3);
    QLabel *seconds = MakeUnitLabel(f4, QStringLiteral("lbl(3)"), Text(texts::kLbl3), Control::Lbl3);
    seconds->setFont(SerifFont(12, false));
    Lay(seconds, Control::Lbl3); // again, in its own font
    seconds->setToolTip(Text(texts::kUnitTip));
    m_chkDiffTime->raise();

    // OK and Cancel.
    m_cmdOk = new QPushButton(Text(texts::kCmdOk), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOkCancel(1)"));
    Lay(m_cmdOk, Control::CmdOk);
    m_cmdOk->setFont(SerifFont(12, false));
    m_cmdOk->setDefault(true);
    m_cmdCancel = new QPushButton(Text(texts::kCmdCancel), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdOkCancel(0)"));
    Lay(m_cmdCancel, Control::CmdCancel);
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
    // The lists' heights are places like any other, growing with the dpi as the boxes and
    // their rows do, which keeps all entries in view.
    SetComboBoxHeight(m_cmbProv, Px(layout::RowOf(Control::CmbProv).dropped));
    SetComboBoxHeight(m_cmbFormat, Px(layout::RowOf(Control::CmbFormat).dropped));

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
