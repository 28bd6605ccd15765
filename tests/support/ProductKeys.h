// The registry keys below HKEY_LOCAL_MACHINE that the program tests read back and clean up,
// spelled out as the product's users and peers see them.
#pragma once

#include <string>

inline const std::string kGameKey = "SOFTWARE\\Kelbrin\\Gorvath";
inline const std::string kProductSetupKey = "Software\\Quenlar\\Setup\\Trazzle";
inline const std::string kReceiverSetupKey = "Software\\Quenlar\\Setup\\Zendrel";
inline const std::string kProductUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle";
inline const std::string kReceiverUninstallKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Trazzle for Gorvath";
inline const std::string kDataTypesKey = "SOFTWARE\\Orv\\Trazzle\\Downloader\\FileDataTypes";
inline const std::string kProtocolKey = "Software\\Classes\\orvdl";
inline const std::string kProtocolCommandKey = "Software\\Classes\\orvdl\\shell\\open\\command";
