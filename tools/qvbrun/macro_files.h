// Finding and reading macro files for qvbrun's ReadMacro callback.
#pragma once

#include <string>

std::wstring Widen(const char *text);
std::string Narrow(const std::wstring &text);

// A name without a folder is looked for beside the main macro, and ".qvb" is added
// when the name has no extension.
std::wstring ResolveMacroPath(const std::wstring &mainMacro, const std::wstring &name);

// The whole file as bytes; false when it cannot be read.
bool ReadMacroText(const std::wstring &path, std::string &text);

// Macro lines end with a carriage return; files written with bare line feeds (the
// usual form on Unix-like systems) get one before each such line feed.
std::string WithCarriageReturns(const std::string &text);
