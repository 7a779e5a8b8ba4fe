#pragma once

#include "OptionsDialogLayout.h"
#include "OptionsDialogModel.h"

#include <QDialog>
#include <QLocale>
#include <QRect>
#include <QString>

class CaptionFrame;
class ColorBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class ServerDirectory;
class SettingsStore;
class SpinBar;
struct FontObject;
struct SaverState;

// The settings dialog that "/c" shows, Qt's window on OptionsDialogModel, which holds
// what the controls mean, their texts and what OK writes. It is loaded from SaverState,
// the temperature label's font object and the two keys it reads itself ("SSTrans",
// "SSBCol") when it is constructed; show it with exec().
//
// "Ввод" (Enter) writes all seventeen settings keys in their fixed order, sets
// ProviderIndex, PollTimeout and TempCorrection in SaverState and accepts. If the store
// cannot be written, a message box gives the store's error and the dialog stays open.
// "Отмена" (Esc) rejects and writes nothing. The font chooser edits labelFont in place,
// also when the dialog is cancelled afterwards; nothing of it is stored then.
//
// The text colour box starts from state.TemperatureColor, which the saver gave its label.
// Numbers are shown and parsed in the given locale; the saver passes its own.
// Every control carries its design name as objectName ("scrlTimeOpros", "fram(4)", "cmdOkCancel(1)", ...).
class frmOptions : public QDialog {
    Q_OBJECT
public:
    explicit frmOptions(SaverState &state, FontObject &labelFont, SettingsStore &store,
                        const ServerDirectory &directory, QLocale locale = QLocale(), QWidget *parent = nullptr);

    // Makes a drop-down list show about (newHeight - the box's height) pixels of
    // entries, counted in rows of the box's own text height, keeping the box where it is.
    static void SetComboBoxHeight(QComboBox *combo, int newHeight);

    bool ModifierHeld() const { return m_model.ModifierHeld(); }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void CreateControls();
    void Load();
    void OnOk();
    void ChooseColor(ColorBox *box, OptionsDialogModel::Box which);

    // A bar moved: the model takes the position and the bar's value box its text.
    void BarMoved(OptionsDialogModel::Bar bar, int position);
    void ShowBarText(OptionsDialogModel::Bar bar);
    void ApplyDiffTimeEnabling();

    int Px(int twips) const;
    QRect Place(int left, int top, int width, int height) const;
    QRect Place(optionsdialoglayout::Control control) const;
    void Lay(QWidget *widget, optionsdialoglayout::Control control);
    CaptionFrame *MakeFrame(int index, const QString &title, optionsdialoglayout::Control control);
    void PlaceOverCaption(QCheckBox *box, CaptionFrame *frame);
    QLabel *MakeValueBox(QWidget *parent, const QString &name, const QString &toolTip);
    QLabel *MakeUnitLabel(QWidget *parent, const QString &name, const QString &text,
                          optionsdialoglayout::Control control);
    void MakeEtchedRule(QWidget *parent, optionsdialoglayout::Control control);

    OptionsDialogModel m_model;
    double m_dpi = 96.0;

    CaptionFrame *m_fram[7] = {};
    QComboBox *m_cmbProv = nullptr;
    ColorBox *m_picFontColor = nullptr;
    QPushButton *m_cmdFont = nullptr;
    ColorBox *m_picBackColor = nullptr;
    QSlider *m_scrlTrans = nullptr;
    QLabel *m_lblTrans = nullptr;
    QLabel *m_lblTimeOpros = nullptr;
    SpinBar *m_scrlTimeOpros = nullptr;
    QLabel *m_lblTCor = nullptr;
    SpinBar *m_scrlT = nullptr;
    QComboBox *m_cmbFormat = nullptr;
    QCheckBox *m_chkDiffTime = nullptr;
    QCheckBox *m_chkIfNotUpdate = nullptr;
    ColorBox *m_picMsgColor = nullptr;
    QLabel *m_lblMsgPeriod = nullptr;
    SpinBar *m_scrlMsgPeriod = nullptr;
    QLabel *m_lblMsgTime = nullptr;
    SpinBar *m_scrlMsgTOut = nullptr;
    QPushButton *m_cmdOk = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};
