; Installer of Orvanta Lumentra. Built by package.sh, which defines:
;   VERSION          1.0.10 (from the CMake project)
;   EDITION          the Edition value of the settings key
;   ICON             the program icon
;   INSTALL_FILES    generated: File lines for every file of the program folder
;   UNINSTALL_FILES  generated: Delete lines for the same files
;   UNINSTALL_DIRS   generated: RMDir lines for their folders, deepest first
;   OUTFILE          the installer to write
; The pictures welcome.bmp and header.bmp are drawn by tools/gen_assets.py.
; The installer is a 32-bit program like Lumentra itself: $PROGRAMFILES is the 32-bit folder on
; 64-bit Windows, and the uninstall entry lands in the 32-bit registry view where Windows looks
; for 32-bit programs. The settings key, which the program opens in the 64-bit view, is written
; in that view.

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma
; Lumentra refuses to run without administrator rights, and it is installed for every user.
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define PRODUCT "Orvanta Lumentra"
!define COMPANY "Orvanta"
!define SETTINGS_KEY "SOFTWARE\Orvanta\Orvanta Lumentra"
!define COMPANY_KEY "SOFTWARE\Orvanta"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvanta Lumentra"
; The program's single-instance mutex: while it exists the program runs and its files are in use.
!define PROGRAM_MUTEX "Orvanta_LM1"
!define SHORTCUT "${PRODUCT}.lnk"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COMPANY}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}/welcome.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}/welcome.bmp"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${__FILEDIR__}/header.bmp"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\lumentra.exe"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH

; Without a language dialog the installer takes the system's user-interface language when it
; has it, and the first one listed otherwise.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

!include "strings.nsh"

; ---- shared by installer and uninstaller -------------------------------------------------

!macro ADMIN_AND_NOT_RUNNING un
Function ${un}AdminAndNotRunning
  ; RequestExecutionLevel only asks for elevation; without UAC (or on XP) a limited account
  ; gets here as it is and could write neither the program folder nor the settings key.
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "$(MSG_NEED_ADMIN)" /SD IDOK
    SetErrorLevel 740
    Quit
  ${EndIf}
  ; A running Lumentra holds its files open. The mutex is opened with SYNCHRONIZE only, to ask.
  check_running:
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${PROGRAM_MUTEX}") p .r0'
  ${If} $0 P<> 0
    System::Call 'kernel32::CloseHandle(p r0)'
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(MSG_RUNNING)" /SD IDCANCEL IDRETRY check_running
    SetErrorLevel 5
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro ADMIN_AND_NOT_RUNNING ""
!insertmacro ADMIN_AND_NOT_RUNNING "un."

!macro SETTINGS_VIEW
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
!macroend

; ---- installer -----------------------------------------------------------------------------

Function .onInit
  Call AdminAndNotRunning
FunctionEnd

Section "!$(SEC_PROGRAM)" SecProgram
  SectionIn RO
  SetShellVarContext all

  ; An earlier version is removed first by its own uninstaller, silently (which keeps the
  ; backups and settings), so files it had and this version lacks do not stay behind.
  ReadRegStr $0 HKLM "${UNINST_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\uninstall.exe"
    DetailPrint "$(MSG_REMOVING_OLD)"
    ExecWait '"$0\uninstall.exe" /S _?=$0' $1
    Delete "$0\uninstall.exe"
    RMDir "$0"
  ${EndIf}

  SetOutPath "$INSTDIR"
  !include "${INSTALL_FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\lumentra.exe" "" "$INSTDIR\lumentra.exe" 0 \
    SW_SHOWNORMAL "" "$(DESC_SHORTCUT)"

  !insertmacro SETTINGS_VIEW
  WriteRegStr HKLM "${SETTINGS_KEY}" "Edition" "${EDITION}"
  SetRegView default

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\lumentra.exe,0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Section "$(SEC_DESKTOP)" SecDesktop
  SetShellVarContext all
  CreateShortCut "$DESKTOP\${SHORTCUT}" "$INSTDIR\lumentra.exe" "" "$INSTDIR\lumentra.exe" 0 \
    SW_SHOWNORMAL "" "$(DESC_SHORTCUT)"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "$(DESC_PROGRAM)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "$(DESC_DESKTOP)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; ---- uninstaller ---------------------------------------------------------------------------

Function un.onInit
  Call un.AdminAndNotRunning
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\${SHORTCUT}"
  Delete "$DESKTOP\${SHORTCUT}"
  DeleteRegKey HKLM "${UNINST_KEY}"

  ; What the program made and the user may still need: the registry backups that undo its
  ; changes to Windows settings, the copy of the hosts file, its own lists and report, and
  ; its settings. Kept unless the user says otherwise; silent removal always keeps them.
  ; (package.sh leaves the same files out of the package.)
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(MSG_REMOVE_DATA)" /SD IDNO IDYES remove_data IDNO keep_data
  remove_data:
    RMDir /r "$INSTDIR\Backups"
    Delete "$INSTDIR\data\hostsfile-backup"
    Delete "$INSTDIR\data\DC-Files2.txt"
    Delete "$INSTDIR\data\DC-Folders2.txt"
    Delete "$INSTDIR\IC_export.txt"
    !insertmacro SETTINGS_VIEW
    DeleteRegKey HKLM "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKLM "${COMPANY_KEY}"
    SetRegView default
  keep_data:

  ; Folders go only when empty: anything not ours stays with its folder.
  !include "${UNINSTALL_DIRS}"
  RMDir "$INSTDIR"
SectionEnd
