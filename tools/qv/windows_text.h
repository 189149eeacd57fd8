// Text between the tool and the wide-character Windows API, for the
// windows_*.cpp files only.
#pragma once

#include <string>

namespace qvtool {

// A name or command of the tool in UTF-16: as UTF-8 when it is valid UTF-8
// (plain ASCII is the same either way), else in the system's ANSI code
// page, as the library takes names. Empty for empty text.
std::wstring widened(const std::string& text);

// UTF-16 text as UTF-8.
std::string narrowed(const std::wstring& text);

// The system's words for a Windows error code, without the final period.
std::string system_message(unsigned long error);

}  // namespace qvtool
