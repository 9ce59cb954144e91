#pragma once
// The Windows accounts of this computer and their application-data folders.
#include <string>
#include <vector>

// Account names: sub-folders of the users folder minus DEFAULT, DEFAULT USER, PUBLIC, ALL USERS
// and names starting with "."; built once (first call) and never refreshed.
const std::vector<std::wstring>& UserAccounts();
// Builds the list from another folder (tests); replaces the process-wide list.
void BuildUserAccountsFrom(const std::wstring& usersFolder);
// Folder holding the accounts, ending in "\" ("C:\Users\").
std::wstring UsersFolder();
void SetUsersFolderForTests(const std::wstring& folder);

// Application-data folders of an account, ending in "\"; the running user is the empty name
// (served through the shell folders). Empty on failure.
std::wstring GetRoamingAppDataPath(const std::wstring& userName);
std::wstring GetLocalAppDataPath(const std::wstring& userName);
