; The installer's own texts in every language it offers. makensis -WX (package.sh) fails when
; one of them lacks a language.

LangString SEC_PROGRAM ${LANG_ENGLISH} "Program files"
LangString SEC_PROGRAM ${LANG_GERMAN} "Programmdateien"

LangString SEC_DESKTOP ${LANG_ENGLISH} "Desktop shortcut"
LangString SEC_DESKTOP ${LANG_GERMAN} "Desktop-Verknüpfung"

LangString DESC_PROGRAM ${LANG_ENGLISH} "Orvanta Lumentra with its translations, skins and data files, and a shortcut in the Start menu."
LangString DESC_PROGRAM ${LANG_GERMAN} "Orvanta Lumentra mit Übersetzungen, Skins und Datendateien sowie eine Verknüpfung im Startmenü."

LangString DESC_DESKTOP ${LANG_ENGLISH} "An icon on the desktop that starts Orvanta Lumentra."
LangString DESC_DESKTOP ${LANG_GERMAN} "Ein Symbol auf dem Desktop, das Orvanta Lumentra startet."

LangString DESC_SHORTCUT ${LANG_ENGLISH} "Shows and removes the traces your PC keeps"
LangString DESC_SHORTCUT ${LANG_GERMAN} "Zeigt und entfernt die Spuren, die Ihr PC speichert"

LangString MSG_NEED_ADMIN ${LANG_ENGLISH} "Installing or removing Orvanta Lumentra requires administrator rights. Please start the setup as administrator."
LangString MSG_NEED_ADMIN ${LANG_GERMAN} "Zum Installieren oder Entfernen von Orvanta Lumentra sind Administratorrechte nötig. Bitte starten Sie das Setup als Administrator."

LangString MSG_RUNNING ${LANG_ENGLISH} "Orvanta Lumentra is running. Please close it, then click Retry."
LangString MSG_RUNNING ${LANG_GERMAN} "Orvanta Lumentra läuft gerade. Bitte beenden Sie das Programm und klicken Sie dann auf „Wiederholen“."

LangString MSG_REMOVING_OLD ${LANG_ENGLISH} "Removing the installed version..."
LangString MSG_REMOVING_OLD ${LANG_GERMAN} "Die installierte Version wird entfernt..."

LangString MSG_REMOVE_DATA ${LANG_ENGLISH} "Also remove the registry backups (folder Backups), the copy of the hosts file and the settings of Orvanta Lumentra?$\r$\n$\r$\nKeep them if you may want to undo its changes to the Windows settings later or install the program again."
LangString MSG_REMOVE_DATA ${LANG_GERMAN} "Sollen auch die Registry-Sicherungen (Ordner „Backups“), die Kopie der Hosts-Datei und die Einstellungen von Orvanta Lumentra entfernt werden?$\r$\n$\r$\nBehalten Sie sie, wenn Sie die Änderungen an den Windows-Einstellungen später rückgängig machen oder das Programm erneut installieren möchten."
