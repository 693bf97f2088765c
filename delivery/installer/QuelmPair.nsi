; The QuelmPair installer: the delivered layout, per machine, into a folder that only administrators can
; change, with a Start-menu shortcut to chooser and an uninstaller that keeps the operator's data.
;
; Built by the dist target (delivery/CMakeLists.txt):
;   makensis -DVERSION=1.0.0 -DARCH=i686|x86_64 -DLAYOUT=<dist/arch> -DSOURCE=<project> -DOUTFILE=<setup.exe>
;            -DHELP_EN=<the English help.chm> QuelmPair.nsi
;
; chooser runs with administrator rights and starts QuelmPair.exe with them: a program or DLL that an
; operator's account could replace or put beside either would run with those rights. So the folder gets an
; ACL of its own (whatever folder /D= names), and the Users group may change two files alone: the model
; table, whose counter the program writes back, and the production record.
;
; A station that leases its serials from the line's store gets its station file QuelmPair-station.xml from
; the switches (see README):
;   /STORE="<ODBC connection string with Pwd={...}>"   written, the password sealed, by QuelmStation.exe
;   /STATION=<name in the store>  /LEASE=<1 to 32766>    optional, only with /STORE=
; The values reach QuelmStation.exe through its environment, never its command line, and no value is printed:
; the connection string holds the password. The file is for SYSTEM and Administrators alone; an install
; without /STORE= keeps it, the uninstaller removes it.

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!if "${ARCH}" == "x86_64"
    Target amd64-unicode
!else
    Target x86-unicode
!endif

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "x64.nsh"

!define PRODUCT "QuelmPair"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define PRODUCT_KEY "Software\${PRODUCT}"
!define PROGRAM_FOLDER "Amber24"
; Well-known SIDs: names are localised ("Users" is "用户" on a Chinese system), SIDs are not.
!define SID_SYSTEM "*S-1-5-18"
!define SID_ADMINISTRATORS "*S-1-5-32-544"
!define SID_USERS "*S-1-5-32-545"
!define STATION_FILE "QuelmPair-station.xml"
!define LEASE_MAX 32766

; The launcher is the program operators start; a layout built without it starts QuelmPair directly.
!if /FileExists "${LAYOUT}\chooser.exe"
    !define START_PROGRAM "chooser.exe"
!else
    !define START_PROGRAM "${PROGRAM_FOLDER}\QuelmPair.exe"
!endif

Name "${PRODUCT}"
OutFile "${OUTFILE}"
!if "${ARCH}" == "x86_64"
    InstallDir "$PROGRAMFILES64\${PRODUCT}"
!else
    InstallDir "$PROGRAMFILES\${PRODUCT}"
!endif
InstallDirRegKey HKLM "${PRODUCT_KEY}" "InstallDir"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT} ${VERSION} (${ARCH}) Setup"
VIAddVersionKey /LANG=0 "LegalCopyright" "Quelm"

!define MUI_ICON "${SOURCE}\skin\QuelmPair.ico"
!define MUI_UNICON "${SOURCE}\skin\QuelmPair.ico"
; Our side panels (tools/skin/generate_installer_art.py), not NSIS's stock picture.
!define MUI_WELCOMEFINISHPAGE_BITMAP "${SOURCE}\skin\installer\welcome.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${SOURCE}\skin\installer\uninstall.bmp"
!define MUI_ABORTWARNING
; The language chosen at an install is the default of the next one and the uninstaller's language. Every
; interactive install asks again: the language also picks the program's texts, which a reinstall may change.
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${PRODUCT_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"
!define MUI_LANGDLL_ALWAYSSHOW
; Both languages whatever the system's code page: the installer is Unicode.
!define MUI_LANGDLL_ALLLANGUAGES
; The question in the language the installer starts in, the system's (LangDLL's own text is English only).
!define MUI_LANGDLL_WINDOWTITLE "$(LanguageTitle)"
!define MUI_LANGDLL_INFO "$(LanguageText)"
!define MUI_FINISHPAGE_NOAUTOCLOSE

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(RunText)"
!define MUI_FINISHPAGE_RUN_FUNCTION StartProgram
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(UninstallKeepsText)"
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$(UninstallDoneText)"
!insertmacro MUI_UNPAGE_FINISH

; A system in neither language gets English (USE_SYSTEM_LANGUAGE).
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString LanguageTitle ${LANG_SIMPCHINESE} "安装语言"
LangString LanguageTitle ${LANG_ENGLISH} "Installer Language"
LangString LanguageText ${LANG_SIMPCHINESE} "请选择安装程序的语言。QuelmPair 的界面文字也使用该语言。"
LangString LanguageText ${LANG_ENGLISH} "Please select a language. QuelmPair's texts will be in it too."
LangString RunText ${LANG_SIMPCHINESE} "启动 QuelmPair"
LangString RunText ${LANG_ENGLISH} "Start QuelmPair"
LangString UninstallKeepsText ${LANG_SIMPCHINESE} "将从下面的文件夹中删除 QuelmPair。型号表 QuelmPair.xml 和生产记录 QuelmPair-log.csv 保留在 $INSTDIR\${PROGRAM_FOLDER} 中。"
LangString UninstallKeepsText ${LANG_ENGLISH} "QuelmPair will be removed from the folder below. The model table QuelmPair.xml and the production record QuelmPair-log.csv stay in $INSTDIR\${PROGRAM_FOLDER}."
LangString UninstallDoneText ${LANG_SIMPCHINESE} "QuelmPair 已从计算机中删除。$\r$\n$\r$\n以下两个文件已保留：$\r$\n    QuelmPair.xml（型号表）$\r$\n    QuelmPair-log.csv（生产记录）$\r$\n所在文件夹：$\r$\n    $INSTDIR\${PROGRAM_FOLDER}$\r$\n$\r$\n单击 [完成(F)] 关闭此向导。"
LangString UninstallDoneText ${LANG_ENGLISH} "QuelmPair has been removed from your computer.$\r$\n$\r$\nThese two files were kept:$\r$\n    QuelmPair.xml (the model table)$\r$\n    QuelmPair-log.csv (the production record)$\r$\nin the folder:$\r$\n    $INSTDIR\${PROGRAM_FOLDER}$\r$\n$\r$\nClick Finish to close this wizard."
LangString UninstallKeptDetail ${LANG_SIMPCHINESE} "保留：$INSTDIR\${PROGRAM_FOLDER}\QuelmPair.xml、QuelmPair-log.csv"
LangString UninstallKeptDetail ${LANG_ENGLISH} "Kept: $INSTDIR\${PROGRAM_FOLDER}\QuelmPair.xml, QuelmPair-log.csv"

LangString RunningText ${LANG_SIMPCHINESE} "QuelmPair 正在运行。请先关闭它，再继续。"
LangString RunningText ${LANG_ENGLISH} "QuelmPair is running. Close it first, then go on."
LangString Needs64Text ${LANG_SIMPCHINESE} "此安装程序用于 64 位 Windows。请使用 32 位（i686）安装程序。"
LangString Needs64Text ${LANG_ENGLISH} "This installer is for 64-bit Windows. Use the 32-bit (i686) installer."
LangString ShortcutText ${LANG_SIMPCHINESE} "写码对码工具：检查接收器并启动相应的工具"
LangString ShortcutText ${LANG_ENGLISH} "Code writing and pairing: checks the receivers and starts the matching tool"
LangString LeaseText ${LANG_SIMPCHINESE} "/LEASE= 须为 1 到 ${LEASE_MAX} 之间的整数。未安装任何内容。"
LangString LeaseText ${LANG_ENGLISH} "/LEASE= takes a whole number from 1 to ${LEASE_MAX}. Nothing was installed."
LangString StoreMissingText ${LANG_SIMPCHINESE} "/STORE= 缺少连接字符串（/STATION= 和 /LEASE= 须与 /STORE= 一起使用）。未安装任何内容。"
LangString StoreMissingText ${LANG_ENGLISH} "/STORE= names no connection string (/STATION= and /LEASE= go with /STORE=). Nothing was installed."
LangString StationFailedText ${LANG_SIMPCHINESE} "无法写入站点文件 ${STATION_FILE}（QuelmStation.exe 返回 $StationResult）。请检查 /STORE= 的值后重新安装。"
LangString StationFailedText ${LANG_ENGLISH} "The station file ${STATION_FILE} could not be written (QuelmStation.exe gave $StationResult). Check the /STORE= value and install again."

Var AclResult
; The station switches; StoreGiven is 1 when /STORE= is on the command line.
Var StoreGiven
Var StoreValue
Var StationValue
Var LeaseValue
Var StationResult

; The program's single-instance mutex: files of a running copy cannot be replaced or removed.
!macro REFUSE_WHILE_RUNNING
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "QUELMPAIR") p .r0'
    ${If} $0 P<> 0
        System::Call 'kernel32::CloseHandle(p r0)'
        MessageBox MB_OK|MB_ICONEXCLAMATION "$(RunningText)" /SD IDOK
        SetErrorLevel 5
        Abort
    ${EndIf}
!macroend

; The installer starts in the user's interface language when it has it; a Chinese one of any region reads the
; simplified texts best, and any other language reads English better than Chinese.
!macro USE_SYSTEM_LANGUAGE
    System::Call 'kernel32::GetUserDefaultUILanguage() i .r0'
    IntOp $0 $0 & 0x3FF
    ${If} $0 = 0x04
        StrCpy $LANGUAGE ${LANG_SIMPCHINESE}
    ${Else}
        StrCpy $LANGUAGE ${LANG_ENGLISH}
    ${EndIf}
!macroend

; icacls answers in the system's language and its exit code says whether it worked.
!macro ICACLS ARGUMENTS
    nsExec::ExecToLog '"$SYSDIR\icacls.exe" ${ARGUMENTS}'
    Pop $AclResult
    DetailPrint `icacls ${ARGUMENTS}: $AclResult`
!macroend

Function .onInit
    SetShellVarContext all
    !if "${ARCH}" == "x86_64"
        ${IfNot} ${RunningX64}
            MessageBox MB_OK|MB_ICONSTOP "$(Needs64Text)" /SD IDOK
            SetErrorLevel 2
            Abort
        ${EndIf}
        SetRegView 64
    !endif
    ; The system's language first: the question is asked in it, and an earlier install's choice, read from
    ; the registry, then becomes the default answer.
    !insertmacro USE_SYSTEM_LANGUAGE
    !insertmacro MUI_LANGDLL_DISPLAY
    !insertmacro REFUSE_WHILE_RUNNING
    Call ReadStationSwitches
FunctionEnd

; The finish page's "Start QuelmPair": chooser through the shell, as the Start-menu shortcut starts it. Its
; manifest asks for administrator rights, which the installer holds already, so no second prompt comes.
Function StartProgram
    ExecShell "open" "$INSTDIR\${START_PROGRAM}"
FunctionEnd

; Before anything is written: a station switch that cannot be used fails the install with exit code 2.
Function ReadStationSwitches
    ${GetParameters} $0
    StrCpy $StoreGiven 0
    ClearErrors
    ${GetOptions} $0 "/STORE=" $StoreValue
    ${IfNot} ${Errors}
        StrCpy $StoreGiven 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $0 "/STATION=" $StationValue
    ${If} ${Errors}
        StrCpy $StationValue ""
    ${EndIf}
    ClearErrors
    ${GetOptions} $0 "/LEASE=" $LeaseValue
    ${If} ${Errors}
        StrCpy $LeaseValue ""
    ${EndIf}
    ${If} $StoreGiven == 1
    ${OrIf} $StationValue != ""
    ${OrIf} $LeaseValue != ""
        ${If} $StoreValue == ""
            MessageBox MB_OK|MB_ICONSTOP "$(StoreMissingText)" /SD IDOK
            SetErrorLevel 2
            Abort
        ${EndIf}
    ${EndIf}
    ${If} $LeaseValue != ""
        ; Digits only: the number read back must spell the switch's text (no sign, no 0x, no leading zero).
        IntOp $1 $LeaseValue + 0
        ${If} "$1" != "$LeaseValue"
        ${OrIf} $1 < 1
        ${OrIf} $1 > ${LEASE_MAX}
            MessageBox MB_OK|MB_ICONSTOP "$(LeaseText)" /SD IDOK
            SetErrorLevel 2
            Abort
        ${EndIf}
    ${EndIf}
FunctionEnd

; The station file through QuelmStation.exe: the values in its environment for that one run, then gone again.
; Only the exit code is printed; the connection string holds the password.
Function WriteStationFile
    StrCpy $1 $StoreValue
    System::Call 'kernel32::SetEnvironmentVariable(t "QUELM_STATION_STORE", t r1)'
    ${If} $StationValue != ""
        StrCpy $1 $StationValue
        System::Call 'kernel32::SetEnvironmentVariable(t "QUELM_STATION_NAME", t r1)'
    ${EndIf}
    ${If} $LeaseValue != ""
        StrCpy $1 $LeaseValue
        System::Call 'kernel32::SetEnvironmentVariable(t "QUELM_STATION_LEASE", t r1)'
    ${EndIf}
    StrCpy $1 ""
    nsExec::Exec '"$INSTDIR\${PROGRAM_FOLDER}\QuelmStation.exe" --write'
    Pop $StationResult
    System::Call 'kernel32::SetEnvironmentVariable(t "QUELM_STATION_STORE", p 0)'
    System::Call 'kernel32::SetEnvironmentVariable(t "QUELM_STATION_NAME", p 0)'
    System::Call 'kernel32::SetEnvironmentVariable(t "QUELM_STATION_LEASE", p 0)'
    DetailPrint "QuelmStation.exe --write: $StationResult"
    ${If} $StationResult != 0
        MessageBox MB_OK|MB_ICONSTOP "$(StationFailedText)" /SD IDOK
        SetErrorLevel 3
        Abort
    ${EndIf}
    ; The file holds the sealed password: SYSTEM and Administrators alone, nothing inherited from the folder.
    !insertmacro ICACLS '"$INSTDIR\${PROGRAM_FOLDER}\${STATION_FILE}" /inheritance:r /grant:r ${SID_SYSTEM}:F ${SID_ADMINISTRATORS}:F'
FunctionEnd

Section "QuelmPair" SectionProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    ; The folder is locked before anything lands in it: SYSTEM and Administrators change it, Users read
    ; and run it; nothing is inherited from a parent that others may write to.
    !insertmacro ICACLS '"$INSTDIR" /inheritance:r /grant:r ${SID_SYSTEM}:(OI)(CI)F ${SID_ADMINISTRATORS}:(OI)(CI)F ${SID_USERS}:(OI)(CI)RX'

    !if /FileExists "${LAYOUT}\chooser.exe"
        File "${LAYOUT}\chooser.exe"
    !endif
    SetOutPath "$INSTDIR\${PROGRAM_FOLDER}"
    File "${LAYOUT}\${PROGRAM_FOLDER}\QuelmPair.exe"
    File "${LAYOUT}\${PROGRAM_FOLDER}\QuelmStation.exe"
    ; The texts and the help in the language chosen; the layout's are the Chinese ones.
    ${If} $LANGUAGE == ${LANG_ENGLISH}
        File "/oname=language.xml" "${SOURCE}\tools\samples\language.en.xml"
        File "/oname=help.chm" "${HELP_EN}"
    ${Else}
        File "${LAYOUT}\${PROGRAM_FOLDER}\language.xml"
        File "${LAYOUT}\${PROGRAM_FOLDER}\help.chm"
    ${EndIf}
    ; The operator's model table and production record survive an install over an earlier one.
    SetOverwrite off
    File "${LAYOUT}\${PROGRAM_FOLDER}\QuelmPair.xml"
    SetOverwrite on
    ${IfNot} ${FileExists} "$INSTDIR\${PROGRAM_FOLDER}\QuelmPair-log.csv"
        ; Made here because operators may not create files in the folder: the program appends to it.
        FileOpen $0 "$INSTDIR\${PROGRAM_FOLDER}\QuelmPair-log.csv" w
        FileClose $0
    ${EndIf}
    !insertmacro ICACLS '"$INSTDIR\${PROGRAM_FOLDER}\QuelmPair.xml" /grant ${SID_USERS}:M'
    !insertmacro ICACLS '"$INSTDIR\${PROGRAM_FOLDER}\QuelmPair-log.csv" /grant ${SID_USERS}:M'
    ; An install without /STORE= leaves an earlier station file as it is.
    ${If} $StoreGiven == 1
        Call WriteStationFile
    ${EndIf}

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${START_PROGRAM}" "" "$INSTDIR\${START_PROGRAM}" 0 \
        SW_SHOWNORMAL "" "$(ShortcutText)"

    WriteRegStr HKLM "${PRODUCT_KEY}" "InstallDir" "$INSTDIR"
    ; Also on a silent install, which skips the pages that would save it.
    WriteRegStr HKLM "${MUI_LANGDLL_REGISTRY_KEY}" "${MUI_LANGDLL_REGISTRY_VALUENAME}" "$LANGUAGE"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quelm"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM_FOLDER}\QuelmPair.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    IntFmt $0 "0x%08X" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function un.onInit
    SetShellVarContext all
    !if "${ARCH}" == "x86_64"
        SetRegView 64
    !endif
    !insertmacro USE_SYSTEM_LANGUAGE
    !insertmacro MUI_UNGETLANGUAGE
    !insertmacro REFUSE_WHILE_RUNNING
FunctionEnd

; Everything the installer put there goes, the station file too; the model table and the production record stay, and with them
; the folders that hold them.
Section "Uninstall"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\chooser.exe"
    Delete "$INSTDIR\${PROGRAM_FOLDER}\QuelmPair.exe"
    Delete "$INSTDIR\${PROGRAM_FOLDER}\QuelmStation.exe"
    ; The station file goes: it holds the store's password, sealed for this computer.
    Delete "$INSTDIR\${PROGRAM_FOLDER}\${STATION_FILE}"
    Delete "$INSTDIR\${PROGRAM_FOLDER}\${STATION_FILE}.saving"
    Delete "$INSTDIR\${PROGRAM_FOLDER}\language.xml"
    Delete "$INSTDIR\${PROGRAM_FOLDER}\help.chm"
    ; What a counter save cut short leaves beside the model table.
    Delete "$INSTDIR\${PROGRAM_FOLDER}\QuelmPair.xml.saving"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR\${PROGRAM_FOLDER}"
    RMDir "$INSTDIR"
    DetailPrint "$(UninstallKeptDetail)"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${PRODUCT_KEY}"
SectionEnd
