; The Windows installer: the shipped program folder installed for the current user alone
; (no administrator rights), with shortcuts on the Start menu and the desktop and an entry
; in the user's list of installed programs. The uninstaller removes what it put there and
; what updates left, nothing else: pictures saved to the desktop and pictures the user
; added to "images" stay.
; makensis -INPUTCHARSET UTF8 -DVERSION=... -DSHIP=<folder> -DICON=<ico> -DSHIPPED=<nsh> -DOUTFILE=<exe>
Unicode true
RequestExecutionLevel user
SetCompressor /SOLID lzma
ManifestDPIAware true

!include MUI2.nsh
!include "${SHIPPED}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zanvo"

Name "Zanvo"
BrandingText "Zanvo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Zanvo"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\zanvo.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

; A running program cannot be replaced or removed: Windows keeps a running program's file
; from being opened for writing. Until the user has closed it (or given up), nothing is
; written; a silent run gives up at once.
!macro WaitForClosedEditor un
  Function ${un}WaitForClosedEditor
    IfFileExists "$INSTDIR\zanvo.exe" 0 closed
  retry:
    ClearErrors
    FileOpen $0 "$INSTDIR\zanvo.exe" a
    IfErrors 0 open
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Zanvo 正在运行。请先关闭 Zanvo，再点击“重试”。" /SD IDCANCEL IDRETRY retry
    SetErrorLevel 2
    Quit
  open:
    FileClose $0
  closed:
  FunctionEnd
!macroend
!insertmacro WaitForClosedEditor ""
!insertmacro WaitForClosedEditor "un."

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductName" "Zanvo"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileDescription" "Zanvo"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_SIMPCHINESE} "LegalCopyright" "Copyright (C) 2016 Zanvo"

Section
  SetShellVarContext current
  Call WaitForClosedEditor
  SetOutPath "$INSTDIR"
  !insertmacro InstallPrograms
  SetOutPath "$INSTDIR\images"
  !insertmacro InstallPresets
  ; The update component writes the release notes here and does not create it.
  CreateDirectory "$INSTDIR\date"

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Zanvo.lnk" "$INSTDIR\zanvo.exe"
  CreateShortcut "$DESKTOP\Zanvo.lnk" "$INSTDIR\zanvo.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Zanvo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zanvo.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Zanvo"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.WaitForClosedEditor
  Delete "$DESKTOP\Zanvo.lnk"
  Delete "$SMPROGRAMS\Zanvo.lnk"

  !insertmacro RemovePrograms
  !insertmacro RemovePresets
  ; The release notes of the last check, written by the update component, and what an
  ; update leaves: the program it replaced and a download it gave up.
  Delete "$INSTDIR\date\updatelog.txt"
  Delete "$INSTDIR\zanvo.exe.old"
  Delete "$INSTDIR\zanvo.download"
  Delete "$INSTDIR\uninstall.exe"
  ; Folders go only when empty: pictures the user added to "images" keep theirs.
  RMDir "$INSTDIR\date"
  RMDir "$INSTDIR\images"
  RMDir "$INSTDIR"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
