; The QuelmPair installer: the delivered layout, per machine, into a folder that only administrators can
; change, with a Start-menu shortcut to chooser and an uninstaller that keeps the operator's data.
;
; Built by the dist target (delivery/CMakeLists.txt):
;   makensis -DVERSION=1.0.0 -DARCH=i686|x86_64 -DLAYOUT=<dist/arch> -DSOURCE=<project> -DOUTFILE=<setup.exe> QuelmPair.nsi
;
; chooser runs with administrator rights and starts QuelmPair.exe with them: a program or DLL that an
; operator's account could replace or put beside either would run with those rights. So the folder gets an
; ACL of its own (whatever folder /D= names), and the Users group may change two files alone: the model
; table, whose counter the program writes back, and the production record.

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
!define MUI_ABORTWARNING
; The language chosen at the first install is kept for later installs and for the uninstaller.
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${PRODUCT_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"
!define MUI_FINISHPAGE_NOAUTOCLOSE

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one a silent install takes when the system's is neither.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_RESERVEFILE_LANGDLL

LangString RunningText ${LANG_SIMPCHINESE} "QuelmPair 正在运行。请先关闭它，再继续。"
LangString RunningText ${LANG_ENGLISH} "QuelmPair is running. Close it first, then go on."
LangString Needs64Text ${LANG_SIMPCHINESE} "此安装程序用于 64 位 Windows。请使用 32 位（i686）安装程序。"
LangString Needs64Text ${LANG_ENGLISH} "This installer is for 64-bit Windows. Use the 32-bit (i686) installer."
LangString ShortcutText ${LANG_SIMPCHINESE} "写码对码工具：检查接收器并启动相应的工具"
LangString ShortcutText ${LANG_ENGLISH} "Code writing and pairing: checks the receivers and starts the matching tool"

Var AclResult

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
    !insertmacro MUI_LANGDLL_DISPLAY
    !insertmacro REFUSE_WHILE_RUNNING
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
    File "${LAYOUT}\${PROGRAM_FOLDER}\help.chm"
    ${If} $LANGUAGE == ${LANG_ENGLISH}
        File "/oname=language.xml" "${SOURCE}\tools\samples\language.en.xml"
    ${Else}
        File "${LAYOUT}\${PROGRAM_FOLDER}\language.xml"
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
    !insertmacro MUI_UNGETLANGUAGE
    !insertmacro REFUSE_WHILE_RUNNING
FunctionEnd

; Everything the installer put there goes; the model table and the production record stay, and with them
; the folders that hold them.
Section "Uninstall"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\chooser.exe"
    Delete "$INSTDIR\${PROGRAM_FOLDER}\QuelmPair.exe"
    Delete "$INSTDIR\${PROGRAM_FOLDER}\language.xml"
    Delete "$INSTDIR\${PROGRAM_FOLDER}\help.chm"
    ; What a counter save cut short leaves beside the model table.
    Delete "$INSTDIR\${PROGRAM_FOLDER}\QuelmPair.xml.saving"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR\${PROGRAM_FOLDER}"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    DeleteRegKey HKLM "${PRODUCT_KEY}"
SectionEnd
