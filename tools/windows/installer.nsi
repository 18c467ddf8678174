; The installer of handoff for Windows: per user, without administrator
; rights, into the user's programs folder, with a Start-menu entry and an
; uninstaller that removes, by name, what it put there. tools/windows/package
; gives VERSION, STAGE (the laid-out program), FILES (its list as Delete
; lines), ICON and OUTFILE.
; A 64-bit installer, as the program is: 64-bit Wine runs no 32-bit one.
Target amd64-unicode
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\handoff"

Name "handoff ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$LOCALAPPDATA\Programs\handoff"
InstallDirRegKey HKCU "${KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "handoff"
VIAddVersionKey "FileDescription" "handoff installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "MIT licence; Qt under the LGPL 3"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles
LicenseData "${STAGE}\LICENSE.txt"

Section
    SetShellVarContext current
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
SectionEnd

Section Uninstall
    SetShellVarContext current
    Delete "$SMPROGRAMS\handoff.lnk"
!include "${FILES}"
    Delete "$INSTDIR\uninstall.exe"
    ; Only if empty: a folder the user chose may hold files of their own.
    RMDir "$INSTDIR"
    DeleteRegKey HKCU "${KEY}"
SectionEnd
