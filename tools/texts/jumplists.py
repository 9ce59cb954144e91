# The jump lists view: its filter menu, the source column and the designed captions.

MESSAGES = [
    ("MESSAGE_JUMPLISTS_FILTER_FILESANDFOLDERS", "Dateien und Ordner", "Files and folders"),
    ("MESSAGE_JUMPLISTS_FILTER_FILESONLY", "Nur Dateien", "Files only"),
    ("MESSAGE_JUMPLISTS_FILTER_FOLDERSONLY", "Nur Ordner", "Folders only"),
    ("MESSAGE_JUMPLISTS_FILTER_OTHERONLY", "Nur andere Objekte", "Other items only"),
    ("MESSAGE_JUMPLISTS_FILTER_ALL", "Alle", "All"),
    ("MESSAGE_JUMPLISTS_FILTER_UNKNOWN", "Nur unbekannte Typen", "Unknown types only"),
    ("MESSAGE_JUMPLISTS_FILTER_QUICKACCESS", "Schnellzugriffe intelligent filtern", "Filter Quick Access smartly"),
    ("MESSAGE_JUMPLISTS_FILTER_RECENTFOLDER", "Recent-Ordner intelligent filtern", "Filter the Recent folder smartly"),
    ("MESSAGE_JUMPLISTS_FILTER_HIDEOPENWITH", "Spalte \"geöffnet mit\" ausblenden", "Hide the \"opened with\" column"),
    ("MESSAGE_JUMPLISTS_SOURCE_AUTOMATIC", "Sprungliste", "Jump list"),
    ("MESSAGE_JUMPLISTS_SOURCE_CUSTOM", "Eigene Liste", "Custom list"),
    ("MESSAGE_JUMPLISTS_SOURCE_RECENT", "Recent-Ordner", "Recent folder"),
    ("MESSAGE_JUMPLISTS_CATEGORY_TASKS", "Aufgaben", "Tasks"),
    ("MESSAGE_JUMPLISTS_CATEGORY_FREQUENT", "Häufig", "Frequent"),
    ("MESSAGE_JUMPLISTS_CATEGORY_RECENT", "Zuletzt", "Recent"),
]

FORM_TEXTS = [
    # The window's own caption (task bar, Alt+Tab, screen readers).
    ("Form_JumpLists", "Form_JumpLists", "Verwendete Objekte", "Used items", 0),
    ("Form_JumpLists", "TavoButton_Filter", "Filter", "Filter", 0),
    ("Form_JumpLists", "TavoButton_Refresh", "Neu einlesen", "Read again", 0),
    ("Form_JumpLists", "TavoButton_Delete", "Liste löschen", "Delete list", 0),
    ("Form_JumpLists", "VirtualDrawTree_Jumplists",
     "Geöffnet mit%CRLFGeöffnetes Objekt%CRLFAufrufe%CRLFzuletzt%CRLFBenutzer%CRLFQuelle",
     "Opened with%CRLFOpened item%CRLFCalls%CRLFLast used%CRLFUser%CRLFSource", 0),
]
