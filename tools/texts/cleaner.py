# The internet cleaner's view and its safe-cookie dialog: (section, component, German, English, width).
# Their messages are part of the shell's catalogue (tools/texts/shell.py).

_IC = [
    ("TavoButton_Options", "Optionen", "Options"),
    ("TavoButton_Options_SafeWebSites", "Sichere Cookies verwalten", "Manage safe cookies"),
    ("TavoButton_MoreFunctions", "Weitere Funktionen", "More functions"),
    ("TavoButton_Stop", "Abbrechen", "Stop"),
    ("TavoButton_Search", "Erneut suchen", "Search again"),
    ("TavoButton_Delete", "Jetzt löschen", "Delete now"),
    ("VirtualDrawTree_IC", "Eintrag%CRLFURL / Dateipfad%CRLFBytes", "Entry%CRLFURL / file path%CRLFSize"),
    ("MenuItem_IC_MarkSelected", "Ausgewählte Objekte zum Löschen markieren", "Check the selected objects for deletion"),
    ("MenuItem_IC_UnmarkSelected", "Ausgewählte Objekte nicht zum Löschen markieren",
     "Uncheck the selected objects"),
    ("MenuItem_IC_MakeSafeCookies_KV20", "Ausgewählte Cookies als \"sichere\" Cookies einstufen",
     "Keep the selected cookies as \"safe\" cookies"),
    ("MenuItem_ExpandAll", "Alle Kategorien aufklappen", "Expand all categories"),
    ("MenuItem_CollapseAll", "Alle Kategorien zuklappen", "Collapse all categories"),
    ("MenuItem_CheckAll", "Alle Objekte zum Löschen markieren", "Check all objects for deletion"),
    ("MenuItem_UncheckAll", "Keine Objekte zum Löschen markieren", "Uncheck all objects"),
    ("MenuItem_Report", "Bericht erstellen", "Create a report"),
]

_SAFESITES = [
    ("Form_IC_SafeSites", "Sichere Cookies verwalten", "Manage safe cookies"),
    ("Label_Desc1", "Vorhandene Cookies:", "Cookies found:"),
    ("Label_Desc2", "Sichere Cookies (werden nicht gelöscht):", "Safe cookies (never deleted):"),
    ("TavoButton_Export", "Exportieren", "Export"),
    ("TavoButton_Import", "Importieren", "Import"),
    ("TavoButton_Remove", "Aus Liste entfernen", "Remove from the list"),
    ("TavoButton_AddFromList", "Auswahl hinzufügen", "Add the selection"),
    ("TavoButton_Ok", "Ok", "OK"),
]

FORM_TEXTS = ([("Form_IC", n, de, en, 0) for n, de, en in _IC] +
              [("Form_IC_SafeSites", n, de, en, 0) for n, de, en in _SAFESITES])
