; The installer of handoff for Windows: per user, without administrator
; rights, into the user's programs folder, with a Start-menu entry and an
; uninstaller that removes, by name, what it put there. It replaces an
; earlier install of handoff wherever that is, and writes nothing while
; handoff runs from there. tools/windows/package gives VERSION, STAGE (the
; laid-out program), FILES (its list as Delete lines), ICON, WIZARD (the
; bitmap of the first and last pages) and OUTFILE.
;
; Exit codes: 0 done, 1 cancelled by the user, 2 stopped by an error, 3
; handoff is running (only in silent mode: otherwise the user is asked to
; close it).
; A 64-bit installer, as the program is: 64-bit Wine runs no 32-bit one.
Target amd64-unicode
RequestExecutionLevel user
; Drawn at the screen's DPI, not stretched from 96 per inch.
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\handoff"
!define RUNNING 3

Name "handoff ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\handoff"
InstallDirRegKey HKCU "${KEY}" "InstallLocation"
; Where NSIS names itself.
BrandingText "handoff ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "handoff"
VIAddVersionKey "FileDescription" "handoff installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "MIT licence; Qt under the LGPL 3"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE AskToCloseRunning
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\handoff.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Run handoff"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Whether handoff.exe in DIR is running: Windows does not let a running
; program's file be opened for writing. Leaves "running" or "" on the stack.
!macro IsRunning DIR
    Push ""
    ${If} ${FileExists} "${DIR}\handoff.exe"
        ClearErrors
        FileOpen $R9 "${DIR}\handoff.exe" a
        ${If} ${Errors}
            Pop $R9
            Push "running"
        ${Else}
            FileClose $R9
        ${EndIf}
    ${EndIf}
!macroend

; Asks the user to close handoff where it runs from DIR until it is closed
; or the user gives up (then ABORT); in silent mode, ends with exit code 3.
!macro AskToClose DIR ABORT
    ${Do}
        !insertmacro IsRunning "${DIR}"
        Pop $R8
        ${If} $R8 == ""
            ${Break}
        ${EndIf}
        ${If} ${Silent}
            SetErrorLevel ${RUNNING}
            Quit
        ${EndIf}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "handoff is running from $\"${DIR}$\".$\r$\n$\r$\nClose it, then click Retry." IDRETRY +2
        ${ABORT}
    ${Loop}
!macroend

Var Earlier ; the folder of an earlier install, if there is one

Function .onInit
    ReadRegStr $Earlier HKCU "${KEY}" "InstallLocation"
    ${If} ${Silent}
        Call AskToCloseRunning
    ${EndIf}
FunctionEnd

; Before anything is written: where it is installed, and where an earlier
; install is.
Function AskToCloseRunning
    !insertmacro AskToClose "$INSTDIR" Abort
    ${If} $Earlier != ""
    ${AndIf} $Earlier != $INSTDIR
        !insertmacro AskToClose "$Earlier" Abort
    ${EndIf}
FunctionEnd

Section
    SetShellVarContext current
    ; An earlier install goes first, by its own uninstaller, run in place
    ; (_?=) so that this waits for it: one program and one entry remain,
    ; and no file the new one lacks.
    ${If} $Earlier != ""
    ${AndIf} ${FileExists} "$Earlier\uninstall.exe"
        ExecWait '"$Earlier\uninstall.exe" /S _?=$Earlier'
        Delete "$Earlier\uninstall.exe"
        RMDir "$Earlier"
    ${EndIf}
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "$SMPROGRAMS\handoff.lnk" "$INSTDIR\handoff.exe"
    WriteRegStr HKCU "${KEY}" "DisplayName" "handoff"
    WriteRegStr HKCU "${KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${KEY}" "DisplayIcon" "$INSTDIR\handoff.exe"
    WriteRegStr HKCU "${KEY}" "Publisher" "The handoff developers"
    WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
    ; In KB, as Apps shows it.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKCU "${KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
    !insertmacro AskToClose "$INSTDIR" Quit
FunctionEnd

Section Uninstall
    SetShellVarContext current
    Delete "$SMPROGRAMS\handoff.lnk"
!include "${FILES}"
    Delete "$INSTDIR\uninstall.exe"
    ; Only if empty: a folder the user chose may hold files of their own.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${KEY}"
SectionEnd
