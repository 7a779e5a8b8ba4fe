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
!include Sections.nsh

!define PRODUCT "Nivalis"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define FONTS_KEY "Software\Microsoft\Windows NT\CurrentVersion\Fonts"
!define DESKTOP_KEY "Control Panel\Desktop"
; Under the Apps & Features entry: what the installer found and changed, so that the
; uninstaller takes back exactly that. Only administrators may write there.
!define SAVERS_KEY "${UNINSTALL_KEY}\Savers"
!define OWNED_FONTS_KEY "${UNINSTALL_KEY}\Fonts"
; Rights that let an account change what is in a folder or the folder itself:
; add, write or delete files, change attributes, permissions or owner, or any of them
; through the generic rights.
!define CHANGE_RIGHTS 0x500D0156
; Rights on a folder above ours that let an account move ours aside and put another in
; its place: delete a child, delete or take over the folder itself.
!define REPLACE_RIGHTS 0x100D0040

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
LangString ChooseFor ${LANG_RUSSIAN} "Nivalis станет заставкой $SessionName — пользователя, вошедшего в Windows, а не учётной записи, от имени которой работает установщик."
LangString ChooseFor ${LANG_ENGLISH} "Nivalis becomes the screen saver of $SessionName, who is signed in to Windows, not of the account Setup runs as."
LangString ChooseUnknown ${LANG_RUSSIAN} "Установщик не может определить, кто вошёл в Windows, и не выберет заставку за вас: выберите Nivalis сами в параметрах заставки."
LangString ChooseUnknown ${LANG_ENGLISH} "Setup cannot tell who is signed in to Windows, so it cannot choose the screen saver for you: choose Nivalis yourself in the Screen Saver settings."
LangString DirNotFull ${LANG_RUSSIAN} "Укажите полный путь к папке на локальном диске, например $PROGRAMFILES64\${PRODUCT}."
LangString DirNotFull ${LANG_ENGLISH} "Choose a full path on a local drive, such as $PROGRAMFILES64\${PRODUCT}."
LangString DirNotOurs ${LANG_RUSSIAN} "Папка $DirChecked уже существует и не принадлежит Nivalis: её файлы могли бы быть заменены или удалены. Укажите новую папку."
LangString DirNotOurs ${LANG_ENGLISH} "The folder $DirChecked already exists and does not belong to Nivalis: its files could be overwritten or deleted. Choose a new folder."
LangString DirOpen ${LANG_RUSSIAN} "Пользователи без прав администратора могут изменять папку $DirChecked, а программа удаления запускается с правами администратора. Укажите папку, защищённую от изменений, например в $PROGRAMFILES64."
LangString DirOpen ${LANG_ENGLISH} "Users without administrator rights may change the folder $DirChecked, and the uninstaller runs with administrator rights. Choose a protected folder, such as one in $PROGRAMFILES64."

; The installer's own account, the account signed in to the session it runs in (the
; person at the screen; "" when that cannot be told) and its name, as SIDs in text form.
Var OwnSid
Var SessionSid
Var SessionName
; Why $INSTDIR cannot be used ("" when it can), and the folder that decided it.
Var DirRefusal
Var DirChecked
; The directory page's own introduction, put back once a folder is accepted again.
Var DirIntro

Page components "" ComponentsShow
Page directory "" DirectoryShow
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; SidText POINTER OUT: the SID at POINTER (a System register such as r1) as text in OUT,
; "" when it cannot be converted. Uses $8 and $9.
!macro SidText POINTER OUT
    StrCpy ${OUT} ""
    System::Call 'advapi32::ConvertSidToStringSidW(p ${POINTER}, *p .r9) i .r8'
    ${If} $8 <> 0
        System::Call 'kernel32::lstrcpynW(w .s, p r9, i ${NSIS_MAX_STRLEN})'
        Pop ${OUT}
        System::Call 'kernel32::LocalFree(p r9)'
    ${EndIf}
!macroend

; IsOurSaver VALUE OUT: 1 in OUT when a SCRNSAVE.EXE value names one of our savers.
!macro IsOurSaver VALUE OUT
    StrCpy ${OUT} 0
    ${If} ${VALUE} == "$SYSDIR\Nivalis.scr"
    ${OrIf} ${VALUE} == "$SYSDIR\NivalisX.scr"
        StrCpy ${OUT} 1
    ${EndIf}
!macroend

; The accounts that may change a folder without that being a way up to administrator
; rights: the system, the administrators, TrustedInstaller, the owner of what an account
; creates (whose rights go to that account, which must already have been let in), and
; the installer's own account, which is an administrator's. Sets $7 to 1 for such a SID
; in $6, else 0.
Function IsTrustedSid
    StrCpy $7 0
    ; A SID that could not be read is no one's to trust.
    ${If} $6 == ""
        Return
    ${EndIf}
    StrCpy $7 1
    ${If} $6 == "S-1-5-18"
    ${OrIf} $6 == "S-1-5-32-544"
    ${OrIf} $6 == "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"
    ${OrIf} $6 == "S-1-3-0"
    ${OrIf} $6 == $OwnSid
        Return
    ${EndIf}
    StrCpy $7 0
FunctionEnd

; Whether anyone but the trusted accounts may change the folder $R1: $R2 the rights
; that count, $R3 1 to count only the entries that apply to the folder itself (0 also
; counts those its new files and folders inherit). $R0 becomes 1 when someone may (or
; when the permissions cannot be read), 0 when no one may. Uses $0-$9.
Function FolderIsOpen
    StrCpy $R0 1
    ; OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION of a file object.
    System::Call 'advapi32::GetNamedSecurityInfoW(w R1, i 1, i 5, *p .r1, p 0, *p .r2, p 0, *p .r3) i .r0'
    ${If} $0 <> 0
        Return
    ${EndIf}
    ; The owner may always rewrite the permissions.
    !insertmacro SidText r1 $6
    Call IsTrustedSid
    ; No list of permissions at all lets everyone in.
    ${If} $7 = 1
    ${AndIf} $2 P<> 0
        StrCpy $R0 0
        ; ACL: revision, padding, size, then the number of entries.
        System::Call '*$2(&i1, &i1, &i2, &i2 .r4)'
        StrCpy $5 0
        ${DoWhile} $5 < $4
            System::Call 'advapi32::GetAce(p r2, i r5, *p .r1) i .r0'
            ${If} $0 = 0
                StrCpy $R0 1
                ${Break}
            ${EndIf}
            ; ACE header (type, flags, size), then the rights and the SID.
            System::Call '*$1(&i1 .r6, &i1 .r7, &i2, i .r0)'
            ${If} $6 = 1
                ; An entry that denies only takes rights away.
            ${ElseIf} $6 <> 0
                ; An entry this check does not read (conditional, object): counted as open.
                StrCpy $R0 1
                ${Break}
            ${Else}
                IntOp $0 $0 & $R2
                IntOp $7 $7 & 8 ; INHERIT_ONLY_ACE
                ${If} $R3 = 1
                ${AndIf} $7 <> 0
                    StrCpy $0 0
                ${EndIf}
                ${If} $0 <> 0
                    IntPtrOp $1 $1 + 8
                    !insertmacro SidText r1 $6
                    Call IsTrustedSid
                    ${If} $7 = 0
                        StrCpy $R0 1
                        ${Break}
                    ${EndIf}
                ${EndIf}
            ${EndIf}
            IntOp $5 $5 + 1
        ${Loop}
    ${EndIf}
    System::Call 'kernel32::LocalFree(p r3)'
FunctionEnd

; The folder above $R1 ("C:\a" for "C:\a\b", "C:\" for "C:\a") in $R1, "" above a drive's
; root. Uses $0.
Function ParentFolder
    StrLen $0 $R1
    ${If} $0 <= 3
        StrCpy $R1 ""
        Return
    ${EndIf}
    ${GetParent} $R1 $R1
    StrLen $0 $R1
    ${If} $0 = 2
        StrCpy $R1 "$R1\"
    ${EndIf}
FunctionEnd

; Decides whether $INSTDIR may be used; sets $DirRefusal to why not ("" when it may).
; The folder must be new or the one this product was installed in before (named in its
; Apps & Features entry, which only administrators can write): in any other folder the
; installer would overwrite, and the uninstaller later delete, another program's files
; of the same names. And no one without administrator rights may change it: the
; uninstaller in it is run elevated from Apps & Features. A folder that does not exist
; yet takes the permissions of the nearest one above it that does; the folders above
; that must not let anyone else move it aside either. Uses $0-$9 and $R0-$R4.
Function CheckInstDir
    StrCpy $DirRefusal ""
    StrCpy $DirChecked $INSTDIR
    ; "C:\a\..\b" and the like to the path Windows will use.
    StrCpy $R1 ""
    System::Call 'kernel32::GetFullPathNameW(w "$INSTDIR", i ${NSIS_MAX_STRLEN}, w .R1, p 0) i .r0'
    StrCpy $1 $R1 2 1
    ${If} $0 = 0
    ${OrIf} $0 >= ${NSIS_MAX_STRLEN}
    ${OrIf} $1 != ":\"
        StrCpy $DirRefusal "$(DirNotFull)"
        Return
    ${EndIf}
    StrCpy $DirChecked $R1
    StrLen $0 $R1
    StrCpy $1 $R1 "" -1
    ${If} $0 > 3
    ${AndIf} $1 == "\"
        StrCpy $R1 $R1 -1
    ${EndIf}

    ${If} ${FileExists} "$R1\*.*"
    ${OrIf} ${FileExists} "$R1"
        ReadRegStr $R4 HKLM "${UNINSTALL_KEY}" "InstallLocation"
        StrCpy $3 ""
        ${If} $R4 != ""
            System::Call 'kernel32::GetFullPathNameW(w R4, i ${NSIS_MAX_STRLEN}, w .r3, p 0) i .r0'
        ${EndIf}
        ${If} $3 == ""
        ${OrIf} $3 != $R1
            StrCpy $DirRefusal "$(DirNotOurs)"
            Return
        ${EndIf}
    ${Else}
        ${Do}
            Call ParentFolder
            ${If} $R1 == ""
                StrCpy $DirRefusal "$(DirNotFull)"
                Return
            ${EndIf}
        ${LoopUntil} ${FileExists} "$R1\*.*"
    ${EndIf}

    StrCpy $DirChecked $R1
    StrCpy $R2 ${CHANGE_RIGHTS}
    StrCpy $R3 0
    Call FolderIsOpen
    ${If} $R0 = 1
        StrCpy $DirRefusal "$(DirOpen)"
        Return
    ${EndIf}
    StrCpy $R2 ${REPLACE_RIGHTS}
    StrCpy $R3 1
    ${Do}
        Call ParentFolder
        ${If} $R1 == ""
            ${Break}
        ${EndIf}
        StrCpy $DirChecked $R1
        Call FolderIsOpen
        ${If} $R0 = 1
            StrCpy $DirRefusal "$(DirOpen)"
            Return
        ${EndIf}
    ${Loop}
    StrCpy $DirChecked $INSTDIR
FunctionEnd

; The directory page says why a folder is refused in place of its introduction (kept in
; $DirIntro, to be put back once a folder is accepted again).
Function ShowDirRefusal
    FindWindow $0 "#32770" "" $HWNDPARENT
    ${If} $0 P<> 0
        GetDlgItem $1 $0 1006
        ${If} $DirIntro == ""
            System::Call 'user32::GetWindowTextW(p r1, w .s, i ${NSIS_MAX_STRLEN})'
            Pop $DirIntro
        ${EndIf}
        ${If} $DirRefusal != ""
            SendMessage $1 ${WM_SETTEXT} 0 "STR:$DirRefusal"
        ${ElseIf} $DirIntro != ""
            SendMessage $1 ${WM_SETTEXT} 0 "STR:$DirIntro"
        ${EndIf}
    ${EndIf}
FunctionEnd

; Next stays disabled while the folder is one that may not be used.
Function .onVerifyInstDir
    Call CheckInstDir
    Call ShowDirRefusal
    ${If} $DirRefusal != ""
        Abort
    ${EndIf}
FunctionEnd

; Once more as the page shows: its introduction is in place by now for ShowDirRefusal to keep.
Function DirectoryShow
    Call CheckInstDir
    Call ShowDirRefusal
FunctionEnd

; The components page says in its introduction why the choice of the screen saver is not
; offered, or whose saver it sets when that is not the installer's own account.
Function ComponentsShow
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $1 $0 1006
    ${If} $SessionSid == ""
        SendMessage $1 ${WM_SETTEXT} 0 "STR:$(ChooseUnknown)"
    ${ElseIf} $SessionSid != $OwnSid
        SendMessage $1 ${WM_SETTEXT} 0 "STR:$(ChooseFor)"
    ${EndIf}
FunctionEnd

; Sets $SessionSid and $SessionName to the account signed in to the session the installer
; runs in. Elevated with another account's password ("over the shoulder"), the installer's
; own HKCU is that other account's; the session's user is still the person who asked for
; the installation. "" when no one is signed in to it (a service's session) or the account
; or its registry cannot be found. Uses $0-$9.
Function FindSessionUser
    StrCpy $SessionSid ""
    StrCpy $SessionName ""
    StrCpy $3 ""
    StrCpy $4 ""
    ; WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION; WTSUserName, then WTSDomainName.
    System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i -1, i 5, *p .r0, *i .r1) i .r2'
    ${If} $2 <> 0
        System::Call 'kernel32::lstrcpynW(w .r3, p r0, i ${NSIS_MAX_STRLEN})'
        System::Call 'wtsapi32::WTSFreeMemory(p r0)'
    ${EndIf}
    System::Call 'wtsapi32::WTSQuerySessionInformationW(p 0, i -1, i 7, *p .r0, *i .r1) i .r2'
    ${If} $2 <> 0
        System::Call 'kernel32::lstrcpynW(w .r4, p r0, i ${NSIS_MAX_STRLEN})'
        System::Call 'wtsapi32::WTSFreeMemory(p r0)'
    ${EndIf}
    ${If} $3 == ""
        Return
    ${EndIf}
    ${If} $4 != ""
        StrCpy $3 "$4\$3"
    ${EndIf}
    System::Alloc 256
    Pop $5
    ; SID_NAME_USE in $6: 1 is a user's account.
    System::Call 'advapi32::LookupAccountNameW(p 0, w r3, p r5, *i 256, w .r7, *i ${NSIS_MAX_STRLEN}, *i .r6) i .r2'
    ${If} $2 <> 0
    ${AndIf} $6 = 1
        !insertmacro SidText r5 $0
        ; Its registry is loaded while it is signed in.
        ClearErrors
        EnumRegKey $1 HKU "$0" 0
        ${IfNot} ${Errors}
        ${AndIf} $1 != ""
            StrCpy $SessionSid $0
            StrCpy $SessionName $3
        ${EndIf}
    ${EndIf}
    System::Free $5
FunctionEnd

; Sets $OwnSid to the installer's own account.
Function FindOwnUser
    StrCpy $OwnSid ""
    System::Call 'kernel32::GetCurrentProcess() p .r0'
    ; TOKEN_QUERY; TokenUser
    System::Call 'advapi32::OpenProcessToken(p r0, i 8, *p .r1) i .r2'
    ${If} $2 <> 0
        System::Alloc 256
        Pop $3
        System::Call 'advapi32::GetTokenInformation(p r1, i 1, p r3, i 256, *i .r4) i .r2'
        ${If} $2 <> 0
            System::Call '*$3(p .r5)'
            !insertmacro SidText r5 $OwnSid
        ${EndIf}
        System::Free $3
        System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
FunctionEnd

Section "$(SecSavers)" SecSavers
    SectionIn RO
    ; Checked again here: a silent installation shows no directory page, and the folder
    ; may have changed since the page was left.
    Call CheckInstDir
    ${If} $DirRefusal != ""
        DetailPrint "$DirRefusal"
        MessageBox MB_OK|MB_ICONSTOP "$DirRefusal" /SD IDOK
        SetErrorLevel 2
        Abort "$DirRefusal"
    ${EndIf}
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

; InstallFont FILE VALUE SOURCE: one font into the system's fonts folder, for every user.
; A file of that name that was there before, and a value of that name in the Fonts key,
; belong to someone else (often a same-named font of another version) and are left as
; they are; what the installer puts there is noted under OWNED_FONTS_KEY, so that the
; uninstaller takes away exactly that. An installation of this product from before counts
; as ours. Uses $0 and $1.
!macro InstallFont FILE VALUE SOURCE
    ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "NivalisFonts"
    ReadRegDWORD $0 HKLM "${OWNED_FONTS_KEY}" "${FILE}"
    ${If} $0 = 1
    ${OrIf} $1 = 1
    ${OrIfNot} ${FileExists} "$FONTS\${FILE}"
        ; A copy in use by a running program is left as it is when it is the same font.
        SetOverwrite ifdiff
        File "/oname=${FILE}" "${SOURCE}"
        SetOverwrite on
        WriteRegDWORD HKLM "${OWNED_FONTS_KEY}" "${FILE}" 1
        System::Call 'gdi32::AddFontResourceW(w "$FONTS\${FILE}") i'
        ReadRegDWORD $0 HKLM "${OWNED_FONTS_KEY}" "${VALUE}"
        ClearErrors
        ReadRegStr $1 HKLM "${FONTS_KEY}" "${VALUE}"
        ${If} ${Errors}
        ${OrIf} $0 = 1
        ${OrIf} $1 == "${FILE}"
            WriteRegStr HKLM "${FONTS_KEY}" "${VALUE}" "${FILE}"
            WriteRegDWORD HKLM "${OWNED_FONTS_KEY}" "${VALUE}" 1
        ${Else}
            DetailPrint "${VALUE}: $1"
        ${EndIf}
    ${Else}
        DetailPrint "$FONTS\${FILE}"
    ${EndIf}
!macroend

; The fonts go to the system's fonts folder, for every user: the savers run in each
; user's session, and Letterfall run from an elevated installer would install them for
; the administrator's account, which need not be the user's.
Section "$(SecFonts)" SecFonts
    SetOutPath "$FONTS"
    !insertmacro InstallFont "PTS75F.ttf" "PT Sans Bold (TrueType)" "${FONT_BOLD}"
    !insertmacro InstallFont "PTS76F.ttf" "PT Sans Bold Italic (TrueType)" "${FONT_BOLD_ITALIC}"
    ; The marker of earlier versions (both files ours) is now told per file and value.
    DeleteRegValue HKLM "${UNINSTALL_KEY}" "NivalisFonts"
    SendMessage ${HWND_BROADCAST} ${WM_FONTCHANGE} 0 0 /TIMEOUT=2000
SectionEnd

; The choice goes to the person at the screen, whichever account the installer runs as.
; What their saver was before is kept under SAVERS_KEY, once per account: a second
; installation finds ours already chosen and keeps what was there before that.
Section "$(SecChoose)" SecChoose
    ${If} $SessionSid == ""
        Return
    ${EndIf}
    StrCpy $1 "$SessionSid\${DESKTOP_KEY}"
    StrCpy $2 "${SAVERS_KEY}\$SessionSid"
    ReadRegStr $0 HKU "$1" "SCRNSAVE.EXE"
    !insertmacro IsOurSaver $0 $3
    ClearErrors
    ReadRegDWORD $4 HKLM "$2" "Chosen"
    ${If} $3 = 0
    ${OrIf} ${Errors}
        DeleteRegKey HKLM "$2"
        ${If} $3 = 0
            ClearErrors
            ReadRegStr $0 HKU "$1" "SCRNSAVE.EXE"
            ${IfNot} ${Errors}
                WriteRegStr HKLM "$2" "SCRNSAVE.EXE" "$0"
            ${EndIf}
            ClearErrors
            ReadRegStr $0 HKU "$1" "ScreenSaveActive"
            ${IfNot} ${Errors}
                WriteRegStr HKLM "$2" "ScreenSaveActive" "$0"
            ${EndIf}
        ${EndIf}
        WriteRegDWORD HKLM "$2" "Chosen" 1
    ${EndIf}
    WriteRegStr HKU "$1" "SCRNSAVE.EXE" "$SYSDIR\Nivalis.scr"
    WriteRegStr HKU "$1" "ScreenSaveActive" "1"
SectionEnd

Section "-size"
    ; /G=0: only the folder's own files. $INSTDIR is a folder of ours, but what someone put
    ; in folders below it is not, and on a wrong choice a walk could take a whole drive.
    ${GetSize} "$INSTDIR" "/S=0K /G=0" $0 $1 $2
    ${GetSize} "$SYSDIR" "/M=Nivalis*.scr /S=0K /G=0" $1 $2 $3
    IntOp $0 $0 + $1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_OK|MB_ICONSTOP "$(Needs64)" /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
    SetShellVarContext all
    Call FindOwnUser
    Call FindSessionUser
    ${If} $SessionSid == ""
        ; Unticked and fixed: with no one to give it to, the choice would land in the
        ; installer's own account.
        SectionSetFlags ${SecChoose} ${SF_RO}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

; un.RestoreSaver VALUE: puts a value of the account's Desktop key ($1) back as the
; installation found it (kept under $2), or takes it away when there was none.
!macro RestoreSaverValue VALUE
    ClearErrors
    ReadRegStr $0 HKLM "$2" "${VALUE}"
    ${If} ${Errors}
        DeleteRegValue HKU "$1" "${VALUE}"
    ${Else}
        WriteRegStr HKU "$1" "${VALUE}" "$0"
    ${EndIf}
!macroend

; UninstallFont FILE VALUE: takes away what InstallFont noted as ours, and only that.
!macro UninstallFont FILE VALUE
    ReadRegDWORD $0 HKLM "${OWNED_FONTS_KEY}" "${FILE}"
    ${If} $0 = 1
    ${OrIf} $5 = 1
        System::Call 'gdi32::RemoveFontResourceW(w "$FONTS\${FILE}") i'
        Delete /REBOOTOK "$FONTS\${FILE}"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${OWNED_FONTS_KEY}" "${VALUE}"
    ReadRegStr $1 HKLM "${FONTS_KEY}" "${VALUE}"
    ${If} $0 = 1
    ${OrIf} $5 = 1
        ${If} $1 == "${FILE}"
            DeleteRegValue HKLM "${FONTS_KEY}" "${VALUE}"
        ${EndIf}
    ${EndIf}
!macroend

; Everything the installer made goes; the user's settings (HKCU\Software\Temper) stay.
Section "Uninstall"
    ; Each account's saver goes back to what it was, where ours is still the one chosen;
    ; a saver chosen since then is the user's own choice.
    StrCpy $3 0
    ${Do}
        EnumRegKey $4 HKLM "${SAVERS_KEY}" $3
        ${If} $4 == ""
            ${Break}
        ${EndIf}
        StrCpy $1 "$4\${DESKTOP_KEY}"
        StrCpy $2 "${SAVERS_KEY}\$4"
        ReadRegStr $0 HKU "$1" "SCRNSAVE.EXE"
        !insertmacro IsOurSaver $0 $5
        ${If} $5 = 1
            !insertmacro RestoreSaverValue "SCRNSAVE.EXE"
            !insertmacro RestoreSaverValue "ScreenSaveActive"
        ${EndIf}
        IntOp $3 $3 + 1
    ${Loop}
    ; Installed by a version that did not note the account: its own, as it did then.
    ${If} $3 = 0
        ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
        !insertmacro IsOurSaver $0 $5
        ${If} $5 = 1
            DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
        ${EndIf}
    ${EndIf}

    ; An earlier version's marker: both fonts and both values were its own.
    ReadRegDWORD $5 HKLM "${UNINSTALL_KEY}" "NivalisFonts"
    !insertmacro UninstallFont "PTS75F.ttf" "PT Sans Bold (TrueType)"
    !insertmacro UninstallFont "PTS76F.ttf" "PT Sans Bold Italic (TrueType)"
    SendMessage ${HWND_BROADCAST} ${WM_FONTCHANGE} 0 0 /TIMEOUT=2000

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
