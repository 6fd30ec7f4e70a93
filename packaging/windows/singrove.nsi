; The Windows installer of the Singrove tool, built on Linux with makensis (packaging/windows/
; CMakeLists.txt passes VERSION, PUBLISHER, HOMEPAGE, ICON, WINDOW_PROGRAM, COMMAND_PROGRAM and
; OUTFILE). It installs for the current user without an administrator's rights into
; %LOCALAPPDATA%\Programs\Singrove, or with /AllUsers for everyone into Program Files; /S installs
; without a window and /D=FOLDER chooses the folder. The user's PATH is edited by singrove.exe
; itself, so that a PATH of any length keeps every other entry.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Singrove"

Name "Singrove"
OutFile "${OUTFILE}"
BrandingText "Singrove ${VERSION}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 ProductName "Singrove"
VIAddVersionKey /LANG=0 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 CompanyName "${PUBLISHER}"
VIAddVersionKey /LANG=0 FileDescription "Singrove setup"
VIAddVersionKey /LANG=0 FileVersion "${VERSION}"
VIAddVersionKey /LANG=0 LegalCopyright "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\singrove-tool.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The first language is the one of systems in neither language; NSIS picks the system's own.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString NeedsAdministrator ${LANG_ENGLISH} \
  "Installing for all users needs an administrator. Run the installer as administrator, or without /AllUsers to install for yourself."
LangString NeedsAdministrator ${LANG_SIMPCHINESE} \
  "为所有用户安装需要管理员权限。请以管理员身份运行安装程序，或去掉 /AllUsers 只为自己安装。"

Var AllUsers  ; "1" when installed for all users

; Chooses the current user's or all users' folders and registry from /AllUsers on the command line.
!macro ChooseInstallMode un
Function ${un}ChooseInstallMode
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AllUsers" $R1
  ${If} ${Errors}
    StrCpy $AllUsers ""
    SetShellVarContext current
  ${Else}
    StrCpy $AllUsers "1"
    UserInfo::GetAccountType
    Pop $R2
    ${If} $R2 != "Admin"
      MessageBox MB_ICONSTOP "$(NeedsAdministrator)" /SD IDOK
      SetErrorLevel 740
      Quit
    ${EndIf}
    SetShellVarContext all
  ${EndIf}
FunctionEnd
!macroend
!insertmacro ChooseInstallMode ""
!insertmacro ChooseInstallMode "un."

Function .onInit
  Call ChooseInstallMode
  ; /D=FOLDER has set the folder already.
  ${If} $INSTDIR == ""
    ${If} $AllUsers == "1"
      StrCpy $INSTDIR "$PROGRAMFILES64\Singrove"
    ${Else}
      StrCpy $INSTDIR "$LOCALAPPDATA\Programs\Singrove"
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Singrove"
  SetOutPath "$INSTDIR"
  File "/oname=singrove-tool.exe" "${WINDOW_PROGRAM}"
  File "/oname=singrove.exe" "${COMMAND_PROGRAM}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Singrove.lnk" "$INSTDIR\singrove-tool.exe" "" \
    "$INSTDIR\singrove-tool.exe" 0

  StrCpy $R0 ""
  ${If} $AllUsers == "1"
    StrCpy $R0 " /AllUsers"
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Singrove"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\singrove-tool.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"$R0'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S$R0'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $R1 $R2 $R3
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $R1

  ; The folder on the user's PATH, for consoles opened from now on.
  nsExec::Exec '"$INSTDIR\singrove.exe" user-path add "$INSTDIR"'
  Pop $R0
SectionEnd

Function un.onInit
  Call un.ChooseInstallMode
FunctionEnd

; Takes away what the installer put there and the schedule of syncs; the archives, the follow
; list and the run log stay where they are.
Section "Uninstall"
  nsExec::Exec '"$INSTDIR\singrove.exe" schedule off'
  Pop $R0
  nsExec::Exec '"$INSTDIR\singrove.exe" user-path remove "$INSTDIR"'
  Pop $R0

  Delete "$SMPROGRAMS\Singrove.lnk"
  Delete "$INSTDIR\singrove-tool.exe"
  Delete "$INSTDIR\singrove.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
