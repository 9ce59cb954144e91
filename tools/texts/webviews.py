# The browser-data views (web sites, sessions, downloads, search terms, form data, log-ins):
# (identifier, German, English).

MESSAGES = [
    ("MESSAGE_WEBVIEW_DELETE_FAILED", "Das Löschen ist fehlgeschlagen. Die Datenbank ist beschädigt oder nicht lesbar:",
     "Deleting failed. The database is damaged or cannot be read:"),
    ("MESSAGE_WEBVIEW_SURETODELETE_CHOSEN", "Sollen die %1 ausgewählten Einträge gelöscht werden? Alles andere bleibt erhalten.",
     "Do you want to delete the %1 selected entries? Everything else is kept."),
]

PLACEHOLDERS = {
    "MESSAGE_WEBVIEW_SURETODELETE_CHOSEN": "1",
}

# Texts every flat view shares: (component, German, English).
_COMMON = [
    ("TavoButton_Filter", "Filter", "Filter"),
    ("TavoButton_Refresh", "Neu einlesen", "Read again"),
    ("MenuItem_Filter_Browser_All", "Alle Browser", "All browsers"),
    ("MenuItem_Filter_AllUsers", "Alle Benutzer", "All users"),
    ("MenuItem_Refresh", "Neu einlesen", "Read again"),
]
_CHOOSE = [("MenuItem_DeleteChosen", "Ausgewählte Einträge löschen", "Delete selected entries")]


def _columns(pairs):
    return ("%CRLF".join(p[0] for p in pairs), "%CRLF".join(p[1] for p in pairs))


_VIEWS = {
    "Form_Websites": [
        ("TavoButton_Delete", "Liste der besuchten Webseiten löschen", "Delete the list of visited websites"),
        ("VirtualDrawTree_WebSites",) + _columns([("Webseite", "Website"), ("Titel", "Title"), ("Besuche", "Visits"),
                                                  ("Letzter Besuch", "Last visit"), ("Benutzer", "User")]),
        ("MenuItem_Filter_CompactView", "Kompakte Ansicht", "Compact view"),
        ("MenuItem_Filter_CompactView_WWW", "www. in der kompakten Ansicht zusammenfassen", "Merge www. in the compact view"),
        ("MenuItem_Filter_HideLocalFiles", "Lokale Dateien ausblenden", "Hide local files"),
        ("MenuItem_SearchOnline", "Online suchen", "Search online"),
    ] + _CHOOSE,
    "Form_WebDownloads": [
        ("TavoButton_Delete", "Liste der Downloads löschen", "Delete the list of downloads"),
        ("VirtualDrawTree_WebDownloads",) + _columns([("Datei", "File"), ("Adresse", "Address"), ("Größe", "Size"),
                                                      ("Gestartet", "Started"), ("Dauer", "Duration"),
                                                      ("Im Browser geöffnet", "Opened in the browser"),
                                                      ("Benutzer", "User")]),
        ("MenuItem_Filter_HideLocalFiles", "Lokale Dateien ausblenden", "Hide local files"),
        ("MenuItem_Filter_ShowOpenedInBrowser", "Spalte \"Im Browser geöffnet\" anzeigen", "Show the column \"Opened in the browser\""),
        ("MenuItem_OpenDir", "Zielordner öffnen", "Open target folder"),
    ] + _CHOOSE,
    "Form_WebSearch": [
        ("TavoButton_Delete", "Liste der Suchbegriffe löschen", "Delete the list of search terms"),
        ("VirtualDrawTree_WebSearch",) + _columns([("Suchbegriff", "Search term"), ("Suchmaschine", "Search engine"),
                                                   ("Zuletzt gesucht", "Last searched"), ("Anzahl", "Count"),
                                                   ("Benutzer", "User")]),
        ("MenuItem_Filter_ShowFull", "Vollständige Adressen anzeigen", "Show full addresses"),
    ] + _CHOOSE,
    "Form_WebFormData": [
        ("TavoButton_Delete", "Daten löschen", "Delete data"),
        ("VirtualDrawTree_WebFormData",) + _columns([("Eintrag", "Entry"), ("Verwendet", "Used"),
                                                     ("Zuletzt verwendet", "Last used"), ("Benutzer", "User")]),
    ] + _CHOOSE,
    "Form_WebLogIns": [
        ("TavoButton_Delete", "Daten löschen", "Delete data"),
        ("VirtualDrawTree_WebLogIns",) + _columns([("Art", "Kind"), ("Adresse", "Address"), ("Details", "Details"),
                                                   ("Verwendet", "Used"), ("Zuletzt verwendet", "Last used"),
                                                   ("Benutzer", "User")]),
        ("TavoButton_MoreFunctions", "Weitere Funktionen", "More functions"),
        ("MenuItem_CheckAll", "Alle markieren", "Check all"),
        ("MenuItem_UnCheckAll", "Alle Markierungen entfernen", "Uncheck all"),
    ],
}

_VISITS = [
    ("TavoButton_Filter", "Filter", "Filter"),
    ("TavoButton_Refresh", "Neu einlesen", "Read again"),
    ("TavoButton_Delete", "Chronik löschen", "Delete the history"),
    ("VirtualDrawTree_WebVisits_List",) + _columns([("Zeit", "Time"), ("Übergang", "Transition"),
                                                    ("Adresse", "Address"), ("Titel", "Title")]),
    ("VirtualDrawTree_WebVisits_Tree", "Seitenbesuche", "Page visits"),
    ("MenuItem_Filter_Browser_List_All", "Liste: alle Browser", "List: all browsers"),
    ("MenuItem_Filter_Browser_List_Chrome", "Liste: Chrome", "List: Chrome"),
    ("MenuItem_Filter_Browser_List_Firefox", "Liste: Firefox", "List: Firefox"),
    ("MenuItem_Filter_Browser_List_EdgeChrome", "Liste: Edge", "List: Edge"),
    ("MenuItem_Filter_Browser_Tree_Chrome", "Baum: Chrome", "Tree: Chrome"),
    ("MenuItem_Filter_Browser_Tree_Firefox", "Baum: Firefox", "Tree: Firefox"),
    ("MenuItem_Filter_Browser_Tree_EdgeChrome", "Baum: Edge", "Tree: Edge"),
    ("MenuItem_SearchOnline", "Online suchen", "Search online"),
    ("MenuItem_Refresh", "Neu einlesen", "Read again"),
]

# (section, component, German, English, index width)
FORM_TEXTS = ([(form, n, de, en, 0) for form, rows in _VIEWS.items() for n, de, en in _COMMON + rows] +
              [("Form_WebVisits", n, de, en, 0) for n, de, en in _VISITS])
