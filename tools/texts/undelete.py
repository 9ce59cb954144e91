# The deleted-files view and its drive dialog: (identifier, German, English).

MESSAGES = [
    ("MESSAGE_UNDELETER_IMAGEFILE_ITEM", "Abbild-Datei…", "Disk image file…"),
    ("MESSAGE_UNDELETER_IMAGEFILE_TITLE", "Abbild-Datei eines Laufwerks wählen", "Choose the image file of a drive"),
    ("MESSAGE_UNDELETER_IMAGEFILE_TYPES", "Abbild-Dateien", "Disk image files"),
    ("MESSAGE_UNDELETER_IMAGEFILE_ALL", "Alle Dateien", "All files"),
    ("MESSAGE_UNDELETER_MAINMENU", "Zur Übersicht", "Back to the overview"),
    ("MESSAGE_UNDELETER_POPUP_MARKSELECTED", "Markierte Dateien auswählen", "Check the selected files"),
    ("MESSAGE_UNDELETER_POPUP_UNMARKSELECTED", "Markierte Dateien nicht auswählen", "Uncheck the selected files"),
    ("MESSAGE_UNDELETER_POPUP_MARKALL", "Alle Dateien markieren", "Check all files"),
    ("MESSAGE_UNDELETER_POPUP_MARKNONE", "Keine Datei markieren", "Uncheck all files"),
    ("MESSAGE_UNDELETER_POPUP_SETASFILTER", "Nur Dateien aus diesem Ordner zeigen", "Show only files from this folder"),
    ("MESSAGE_UNDELETER_DONE_PARTIAL",
     "%1 Dateien konnten nur teilweise wiederhergestellt werden. Der lesbare Teil liegt unter „%2“; "
     "sie bleiben in der Liste.",
     "%1 files could be restored only in part. The part that could be read is in \"%2\"; they stay in the list."),
]

PLACEHOLDERS = {
    "MESSAGE_UNDELETER_DONE_PARTIAL": "12",
}

_VIEW = [
    ("VirtualDrawTree_Undeleter", "Datei/Ordner%CRLFEndung%CRLFGröße%CRLFStatus",
     "File/folder%CRLFExtension%CRLFSize%CRLFCondition"),
    ("HTMLabel_NothingDoneYet_KV15",
     "<P align=\"center\">Noch keine Suche durchgeführt.<br>Bitte verwenden Sie die Schaltflächen unten im Fenster.</P>",
     "<P align=\"center\">No search made yet.<br>Please use the buttons at the bottom of the window.</P>"),
    ("TavoButton_Options", "Optionen", "Options"),
    ("TavoButton_Search", "Gelöschte Dateien suchen", "Search for deleted files"),
    ("TavoButton_Stop", "Abbrechen", "Stop"),
    ("TavoButton_Undelete", "Wiederherstellen", "Restore"),
    ("ButtonTest", "Papierkorb", "Recycle Bin"),
    ("Label_Small1", "Beschreibung", "Description"),
    ("Label_Small2", "Ergebnis", "Result"),
    ("Label_Caption_Total", "Gefunden:", "Found:"),
    ("Label_Caption_Visible", "Sichtbar:", "Visible:"),
    ("Label_Caption_Selected", "Ausgewählt:", "Selected:"),
    ("Label_Caption_SelectedMB", "Größe:", "Size:"),
]

_DRIVE = [
    ("HTMLabel_SelectDrive",
     "Bitte wählen Sie aus auf welchem Laufwerk nach gelöschten Dateien gesucht werden soll.",
     "Please choose the drive to search for deleted files."),
]


def _html(n, text):
    # An HTML label hands out its text as lines, each ending in a line break: the file keeps it so.
    return text + "%CRLF" if n.startswith("HTMLabel_") else text


# (section, component, German, English, index width)
FORM_TEXTS = ([("Form_UNDELETE", "Form_UNDELETE", "Gelöschte Dateien", "Deleted files", 0),
               ("Form_UNDELETE_Drive", "Form_UNDELETE_Drive", "Bitte Laufwerk auswählen", "Please choose a drive", 0)] +
              [("Form_UNDELETE", n, _html(n, de), _html(n, en), 0) for n, de, en in _VIEW] +
              [("Form_UNDELETE_Drive", n, _html(n, de), _html(n, en), 0) for n, de, en in _DRIVE])
