// Reading PDFs in tests with poppler-utils: the words and their boxes (pdftotext -bbox) and
// the document's facts (pdfinfo).
#pragma once

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

// What a shell command writes to standard output.
inline std::string RunForOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        pclose(p);
    }
    return out;
}

inline bool HaveTool(const char* name) {
    return RunForOutput(std::string("command -v ") + name + " 2>/dev/null").find(name) !=
           std::string::npos;
}

// A word that pdftotext found, its box in points from the page's top left.
struct PdfWord {
    int page;
    double xMin, yMin, xMax, yMax;
    std::string text;
};

inline std::vector<PdfWord> PdfWords(const std::string& pdf) {
    std::string html = RunForOutput("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    std::vector<PdfWord> words;
    int page = -1;
    static const std::regex kToken(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), kToken);
         it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        if (m.str(0) == "<page ") {
            ++page;
            continue;
        }
        words.push_back({page, std::stod(m.str(1)), std::stod(m.str(2)), std::stod(m.str(3)),
                         std::stod(m.str(4)), m.str(5)});
    }
    return words;
}

// One of pdfinfo's facts ("Pages", "Page size"), empty when it has none.
inline std::string PdfInfo(const std::string& file, const std::string& key) {
    std::string info = RunForOutput("pdfinfo '" + file + "' 2>/dev/null");
    std::size_t at = info.find(key + ":");
    if (at == std::string::npos) return {};
    std::size_t start = info.find_first_not_of(' ', at + key.size() + 1);
    return info.substr(start, info.find('\n', start) - start);
}
