#include "mFontSelect.h"

#include "FontObject.h"

#include <QCheckBox>
#include <QFont>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QWidget>

#include <cmath>

namespace mFontSelect {

namespace {

// Qt's font dialog has no switch for its effects box; it is the group that holds the
// underline and strike-out check boxes.
void HideEffects(QFontDialog &dialog)
{
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>()) {
        if (auto *group = qobject_cast<QGroupBox *>(box->parentWidget()))
            group->hide();
        else
            box->hide();
    }
}

// Qt's dialog knows whole point sizes only, so a fractional size opens rounded, and the
// dialog says nothing when the user picks that very size again. The pick is seen on
// the size box (the one edit that takes whole numbers) and the size list under it:
// typing there, a press on an entry, or a move through the list while either has the
// focus. Where the dialog is not built that way, no pick is seen.
void WatchSizePick(QFontDialog &dialog, bool &picked)
{
    QLineEdit *sizeEdit = nullptr;
    for (QLineEdit *edit : dialog.findChildren<QLineEdit *>()) {
        if (qobject_cast<const QIntValidator *>(edit->validator()))
            sizeEdit = edit;
    }
    auto *grid = qobject_cast<QGridLayout *>(dialog.layout());
    const int index = sizeEdit && grid ? grid->indexOf(sizeEdit) : -1;
    if (index < 0)
        return;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    QLayoutItem *below = grid->itemAtPosition(row + rowSpan, column);
    auto *list = below ? qobject_cast<QListView *>(below->widget()) : nullptr;
    if (!list || !list->selectionModel())
        return;
    QObject::connect(sizeEdit, &QLineEdit::textEdited, &dialog, [&picked] { picked = true; });
    QObject::connect(list, &QAbstractItemView::pressed, &dialog, [&picked] { picked = true; });
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, &dialog, [&picked, list, sizeEdit] {
        // Other choices refill the list without the focus being there.
        if (list->hasFocus() || sizeEdit->hasFocus())
            picked = true;
    });
}

} // namespace

QFont ToQFont(const LogFont &record)
{
    QFont font;
    const QString face = QString::fromStdString(FaceBytesToStr(record.FaceName));
    if (face.isEmpty())
        return font;
    font.setFamily(face);
    if (record.PointSizeTenths > 0)
        font.setPointSizeF(record.PointSizeTenths / 10.0);
    font.setWeight(record.Weight == kWeightBold ? QFont::Bold : QFont::Normal);
    font.setItalic(record.Italic);
    font.setUnderline(record.Underline);
    font.setStrikeOut(record.StrikeOut);
    return font;
}

LogFont FromQFont(const QFont &font, std::int32_t charSet)
{
    LogFont record;
    record.Weight = static_cast<std::int32_t>(font.weight());
    record.Italic = font.italic();
    record.Underline = font.underline();
    record.StrikeOut = font.strikeOut();
    record.CharSet = charSet;
    record.PointSizeTenths = static_cast<std::int32_t>(std::nearbyint(10.0 * font.pointSizeF()));
    StrToFaceBytes(font.family().toStdString(), record.FaceName);
    return record;
}

bool SelectFont(FontObject &font, QWidget *owner)
{
    const LogFont preset = ToLogFont(font, owner ? owner->logicalDpiY() : 96);
    // Declared before the dialog, so that it outlives whatever the dialog's parts signal
    // while they are torn down.
    bool sizePicked = false;
    QFontDialog dialog(owner);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    QString openedOn;
    if (preset.FaceName[0] != 0) {
        // The dialog lists real families only; a name that fontconfig substitutes
        // (Times New Roman by Liberation Serif, say) would otherwise open on an
        // unrelated font. Open it on the family the label is really drawn with.
        QFont start = ToQFont(preset);
        openedOn = QFontInfo(start).family();
        start.setFamily(openedOn);
        dialog.setCurrentFont(start);
    }
    HideEffects(dialog);
    WatchSizePick(dialog, sizePicked);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    LogFont choice = FromQFont(dialog.selectedFont(), preset.CharSet);
    // A fractional size that the user left alone comes back rounded; keep the stored one
    // then rather than change it unasked. A size the user picked is stored as picked.
    if (!sizePicked && preset.PointSizeTenths % 10 != 0
        && choice.PointSizeTenths == 10 * static_cast<std::int32_t>(std::lround(preset.PointSizeTenths / 10.0)))
        choice.PointSizeTenths = preset.PointSizeTenths;
    // Likewise a face left alone keeps its stored name instead of becoming the stand-in,
    // so that the settings still name the font wanted once it is installed.
    if (!openedOn.isEmpty() && dialog.selectedFont().family() == openedOn)
        choice.FaceName = preset.FaceName;
    ApplyChoice(choice, font);
    return true;
}

} // namespace mFontSelect
