; The per-machine installer of the Pellidrift screen saver.
;
; makensis -DVERSION=X.Y.Z -DSAVER_FILE=pellidrift.scr -DLICENSE_FILE=LICENSE.txt
;          -DICON_FILE=pellidrift.ico -DOUT_FILE=pellidrift-setup-X.Y.Z.exe pellidrift.nsi
;
; It puts Pellidrift.scr (the name the Screen Saver Settings list shows) in
; the 32-bit system folder, which the Settings page lists: on 64-bit Windows
; the system folder of this 32-bit program is redirected to SysWOW64. The
; uninstaller goes under Program Files, with an "Apps & features" entry. A
; component, on by default for a new installation, makes it the current
; user's screen saver and remembers the one it replaces, which the
; uninstaller puts back. Nothing else of the user's screen-saver settings
; (time-out, lock, policies) is touched.
;
; Command line, besides NSIS's /S (silent) and /D=FOLDER (last):
;   /SETSAVER=1 or /SETSAVER=0   ticks or clears "Use Pellidrift as my screen
;                                saver" (default: ticked for a new installation,
;                                clear over an earlier one)
; and of the uninstaller:
;   /REMOVESETTINGS              ticks "Remove my Pellidrift settings"

!macro REQUIRE_DEFINE name
  !ifndef ${name}
    !error "makensis needs -D${name}=..."
  !endif
!macroend
!insertmacro REQUIRE_DEFINE VERSION
!insertmacro REQUIRE_DEFINE SAVER_FILE
!insertmacro REQUIRE_DEFINE LICENSE_FILE
!insertmacro REQUIRE_DEFINE ICON_FILE
!insertmacro REQUIRE_DEFINE OUT_FILE

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; No file times in the installer: the same inputs give the same bytes.
SetDateSave off

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh

!define PRODUCT "Pellidrift"
!define PUBLISHER "Quelmir"
!define SAVER_NAME "Pellidrift.scr"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pellidrift"
; The installer's own per-user key: the screen saver it replaced.
!define MEMORY_KEY "Software\Quelmir\Pellidrift Installer"
!define PREVIOUS_SAVER "PreviousScreenSaver"
; The saver's own settings.
!define SETTINGS_KEY "Software\Quelmir\Pellidrift"
!define DESKTOP_KEY "Control Panel\Desktop"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATEINIFILE_SENDCHANGE 3

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Setup"
UninstallCaption "${PRODUCT} ${VERSION} Uninstall"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES\${PRODUCT}"
; An upgrade goes where the earlier version is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} screen saver setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MIT License"

!define MUI_ICON "${ICON_FILE}"
!define MUI_UNICON "${ICON_FILE}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "Welcome to ${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "Pellidrift is a screen saver of drifting round spots that attract one another within one radius, repel within a smaller one and take their colour from their speed.$\r$\n$\r$\nSetup puts it in the system folder, where the Screen Saver Settings list it, and can make it your screen saver. It needs administrator rights.$\r$\n$\r$\nClick Next to continue."
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_TEXT "${PRODUCT} is installed. Choose it, change its settings or see a preview under Screen Saver Settings (Personalisation > Lock screen > Screen saver).$\r$\n$\r$\nTo remove it, use Apps & features."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Var SaverPath ; where the saver really is, as other programs name it

; The installer and the uninstaller each get a copy of these functions
; (the uninstaller's names start with "un.").
!macro SHARED_FUNCTIONS prefix
  ; The folder where this 32-bit program's $SYSDIR really is: SysWOW64 on
  ; 64-bit Windows, the system folder itself on 32-bit Windows (where the
  ; call fails).
  Function ${prefix}FindSaverPath
    System::Call 'kernel32::GetSystemWow64DirectoryW(w .r0, i ${NSIS_MAX_STRLEN}) i .r1'
    ${If} $1 = 0
      StrCpy $0 $SYSDIR
    ${EndIf}
    StrCpy $SaverPath "$0\${SAVER_NAME}"
  FunctionEnd

  ; Setup changes what every user of the machine gets: administrators only.
  Function ${prefix}RequireAdministrator
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
      MessageBox MB_ICONSTOP "${PRODUCT} Setup needs administrator rights." /SD IDOK
      SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
      Quit
    ${EndIf}
  FunctionEnd

  ; Pushes 1 when the path on the stack names this saver (its real path, its
  ; short form, or the system folder as 32-bit programs see it), else 0.
  ; Paths compare without regard to letter case, as Windows does.
  Function ${prefix}NamesThisSaver
    Exch $0
    Push $1
    Push $2
    StrCpy $2 0
    GetFullPathName /SHORT $1 $SaverPath
    ${If} $0 == $SaverPath
    ${OrIf} $0 == "$SYSDIR\${SAVER_NAME}"
      StrCpy $2 1
    ${ElseIf} $1 != ""
    ${AndIf} $0 == $1
      ; (no short form when the file cannot be found: then "" is no match)
      StrCpy $2 1
    ${EndIf}
    StrCpy $0 $2
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd
!macroend
!insertmacro SHARED_FUNCTIONS ""
!insertmacro SHARED_FUNCTIONS "un."

Section "Pellidrift screen saver (required)" SecSaver
  SectionIn RO
  SetOverwrite on
  ; Redirected to SysWOW64 on 64-bit Windows.
  SetOutPath $SYSDIR
  File "/oname=${SAVER_NAME}" "${SAVER_FILE}"
  SetOutPath $INSTDIR
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; Size in KiB of what is installed, rounded up.
  FileOpen $0 "$SYSDIR\${SAVER_NAME}" r
  FileSeek $0 0 END $1
  FileClose $0
  FileOpen $0 "$INSTDIR\${UNINSTALLER}" r
  FileSeek $0 0 END $2
  FileClose $0
  IntOp $1 $1 + $2
  IntOp $1 $1 + 1023
  IntOp $1 $1 / 1024

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SaverPath,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Makes Pellidrift the current user's screen saver and turns the screen
; saver on. The saver it replaces is remembered for the uninstaller, unless
; the one chosen is already this one (a repeated installation).
Section "Use Pellidrift as my screen saver" SecChoose
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} ${Errors}
    DeleteRegValue HKCU "${MEMORY_KEY}" "${PREVIOUS_SAVER}"
  ${Else}
    Push $0
    Call NamesThisSaver
    Pop $1
    ${If} $1 = 0
      WriteRegStr HKCU "${MEMORY_KEY}" "${PREVIOUS_SAVER}" $0
    ${EndIf}
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $SaverPath
  System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATEINIFILE_SENDCHANGE}) i .r0'
  DetailPrint "Screen saver: $SaverPath"
SectionEnd

Function .onInit
  Call RequireAdministrator
  Call FindSaverPath
  ; Over an earlier installation the user's choice of screen saver stays as
  ; it is unless the box is ticked.
  ClearErrors
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "UninstallString"
  ${IfNot} ${Errors}
    SectionSetFlags ${SecChoose} 0
  ${EndIf}
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SETSAVER=" $1
  ${IfNot} ${Errors}
    ${If} $1 == "1"
      SectionSetFlags ${SecChoose} ${SF_SELECTED}
    ${Else}
      SectionSetFlags ${SecChoose} 0
    ${EndIf}
  ${EndIf}
FunctionEnd

; Removes the saver, the uninstaller and the entry. The user's choice of
; screen saver changes only while it still names this saver: then the saver
; it replaced comes back, or the choice goes if there was none.
Section "un.Pellidrift screen saver (required)" UnSecSaver
  SectionIn RO
  ClearErrors
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${IfNot} ${Errors}
    Push $0
    Call un.NamesThisSaver
    Pop $1
    ${If} $1 = 1
      ClearErrors
      ReadRegStr $2 HKCU "${MEMORY_KEY}" "${PREVIOUS_SAVER}"
      ${If} ${Errors}
        DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
      ${Else}
        WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $2
      ${EndIf}
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKCU "${MEMORY_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Quelmir"

  Delete /REBOOTOK "$SYSDIR\${SAVER_NAME}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.Remove my Pellidrift settings" UnSecSettings
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Quelmir"
SectionEnd

Function un.onInit
  Call un.RequireAdministrator
  Call un.FindSaverPath
  ${un.GetParameters} $0
  ClearErrors
  ${un.GetOptions} $0 "/REMOVESETTINGS" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${UnSecSettings} ${SF_SELECTED}
  ${EndIf}
FunctionEnd
