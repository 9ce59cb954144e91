#pragma once
// The safe-cookie list file (data\SafeCookies.txt below the program folder, one entry per line)
// and the list operations of the safe-cookie dialog. The host rules themselves are methods of
// TInternetCleaner2 (Get_Final_Cookie, is_TrustedCookie, ...).
#include <string>
#include <vector>

namespace safecookies {

// ProgramFolder + "\data\SafeCookies.txt".
std::wstring DefaultListFile();

// Reads a list file: UTF-16 LE or BE (with BOM), UTF-8 (with or without BOM) or, when the bytes
// are not UTF-8, the ANSI code page. Lines end with CR LF, LF or CR; a line end after the last
// line adds no empty line. A missing or unreadable file gives an empty list and false.
bool ReadLines(const std::wstring& file, std::vector<std::wstring>& lines);
// Writes the lines as UTF-8 with BOM, CRLF line ends, replacing the file atomically (the new
// file has no attributes).
bool WriteLines(const std::wstring& file, const std::vector<std::wstring>& lines);

// Sorts like the Options dialog's sorted list box (letter case ignored).
void SortList(std::vector<std::wstring>& list);

// The Options dialog's load: emptied first, data folder created when missing, missing file gives
// an empty list, then sorted.
void LoadStoredList(std::vector<std::wstring>& list);
// The Options dialog's save: data folder created when missing, the old file deleted, the list
// written anew.
bool SaveStoredList(const std::vector<std::wstring>& list);

// The dialog's import: every line of the file is appended unchanged unless it is blank or the
// list already holds it (letter case and surrounding blanks ignored), which includes lines this
// import appended before. Returns the number of lines appended, -1 when the file cannot be read.
int ImportList(const std::wstring& file, std::vector<std::wstring>& list);
// The dialog's export: the list, one entry per line, replacing the file.
bool ExportList(const std::wstring& file, const std::vector<std::wstring>& list);

}  // namespace safecookies
