// The key readings of the keyboard as on the PC.
#pragma once

#include <string>

namespace korv {

// Key readings as on the PC: "" for no key, one character, or a zero byte
// followed by the scan code of an extended key.
namespace keys {
inline std::string Extended(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }
inline std::string F(int n) { return Extended(58 + n); }  // F1..F10 = 59..68
inline const std::string kAltF10 = Extended(113);
inline const std::string kUp = Extended(72);
inline const std::string kDown = Extended(80);
inline const std::string kLeft = Extended(75);
inline const std::string kRight = Extended(77);
inline const std::string kHome = Extended(71);
inline const std::string kEnd = Extended(79);
inline const std::string kPgUp = Extended(73);
inline const std::string kPgDn = Extended(81);
inline const std::string kIns = Extended(82);
inline const std::string kDel = Extended(83);
inline const std::string kEnter = "\r";
inline const std::string kBackspace = "\b";
inline const std::string kEsc = "\x1b";
}  // namespace keys

}  // namespace korv
