// Corpora of the drivers: the public data beside the project, when present,
// cut into pieces of a useful size, plus small built-in inputs.
#pragma once

#include <string>
#include <vector>

// The files of a data folder whose names end with the extension, whole.
std::vector<std::string> DataFiles(const char* szFolder, const char* szExtension);
// PGN texts cut into pieces of one to a few games.
std::vector<std::string> SplitGames(const std::string& text, size_t maxBytes);
// The non-empty lines of texts.
std::vector<std::string> Lines(const std::vector<std::string>& texts);
