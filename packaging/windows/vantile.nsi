; The Windows installer. With administrator rights it installs for every user of the machine
; (Program Files, the common Start menu, HKLM); without them, or with /CurrentUser, for the
; user who runs it (%LOCALAPPDATA%\Programs, the user's own Start menu, HKCU), and Windows
; asks no one for rights. It adds a Start menu entry, the file type of .kq files and an entry
; in the list of installed programs; the uninstaller it writes takes all of that away.
;
; make-packages.py runs makensis on it and defines VERSION, VERSION4 (four numbers),
; OUTFILE, ICON, LICENCE (the program's licence), SIZE_KB (the installed size) and FILES
; and UNFILES, the lists of what is installed and what is removed.
;
; Exit status, also with /S: 0 done, 1 cancelled, 2 a failed step, 3 Windows before 10,
; 4 Vantile is running, 5 a newer version is installed, 6 /AllUsers without rights.

; The 64-bit stub: the default one is 32-bit.
Target amd64-unicode

!include MUI2.nsh
!include LogicLib.nsh
!include WinVer.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!define PRODUCT "Vantile"
!define DISPLAY_NAME "Vantile -グラフ用紙"
; As the program's version information names its maker.
!define PUBLISHER "Vantile developers"
!define SHORTCUT "$SMPROGRAMS\${DISPLAY_NAME}.lnk"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The file type of the point files, in the classes of the machine or of the user.
!define CLASSES "Software\Classes"
!define PROGID "Vantile.kq"
!define TYPE_NAME "点の座標データ"

!define EXIT_FAILED 2
!define EXIT_OLD_WINDOWS 3
!define EXIT_RUNNING 4
!define EXIT_NEWER 5
!define EXIT_NO_RIGHTS 6

Name "${PRODUCT}"
Caption "${DISPLAY_NAME} ${VERSION}"
BrandingText "${DISPLAY_NAME} ${VERSION}"
OutFile "${OUTFILE}"
SetCompressor /SOLID lzma
; An administrator is asked to raise the installer to administrator; anyone else runs it
; as themselves, with no prompt.
RequestExecutionLevel highest
ManifestDPIAware true
ManifestSupportedOS Win10

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}. MIT License."
VIAddVersionKey /LANG=1041 "FileDescription" "${DISPLAY_NAME} のインストーラー"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"

; "AllUsers" or "CurrentUser", and whether this user has administrator rights.
Var Mode
Var Admin

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

!macro Refuse STATUS TEXT
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel ${STATUS}
  Quit
!macroend

!macro UseMode MODE
  StrCpy $Mode ${MODE}
  ${If} $Mode == AllUsers
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

; Whether the user has administrator rights now (as Windows raised the installer to them).
!macro ReadRights
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    StrCpy $Admin 1
  ${Else}
    StrCpy $Admin 0
  ${EndIf}
!macroend

; Waits while the vantile.exe in FOLDER runs: a running program cannot be opened for
; writing. Retry looks again; Cancel, and silent mode, end the run before anything changed.
!macro WaitUntilClosed FOLDER
  Push "${FOLDER}"
  !ifdef __UNINSTALL__
    Call un.WaitUntilClosed
  !else
    Call WaitUntilClosed
  !endif
!macroend
!macro WaitUntilClosedFunction UN
  Function ${UN}WaitUntilClosed
    Exch $R0
    Push $R1
    ${Do}
      ${IfNot} ${FileExists} "$R0\vantile.exe"
        ${Break}
      ${EndIf}
      ClearErrors
      FileOpen $R1 "$R0\vantile.exe" a
      ${IfNot} ${Errors}
        FileClose $R1
        ${Break}
      ${EndIf}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${PRODUCT} ($R0) が動いています。${PRODUCT} のウィンドウをすべて閉じてから「再試行」を押してください。" \
        /SD IDCANCEL IDRETRY again
      SetErrorLevel ${EXIT_RUNNING}
      Quit
      again:
    ${Loop}
    Pop $R1
    Pop $R0
  FunctionEnd
!macroend
!insertmacro WaitUntilClosedFunction ""
!insertmacro WaitUntilClosedFunction "un."

Function .onInit
  ${IfNot} ${AtLeastWin10}
    !insertmacro Refuse ${EXIT_OLD_WINDOWS} \
      "${DISPLAY_NAME} は Windows 10 と Windows 11 で動きます。このバージョンの Windows にはインストールできません。"
  ${EndIf}
  !insertmacro ReadRights

  ; The kind of install: as asked, else for all users with rights and for this user
  ; without; an administrator who has only a per-user copy updates that one.
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${IfNot} ${Errors}
    ${If} $Admin != 1
      !insertmacro Refuse ${EXIT_NO_RIGHTS} \
        "すべてのユーザーのためにインストールするには、管理者の権限が要ります。"
    ${EndIf}
    !insertmacro UseMode AllUsers
  ${Else}
    ClearErrors
    ${GetOptions} $R0 "/CurrentUser" $R1
    ${IfNot} ${Errors}
      !insertmacro UseMode CurrentUser
    ${ElseIf} $Admin == 1
      ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
      ReadRegStr $R2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
      ${If} $R1 == ""
      ${AndIf} $R2 != ""
        !insertmacro UseMode CurrentUser
      ${Else}
        !insertmacro UseMode AllUsers
      ${EndIf}
    ${Else}
      !insertmacro UseMode CurrentUser
    ${EndIf}
  ${EndIf}

  ; An older version does not replace a newer one.
  ReadRegStr $R1 SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $R1 != ""
    ${VersionCompare} "${VERSION}" "$R1" $R2
    ${If} $R2 == 2
      !insertmacro Refuse ${EXIT_NEWER} \
        "${DISPLAY_NAME} の新しいバージョン $R1 がインストールされています。古いバージョン ${VERSION} で置き換えることはできません。"
    ${EndIf}
  ${EndIf}

  ; The folder: /D= as given, else where this kind of install already is, else the default.
  ${If} $INSTDIR == ""
    ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $INSTDIR == ""
    ${If} $Mode == AllUsers
      StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    ${Else}
      GetKnownFolderPath $R1 {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB} ; FOLDERID_UserProgramFiles
      ${If} $R1 == ""
        StrCpy $R1 "$LOCALAPPDATA\Programs"
      ${EndIf}
      StrCpy $INSTDIR "$R1\${PRODUCT}"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section
  ; Nothing is touched while the program runs, here or in the copy being replaced.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  !insertmacro WaitUntilClosed "$INSTDIR"
  ${If} $0 != ""
    !insertmacro WaitUntilClosed "$0"
  ${EndIf}

  ; An earlier (or the same) version goes first, by its own uninstaller, so that nothing of
  ; it stays and the list of programs keeps one entry. _?= runs it in place and waits for it.
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    ClearErrors
    ExecWait '"$0\uninstall.exe" /S _?=$0' $1
    ${If} ${Errors}
    ${OrIf} $1 <> 0
      MessageBox MB_OK|MB_ICONEXCLAMATION "インストール済みの ${PRODUCT} ($0) を削除できませんでした。" /SD IDOK
      SetErrorLevel ${EXIT_FAILED}
      Quit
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

  ; Opening a .kq file starts the program in that file's folder, through the launcher.
  WriteRegStr SHCTX "${CLASSES}\${PROGID}" "" "${TYPE_NAME}"
  WriteRegStr SHCTX "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\vantile.exe,0"
  WriteRegStr SHCTX "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\vantile-start.exe" "%1"'
  WriteRegStr SHCTX "${CLASSES}\.kq" "" "${PROGID}"
  WriteRegStr SHCTX "${CLASSES}\.kq\OpenWithProgids" "${PROGID}" ""
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)' ; SHCNE_ASSOCCHANGED

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${DISPLAY_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vantile.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" ${SIZE_KB}
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  ; The uninstaller removes the install it belongs to: the kind whose entry names its
  ; folder, else the kind its folder says.
  !insertmacro ReadRights
  ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R1 == $INSTDIR
    !insertmacro UseMode CurrentUser
  ${ElseIf} $R2 == $INSTDIR
    !insertmacro UseMode AllUsers
  ${Else}
    SetShellVarContext current
    StrLen $R3 "$LOCALAPPDATA\"
    StrCpy $R4 $INSTDIR $R3
    ${If} $R4 == "$LOCALAPPDATA\"
      !insertmacro UseMode CurrentUser
    ${Else}
      !insertmacro UseMode AllUsers
    ${EndIf}
  ${EndIf}
  ${If} $Mode == AllUsers
  ${AndIf} $Admin != 1
    !insertmacro Refuse ${EXIT_NO_RIGHTS} \
      "すべてのユーザーのための ${PRODUCT} を削除するには、管理者の権限が要ります。"
  ${EndIf}
FunctionEnd

Section Uninstall
  !insertmacro WaitUntilClosed "$INSTDIR"
  Delete "${SHORTCUT}"
  ; Only the files it installed: a folder chosen by hand may hold others.
  !include "${UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  ; The file type goes, but .kq stays with a program that has taken it since.
  DeleteRegKey SHCTX "${CLASSES}\${PROGID}"
  DeleteRegValue SHCTX "${CLASSES}\.kq\OpenWithProgids" "${PROGID}"
  DeleteRegKey /IfEmpty SHCTX "${CLASSES}\.kq\OpenWithProgids"
  ReadRegStr $0 SHCTX "${CLASSES}\.kq" ""
  ${If} $0 == "${PROGID}"
    DeleteRegValue SHCTX "${CLASSES}\.kq" ""
  ${EndIf}
  DeleteRegKey /IfEmpty SHCTX "${CLASSES}\.kq"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)' ; SHCNE_ASSOCCHANGED

  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; The point files stay. The launcher's folder of this user goes only when it is empty.
  SetShellVarContext current
  RMDir "$DOCUMENTS\${PRODUCT}"
SectionEnd
