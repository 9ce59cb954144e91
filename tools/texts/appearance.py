# Texts of the windows' own names and of the Options dialog's later additions:
# (section, component, German, English, index width).

FORM_TEXTS = [
    # The caption of a window is what the task bar, Alt+Tab and screen readers name it by.
    ("Form_Options", "Form_Options", "Einstellungen", "Settings", 0),
    ("Form_ASWin10", "Form_ASWin10", "Privatsphäre", "Privacy", 0),
    ("Form_PrivacyBackups", "Form_PrivacyBackups", "Sicherungen der Privatsphäre-Einstellungen",
     "Backups of the privacy settings", 0),
    # An HTML label hands out its text as lines, each ending in a line break: the file keeps it so.
    ("Form_Options", "HTMLabel_Desc_TabSheet_FireFox",
     "Lumentra sucht und entfernt die Spuren, die Mozilla Firefox auf diesem Computer hinterlässt.%CRLF",
     "Lumentra finds and removes the traces Mozilla Firefox leaves on this computer.%CRLF", 0),
    ("Form_Options", "HTMLabel_Options_GUI_TranslationLinkTarget",
     'Ihre Sprache fehlt? <A href="translation">Helfen Sie mit, Orvanta Lumentra zu übersetzen.</A>%CRLF',
     'Your language is missing? <A href="translation">Help translate Orvanta Lumentra.</A>%CRLF', 0),
    ("Form_Options", "ListView_Skins", "Skin", "Skin", 0),
]

# Names of the languages in the language list, in the language the program shows. A translation
# adds its own language's name in every file; MESSAGE_LANGUAGENAME_<language>, or
# MESSAGE_LANGUAGENAME_<language>_<country> where two translations share a language.
MESSAGES = [
    ("MESSAGE_LANGUAGENAME_DE", "Deutsch", "German"),
    ("MESSAGE_LANGUAGENAME_EN", "Englisch", "English"),
]
