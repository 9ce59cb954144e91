# Texts of the About dialog: (identifier, German, English).

MESSAGES = [
    ("MESSAGEHTML_ABOUT_TEXT",
     "<B>Orvanta Lumentra</B><BR><BR>Zeigt die Spuren, die ein Computer über seine Benutzer aufbewahrt, "
     "und entfernt sie auf Wunsch sicher.<BR><BR>Orvanta Software",
     "<B>Orvanta Lumentra</B><BR><BR>Shows the traces a computer keeps about its users and removes them "
     "safely on request.<BR><BR>Orvanta Software"),
    ("MESSAGE_ABOUT_EULA", "Lizenzvertrag (EULA)", "EULA"),
    ("MESSAGE_ABOUT_PRIVACYPOLICY", "Datenschutzerklärung", "Privacy Policy"),
]
