// Texts between the program (UTF-8) and the wide-character Windows API (UTF-16), and the
// system's own text for a GetLastError value.
#pragma once

#include <string>

namespace odoline {

// Invalid UTF-8 becomes U+FFFD, as the system converts it.
std::wstring Widen(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);
std::string Narrow(const wchar_t* utf16, std::size_t length);

// FormatMessageW's text for a GetLastError value, on one line; "Fehler <n>" when it has none.
std::string Win32ErrorText(unsigned long err);
// The C runtime's errno value closest to a GetLastError value (EIO when none fits): the file
// routines report errno values on every system.
int ErrnoOfWin32Error(unsigned long err);

}  // namespace odoline
