; quorrel-setup.exe: installs Quorrel's Windows programs under Program Files\Quorrel, adds a
; Start-menu entry, and registers an uninstaller with Add/Remove Programs. cmake/WindowsSetup.cmake
; runs it (target windows-packages):
;   makensis -DVERSION=<project version> -DFILES=<files.nsh> -DICON=<.ico> -DLICENSE=<text>
;            -DOUTFILE=<.exe> quorrel-setup.nsi
; files.nsh lists the files. `quorrel-setup.exe /S` installs silently (`/D=<folder>`, last, picks
; another folder); `uninstall.exe /S` removes it all silently.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include LogicLib.nsh
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorrel"
!define START_MENU "$SMPROGRAMS\Quorrel"

Name "Quorrel ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\Quorrel"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "Quorrel"
VIAddVersionKey /LANG=1033 "FileDescription" "Quorrel Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 Quorrel authors"

LicenseData "${LICENSE}"
Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetShellVarContext all
FunctionEnd

Section "Quorrel"
  SetOutPath "$INSTDIR"
  !insertmacro QUORREL_INSTALL_FILES
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The window when it is among the files, the README otherwise.
  CreateDirectory "${START_MENU}"
  ${If} ${FileExists} "$INSTDIR\quorrel.exe"
    CreateShortCut "${START_MENU}\Quorrel.lnk" "$INSTDIR\quorrel.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorrel.exe"
  ${Else}
    CreateShortCut "${START_MENU}\Quorrel README.lnk" "$INSTDIR\README.txt"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe"
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quorrel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Quorrel authors"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only the files the installer wrote go: a folder that holds anything else stays.
Section "Uninstall"
  !insertmacro QUORREL_REMOVE_FILES
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "${START_MENU}\Quorrel.lnk"
  Delete "${START_MENU}\Quorrel README.lnk"
  RMDir "${START_MENU}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
