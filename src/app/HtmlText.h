#pragma once
// Plain text put into an HTML label (a path, a browser's title, a message of the undelete
// engine): its "&", "<" and ">" must show as themselves, not open an entity or a tag.
#include <string>

// With `keepLineBreaks`, each CR LF, CR or LF becomes a <br> (an HTML label takes them for spaces).
std::wstring PlainTextAsHtml(const std::wstring& text, bool keepLineBreaks = false);
