; The Windows installer, per machine: the program's folder into Program Files, a Start menu
; entry, and an entry in the list of installed programs. make-packages.py runs makensis on it
; and defines VERSION, VERSION4 (four numbers), OUTFILE, ICON, SIZE_KB (the installed size)
; and FILES and UNFILES, the lists of what is installed and what is removed.

; The 64-bit stub: the default one is 32-bit.
Target amd64-unicode

!include MUI2.nsh
!include LogicLib.nsh

!define PRODUCT "Vantile"
!define DISPLAY_NAME "Vantile -グラフ用紙"
; As the program's version information names its maker.
!define PUBLISHER "Vantile developers"
!define SHORTCUT "$SMPROGRAMS\${DISPLAY_NAME}.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT}"
Caption "${DISPLAY_NAME} ${VERSION}"
BrandingText "${DISPLAY_NAME} ${VERSION}"
OutFile "${OUTFILE}"
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true
ManifestSupportedOS all
; Over an installed one, into the same folder.
InstallDir "$PROGRAMFILES64\${PRODUCT}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "2026 ${PUBLISHER}"
VIAddVersionKey /LANG=1041 "FileDescription" "${DISPLAY_NAME} のインストーラー"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Section
  SetShellVarContext all
  ; An earlier (or the same) version goes first, by its own uninstaller, so that nothing of
  ; it stays and the list of programs keeps one entry. _?= runs it in place and waits for it.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    ClearErrors
    ExecWait '"$0\uninstall.exe" /S _?=$0' $1
    ${If} ${Errors}
    ${OrIf} $1 <> 0
      MessageBox MB_OK|MB_ICONEXCLAMATION "インストール済みの ${PRODUCT} ($0) を削除できませんでした。" /SD IDOK
      Abort
    ${EndIf}
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}

  !include "${FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut starts the launcher, which starts the program in Documents\Vantile.
  SetOutPath "$INSTDIR"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\vantile-start.exe" "" "$INSTDIR\vantile.exe" 0 \
    SW_SHOWNORMAL "" "方眼紙に名前つきの点を打つ"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${DISPLAY_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vantile.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section Uninstall
  SetShellVarContext all
  Delete "${SHORTCUT}"
  ; Only the files it installed: a folder chosen by hand may hold others.
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; The point files stay. The launcher's folder of this user goes only when it is empty.
  SetShellVarContext current
  RMDir "$DOCUMENTS\${PRODUCT}"
SectionEnd
