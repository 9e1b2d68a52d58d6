// Path and string helpers of the host layer that need no toolkit.
// Paths are kept as UTF-8 with '/' separators; they are never limited in length.
#pragma once

#include <string>

// ASCII comparison with 'A'..'Z' folded to lower case; difference of the first differing
// folded characters. A null first argument gives -1, a null second argument 1.
int StrCmpNoCase(const char* a, const char* b);

void ToSlashPath(std::string& path);           // every backslash becomes '/'
void ToNativePath(std::string& path);          // every '/' becomes the platform separator
void AddTrailingDelimiter(std::string& path);  // "" -> "/"; appends '/' unless it ends in '/' or '\'
void DelTrailingDelimiter(std::string& path);  // strips trailing separators, keeps a lone one

// The application folder with a trailing separator. Start-up sets it once (the
// executable's folder, or a per-user data folder when that one is not writable).
void SetApplicationFolder(const std::string& folder);
std::string GetApplicationFolder();

// Creates "rom", "tape", "disk", "extrom", "img", "font", "wave" under the application
// folder, in this order, with any missing parents; stops at the first failure.
bool CreateWorkFolders();

std::string FileNamePart(const std::string& path);  // the last path component
bool IsReadOnly(const std::string& path);           // not writable by the user
// With '*' in the path: true when its folder holds at least one file (not a folder) whose
// name matches the last component as a case-insensitive '*'/'?' pattern. Else: the file exists.
bool FileExists(const std::string& path);
bool WildcardMatchNoCase(const char* pattern, const char* name);

// The path in the file system's encoding (UTF-8 here, so unchanged).
std::string ToHostEncoding(const std::string& utf8_path);
