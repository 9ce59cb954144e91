# The online-services library (orv_inet2.dll) and the help menu: (identifier, German, English).
# The library reads its MESSAGES from the program's translation file of the language it is told;
# its German texts are built in as well (src/inet/nogui_OrvInet.cpp) and must stay equal to these.
# "%1" is the product name, "%2" (in the information text) the registry key of the local counts.

MESSAGES = [
    ("MESSAGE_ORVINET_MENU_PRODUCTPAGE", "%1 im Internet", "%1 on the web"),
    ("MESSAGE_ORVINET_MENU_CHECKVERSION", "Nach einer neueren Version sehen", "Check for a newer version"),
    ("MESSAGE_ORVINET_MENU_FEEDBACK", "Ihre Meinung sagen", "Send us your feedback"),
    ("MESSAGE_ORVINET_MENU_PRIVACYPOLICY", "Datenschutzerklärung", "Privacy policy"),
    ("MESSAGE_ORVINET_MENU_WHATISSENT", "Was sendet %1?", "What does %1 send?"),
    ("MESSAGE_ORVINET_INFO_CAPTION", "%1 – Dienste und Datenschutz", "%1 – services and privacy"),
    ("MESSAGE_ORVINET_INFO_TEXT",
     "%1 sendet nichts ins Internet und baut von sich aus keine Verbindung auf.%CRLF%CRLF"
     "Eine Webseite öffnet sich nur, wenn Sie einen Menüpunkt oder Link dafür anklicken, und zwar in Ihrem "
     "Browser.%CRLF%CRLF"
     "Wie oft Sie einzelne Funktionen verwenden, wird nur auf diesem Computer gezählt und nie übertragen:%CRLF%2",
     "%1 sends nothing to the internet and never opens a connection by itself.%CRLF%CRLF"
     "A web page opens only when you click a menu item or link for it, and it opens in your browser.%CRLF%CRLF"
     "How often you use single functions is counted on this computer only and never sent:%CRLF%2"),
]

PLACEHOLDERS = {
    "MESSAGE_ORVINET_MENU_PRODUCTPAGE": "1",
    "MESSAGE_ORVINET_MENU_WHATISSENT": "1",
    "MESSAGE_ORVINET_INFO_CAPTION": "1",
    "MESSAGE_ORVINET_INFO_TEXT": "12",
}

FORM_TEXTS = [
    ("Form_KV7", "MenuItem_Help", "Hilfe", "Help", 0),
    ("Form_KV7", "MenuItem_About", "Über diese Software", "About this software", 0),
]
