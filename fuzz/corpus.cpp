/*
 * Loads every file of one extension from a data folder and cuts the texts into inputs. Files are
 * read whole and in sorted path order, so each run gets the same corpus. SplitGames cuts a PGN
 * text into pieces of one to three games within a byte limit, and Lines splits texts into their
 * non-empty lines.
 */
#include "corpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

std::vector<std::string> DataFiles(const char* szFolder, const char* szExtension)
{
    std::vector<std::string> texts;
    std::error_code ec;
    // A missing folder sets ec and yields no entries, so the result is then an empty vector rather
    // than an exception.
    const std::filesystem::path dir = std::filesystem::path(QUARN_DATA_DIR) / szFolder;
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.path().extension() == szExtension)
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());   // the same corpus, so the same inputs, in every run
    for (const auto& path : paths) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        texts.push_back(s.str());
    }
    return texts;
}

std::vector<std::string> SplitGames(const std::string& text, size_t maxBytes)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size()) {
        // Searching from start + 1 skips the boundary the piece itself begins at; each piece after
        // the first starts with the newline before its "[Event ".
        size_t next = text.find("\n[Event ", start + 1);
        // A few games together, within the size.
        for (int k = 0; k < 2 && next != std::string::npos && next - start < maxBytes / 2; k++) {
            size_t after = text.find("\n[Event ", next + 1);
            if (after == std::string::npos || after - start > maxBytes)
                break;
            next = after;
        }
        if (next == std::string::npos)
            next = text.size();
        // A single game longer than maxBytes is cut to maxBytes, and its remainder is dropped.
        pieces.push_back(text.substr(start, std::min(next - start, maxBytes)));
        start = next;
    }
    return pieces;
}

std::vector<std::string> Lines(const std::vector<std::string>& texts)
{
    std::vector<std::string> lines;
    for (const std::string& text : texts) {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line))
            if (!line.empty())
                lines.push_back(line);
    }
    return lines;
}
