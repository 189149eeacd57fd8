/*
 * Both conversions call the API twice, first for the length, then to fill a string of that size;
 * system_message sends its text through narrowed.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "windows_text.h"

namespace qvtool {

std::wstring widened(const std::string& text) {
  if (text.empty()) return {};
  // Strict UTF-8 goes first: a lone byte 0xE9 fails there and falls to the code page, which could
  // misread valid UTF-8 if tried earlier.
  for (UINT page : {UINT{CP_UTF8}, UINT{CP_ACP}}) {
    const DWORD flags = page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int n = ::MultiByteToWideChar(page, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) continue;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    if (::MultiByteToWideChar(page, flags, text.data(), static_cast<int>(text.size()), wide.data(), n) == n)
      return wide;
  }
  return {};
}

std::string narrowed(const std::wstring& text) {
  if (text.empty()) return {};
  // The explicit length keeps a terminating null out of the count, so n is exactly the bytes of
  // out.
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string system_message(unsigned long error) {
  wchar_t* buffer = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : std::wstring();
  // The system allocated buffer, so it is freed here, after text has its copy.
  if (buffer != nullptr) ::LocalFree(buffer);
  // "Access is denied.\r\n" becomes "Access is denied".
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
    text.pop_back();
  if (text.empty()) return "Windows error " + std::to_string(error);
  return narrowed(text);
}

}  // namespace qvtool
