; The Windows installer of Nivalis: both screen savers where the Screen Saver settings
; list them, the fonts for every user, Letterfall, Start-menu entries, an entry in Apps
; & Features and an uninstaller. Built by makensis (Debian's nsis) with these defines:
;   VERSION, VERSION4 (a.b.c.d), BINDIR (Nivalis.scr, NivalisX.scr, Letterfall.exe),
;   FONT_BOLD, FONT_BOLD_ITALIC, FONT_LICENSE, README, ICON, OUTFILE.
;
; The savers must be in the system folder for the Screen Saver settings to list them, and
; that folder needs administrator rights: the installation is per machine.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include LogicLib.nsh
!include x64.nsh
!include WinMessages.nsh
!include FileFunc.nsh

!define PRODUCT "Nivalis"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define FONTS_KEY "Software\Microsoft\Windows NT\CurrentVersion\Fonts"
!define DESKTOP_KEY "Control Panel\Desktop"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
ManifestDPIAware true
ManifestSupportedOS Win10
Icon "${ICON}"
UninstallIcon "${ICON}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PRODUCT}"

; Russian first: the program's own texts are Russian; a user whose Windows speaks
; English gets English pages.
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Russian.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"
LangString SecSavers ${LANG_RUSSIAN} "Заставки Nivalis и NivalisX"
LangString SecSavers ${LANG_ENGLISH} "Nivalis and NivalisX screen savers"
LangString SecFonts ${LANG_RUSSIAN} "Шрифты PT Sans Bold и Bold Italic"
LangString SecFonts ${LANG_ENGLISH} "Fonts PT Sans Bold and Bold Italic"
LangString SecChoose ${LANG_RUSSIAN} "Сделать Nivalis моей заставкой"
LangString SecChoose ${LANG_ENGLISH} "Make Nivalis my screen saver"
LangString Needs64 ${LANG_RUSSIAN} "Nivalis работает только в 64-разрядной Windows."
LangString Needs64 ${LANG_ENGLISH} "Nivalis runs on 64-bit Windows only."

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "$(Needs64)" /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "$(SecSavers)" SecSavers
    SectionIn RO
    SetOutPath "$SYSDIR"
    File "${BINDIR}\Nivalis.scr"
    File "${BINDIR}\NivalisX.scr"
    SetOutPath "$INSTDIR"
    File "${BINDIR}\Letterfall.exe"
    File "/oname=README.txt" "${README}"
    File "/oname=fonts-LICENSE.txt" "${FONT_LICENSE}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Nivalis settings.lnk" "$SYSDIR\Nivalis.scr" "/c" "$SYSDIR\Nivalis.scr" 0
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\Letterfall.lnk" "$INSTDIR\Letterfall.exe" "" "$INSTDIR\Letterfall.exe" 0

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\Nivalis.scr,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The fonts go to the system's fonts folder, for every user: the savers run in each
; user's session, and Letterfall run from an elevated installer would install them for
; the administrator's account, which need not be the user's.
Section "$(SecFonts)" SecFonts
    ; A copy in use by a running program is left as it is when it is the same font.
    SetOverwrite ifdiff
    SetOutPath "$FONTS"
    ${IfNot} ${FileExists} "$FONTS\PTS75F.ttf"
    ${AndIfNot} ${FileExists} "$FONTS\PTS76F.ttf"
        ; Only fonts this installer put there are taken away again.
        WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NivalisFonts" 1
    ${EndIf}
    File "${FONT_BOLD}"
    File "${FONT_BOLD_ITALIC}"
    SetOverwrite on
    WriteRegStr HKLM "${FONTS_KEY}" "PT Sans Bold (TrueType)" "PTS75F.ttf"
    WriteRegStr HKLM "${FONTS_KEY}" "PT Sans Bold Italic (TrueType)" "PTS76F.ttf"
    System::Call 'gdi32::AddFontResourceW(w "$FONTS\PTS75F.ttf") i'
    System::Call 'gdi32::AddFontResourceW(w "$FONTS\PTS76F.ttf") i'
    SendMessage ${HWND_BROADCAST} ${WM_FONTCHANGE} 0 0 /TIMEOUT=2000
SectionEnd

Section "$(SecChoose)" SecChoose
    WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\Nivalis.scr"
    WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
SectionEnd

Section "-size"
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    ${GetSize} "$SYSDIR" "/M=Nivalis*.scr /S=0K /G=0" $1 $2 $3
    IntOp $0 $0 + $1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Everything the installer made goes; the user's settings (HKCU\Software\Temper) stay.
Section "Uninstall"
    ; The saver is unset only where it is still one of ours.
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${If} $0 == "$SYSDIR\Nivalis.scr"
    ${OrIf} $0 == "$SYSDIR\NivalisX.scr"
        DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${EndIf}

    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "NivalisFonts"
    ${If} $0 == 1
        System::Call 'gdi32::RemoveFontResourceW(w "$FONTS\PTS75F.ttf") i'
        System::Call 'gdi32::RemoveFontResourceW(w "$FONTS\PTS76F.ttf") i'
        Delete /REBOOTOK "$FONTS\PTS75F.ttf"
        Delete /REBOOTOK "$FONTS\PTS76F.ttf"
        DeleteRegValue HKLM "${FONTS_KEY}" "PT Sans Bold (TrueType)"
        DeleteRegValue HKLM "${FONTS_KEY}" "PT Sans Bold Italic (TrueType)"
        SendMessage ${HWND_BROADCAST} ${WM_FONTCHANGE} 0 0 /TIMEOUT=2000
    ${EndIf}

    Delete /REBOOTOK "$SYSDIR\Nivalis.scr"
    Delete /REBOOTOK "$SYSDIR\NivalisX.scr"
    Delete "$SMPROGRAMS\${PRODUCT}\Nivalis settings.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}\Letterfall.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    Delete "$INSTDIR\Letterfall.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\fonts-LICENSE.txt"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
