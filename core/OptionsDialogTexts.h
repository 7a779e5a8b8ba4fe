#pragma once

#include <string_view>

// The settings dialog's own texts, UTF-8, shared by its Qt and Win32 windows so that
// both say exactly the same. Captions and tooltips are named after their controls.
namespace OptionsDialogTexts {

inline constexpr std::string_view Fram0 = "Выбор провайдера";
inline constexpr std::string_view Fram1 = "Отображаемый шрифт";
inline constexpr std::string_view Fram2 = "Периодичность опроса";
inline constexpr std::string_view Fram3 = "Коррекция т-ры";
inline constexpr std::string_view Fram4 = "    Отображение разницы времени измерения";
inline constexpr std::string_view Fram5 = "Формат отображения температуры";
inline constexpr std::string_view Fram6 = "Цвет фона";

inline constexpr std::string_view CmbProvTip = "Выбор провайдера сети";
inline constexpr std::string_view PicFontColorTip = "Кликните мышью, чтобы выбрать цвет шрифта";
inline constexpr std::string_view CmdFont = "Шрифт";
inline constexpr std::string_view CmdFontTip = "Кликните мышью, чтобы выбрать шрифт";
inline constexpr std::string_view PicBackColorTip = "Кликните мышью, чтобы выбрать цвет фона";
// The stem of the transparency caption, which shows the percentage after it.
inline constexpr std::string_view TransStem = "Прозрачность";
inline constexpr std::string_view Lbl1 = "1 раз в";
inline constexpr std::string_view LblTimeOprosTip =
    "Через какое время будут посылаться запросы на получение данных с сервера";
inline constexpr std::string_view Lbl0 = "мин.";
inline constexpr std::string_view LblTCorTip = "Коррекция температуры от -10 до +10 °C";
inline constexpr std::string_view Lbl2 = "°C";
// Both unit labels of the dialog have always carried this tooltip.
inline constexpr std::string_view UnitTip = "Это температура";
inline constexpr std::string_view CmbFormatTip = "Формат отображения температуры";
inline constexpr std::string_view ChkIfNotUpdate = "Только если нет данных >17 минут";
inline constexpr std::string_view ChkIfNotUpdateTip =
    "При включении опции, отображение разницы будет только в случае отсутствия данных более 12 минут";
inline constexpr std::string_view PicMsgColorTip = "Кликните мышью, чтобы выбрать цвета отображения разницы";
inline constexpr std::string_view LblMsgPeriodTip = "Частота отображения разницы (1 раз в 3,5,10,15,30 или 60 секунд)";
inline constexpr std::string_view Lbl4 = "раз в мин.";
inline constexpr std::string_view LblMsgTimeTip =
    "Длительность задержки сообшения о разнице на экране (от 0.5 сек до 3 сек с шагом в 0.5 сек)";
inline constexpr std::string_view Lbl3 = "сек";
inline constexpr std::string_view CmdOk = "Ввод";
inline constexpr std::string_view CmdCancel = "Отмена";

// The store could not take the settings at OK.
inline constexpr std::string_view SaveFailedTitle = "Настройки не сохранены";

} // namespace OptionsDialogTexts
