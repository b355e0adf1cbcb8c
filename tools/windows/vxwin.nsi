; The installer of Vellox for Windows (makensis, Unicode). It installs the installation tree
; into a folder the user can write (C:\vxwin\ by default, never under Program Files: the
; program writes into pdata\ and print\), for this user only, with no administrator rights.
;   makensis -DSRC=<tree> -DOUT=<setup.exe> -DVERSION=<x.y> vxwin.nsi
; The tables, report definitions and the sample are installed only where they are missing,
; so installing again never overwrites a table the user edited. The uninstaller removes the
; programs it installed and nothing else: the label files, the tables and report definitions
; (edited or not), notes and settings stay, and so do their folders.
; A 64-bit installer, as the program is (and as Wine without its 32-bit half runs).
Target amd64-unicode
!ifndef SRC
  !error "SRC (the staged tree) is not given"
!endif
!ifndef OUT
  !define OUT "vxwin-setup.exe"
!endif
!ifndef VERSION
  !define VERSION "0"
!endif

Name "Vellox for Windows ${VERSION}"
OutFile "${OUT}"
InstallDir "C:\vxwin"
RequestExecutionLevel user
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Vellox for Windows"
  ; The programs are this version's: always replaced.
  SetOverwrite on
  SetOutPath "$INSTDIR\prg"
  File /r "${SRC}\prg\*.*"
  ; What the user may change is put in place only where it is missing.
  SetOverwrite off
  SetOutPath "$INSTDIR\pdata"
  File /r "${SRC}\pdata\*.*"
  SetOutPath "$INSTDIR\print"
  File /r "${SRC}\print\*.*"
  ; The data directory where the program looks first beside itself: <BaseDir>\data\.
  SetOutPath "$INSTDIR\data"
  File /r "${SRC}\data\*.*"
  SetOverwrite on
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Vellox for Windows"
  CreateShortcut "$SMPROGRAMS\Vellox for Windows\Vellox for Windows.lnk" "$INSTDIR\prg\vellox.exe" "" "$INSTDIR\prg\vellox.exe"
  CreateShortcut "$SMPROGRAMS\Vellox for Windows\Uninstall.lnk" "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelloxForWindows" "DisplayName" "Vellox for Windows"
  WriteRegStr HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelloxForWindows" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelloxForWindows" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelloxForWindows" "InstallLocation" "$INSTDIR"
SectionEnd

Section "Uninstall"
  ; The programs only, by the list of what was installed; the user's files stay.
  !include "${SRC}\..\vxwin-programs.nsh"
  RMDir "$INSTDIR\prg\platforms"
  RMDir "$INSTDIR\prg\styles"
  RMDir "$INSTDIR\prg"
  Delete "$INSTDIR\uninstall.exe"
  Delete "$SMPROGRAMS\Vellox for Windows\Vellox for Windows.lnk"
  Delete "$SMPROGRAMS\Vellox for Windows\Uninstall.lnk"
  RMDir "$SMPROGRAMS\Vellox for Windows"
  DeleteRegKey HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall\VelloxForWindows"
  ; Only when empty: a folder with the user's files in it stays.
  RMDir "$INSTDIR"
SectionEnd
