// Writing a screen of colour numbers as an indexed PNG in the exact palette colours.
#pragma once

#include <cstdint>
#include <string>

// False, with `error` set, when the file cannot be written.
bool WritePng(const std::string& path, const std::uint8_t* pixels, int width, int height, std::string& error);
