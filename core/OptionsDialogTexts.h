#pragma once

#include <string_view>

// The settings dialog's own texts, UTF-8, shared by its Qt and Win32 windows so that
// both say exactly the same. Captions and tooltips are named after their controls.
namespace optionsdialogtexts {

inline constexpr std::string_view kFram0 = "Выбор провайдера";
inline constexpr std::string_view kFram1 = "Отображаемый шрифт";
inline constexpr std::string_view kFram2 = "Периодичность опроса";
inline constexpr std::string_view kFram3 = "Коррекция т-ры";
// The Qt frame draws this caption itself, its leading blanks making room for the check box
// laid over its start; the Win32 frame has none and the check box carries kChkDiffTime.
inline constexpr std::string_view kFram4 = "    Отображение разницы времени измерения";
inline constexpr std::string_view kChkDiffTime = kFram4.substr(4);
inline constexpr std::string_view kFram5 = "Формат отображения температуры";
inline constexpr std::string_view kFram6 = "Цвет фона";

inline constexpr std::string_view kCmbProvTip = "Выбор провайдера сети";
inline constexpr std::string_view kPicFontColorTip = "Кликните мышью, чтобы выбрать цвет шрифта";
inline constexpr std::string_view kCmdFont = "Шрифт";
inline constexpr std::string_view kCmdFontTip = "Кликните мышью, чтобы выбрать шрифт";
inline constexpr std::string_view kPicBackColorTip = "Кликните мышью, чтобы выбрать цвет фона";
// The stem of the transparency caption, which shows the percentage after it.
inline constexpr std::string_view kTransStem = "Прозрачность";
inline constexpr std::string_view kLbl1 = "1 раз в";
inline constexpr std::string_view kLblTimeOprosTip =
    "Через какое время будут посылаться запросы на получение данных с сервера";
inline constexpr std::string_view kLbl0 = "мин.";
inline constexpr std::string_view kLblTCorTip = "Коррекция температуры от -10 до +10 °C";
inline constexpr std::string_view kLbl2 = "°C";
// Both unit labels of the dialog have always carried this tooltip.
inline constexpr std::string_view kUnitTip = "Это температура";
inline constexpr std::string_view kCmbFormatTip = "Формат отображения температуры";
inline constexpr std::string_view kChkIfNotUpdate = "Только если нет данных >17 минут";
inline constexpr std::string_view kChkIfNotUpdateTip =
    "При включении опции, отображение разницы будет только в случае отсутствия данных более 12 минут";
inline constexpr std::string_view kPicMsgColorTip = "Кликните мышью, чтобы выбрать цвета отображения разницы";
inline constexpr std::string_view kLblMsgPeriodTip = "Частота отображения разницы (1 раз в 3,5,10,15,30 или 60 секунд)";
inline constexpr std::string_view kLbl4 = "раз в мин.";
inline constexpr std::string_view kLblMsgTimeTip =
    "Длительность задержки сообшения о разнице на экране (от 0.5 сек до 3 сек с шагом в 0.5 сек)";
inline constexpr std::string_view kLbl3 = "сек";
inline constexpr std::string_view kCmdOk = "Ввод";
inline constexpr std::string_view kCmdCancel = "Отмена";

// The store could not take the settings at OK.
inline constexpr std::string_view kSaveFailedTitle = "Настройки не сохранены";

} // namespace optionsdialogtexts
