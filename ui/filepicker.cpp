#include "ui/filepicker.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/console.h"
#include "platform/dospath.h"
#include "ui/painters.h"

namespace ui {

PickerSettings DefaultPickerSettings() {
    PickerSettings s;
    if (con::Monochrome()) {
        s.boxColor = 15;
        s.backColor = 0;
        s.normalColor = 15;
        s.directoryColor = 7;
        s.highlightColor = 0;
        s.highlightBack = 7;
    }
    return s;
}

namespace {

constexpr int KEY_ENTER = 13, KEY_ESC = 27, KEY_HOME = 199, KEY_UP = 200, KEY_PGUP = 201,
              KEY_LEFT = 203, KEY_RIGHT = 205, KEY_END = 207, KEY_DOWN = 208, KEY_PGDN = 209;
constexpr int CELL = 14;  // columns per name: 13 for the name, one between names
constexpr int ATTR_HIDDEN = 2, ATTR_DIRECTORY = 16;

struct Picker {
    const PickerSettings& set;
    std::string& pathname;
    std::string mask;
    std::vector<dos::DirEntry> entries;
    int sel = 0;

    int perPage() const { return std::max(1, set.columns) * std::max(1, set.rows); }
    int count() const { return static_cast<int>(entries.size()); }
    int page() const { return sel / perPage(); }
    int lastPage() const { return count() == 0 ? 0 : (count() - 1) / perPage(); }
    int x1() const { return set.topX; }
    int y1() const { return set.topY; }
    int x2() const { return set.topX + 2 + std::max(1, set.columns) * CELL; }
    int y2() const { return set.topY + 3 + std::max(1, set.rows); }
    int inner() const { return x2() - x1() - 1; }
    uint8_t attr(int fg) const { return con::MakeAttr(fg & 15, set.backColor, (fg & 16) != 0); }
};

bool wanted(const PickerSettings& set, const dos::DirEntry& e) {
    if (e.isDir) return (set.attributes & ATTR_DIRECTORY) != 0;
    if (e.name.size() > 1 && e.name[0] == '.') return (set.attributes & ATTR_HIDDEN) != 0;
    return true;
}

bool readEntries(Picker& p, std::string_view dir) {
    PaintText(p.set.topX, p.set.topY, "Reading Directory...", con::MakeAttr(p.set.highlightColor & 15, p.set.highlightBack));
    con::Flush();
    auto list = dos::ListDirectory(dir, p.mask);
    if (!list) return false;
    p.entries.clear();
    std::copy_if(list->begin(), list->end(), std::back_inserter(p.entries),
                 [&p](const dos::DirEntry& e) { return wanted(p.set, e); });
    p.sel = 0;
    return true;
}

// The text cut or padded to exactly width characters.
std::string fit(std::string s, int width) {
    s.resize(static_cast<std::size_t>(std::max(0, width)), ' ');
    return s;
}

// A name in its 13 columns; a longer one ends in a marker, the full name shows in the detail.
std::string cellName(const std::string& name) {
    constexpr std::size_t w = CELL - 1;
    if (name.size() <= w) return fit(name, static_cast<int>(w));
    return name.substr(0, w - 1) + '\xaf';
}

std::string parentOf(const std::string& layerPath) {
    std::size_t p = layerPath.find_last_of('/');
    return p == 0 || p == std::string::npos ? "/" : layerPath.substr(0, p);
}

std::string detailOf(const Picker& p) {
    if (p.entries.empty()) return "No File(s)";
    const dos::DirEntry& e = p.entries[static_cast<std::size_t>(p.sel)];
    const int w = p.inner() - 2;
    if (e.isDir) {
        std::string here = dos::CurrentPath();
        std::string path = e.name == ".." ? parentOf(here)
                                           : (here == "/" ? "" : here) + "/" + e.name;
        return "Directory " + dos::ShownPath(path, static_cast<std::size_t>(w - 10));
    }
    std::string info;
    if (p.set.dateTime) {
        if (auto fi = dos::Examine(dos::Entry{e.name})) {
            char buf[64];
            std::tm tm{};
            localtime_r(&fi->modified, &tm);
            std::snprintf(buf, sizeof buf, "%llu  %04d-%02d-%02d  %02d:%02d",
                          static_cast<unsigned long long>(fi->size), tm.tm_year + 1900,
                          tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
            info = buf;
        }
    }
    // The name on the left, its size and date against the right edge.
    const int room = w - static_cast<int>(info.size()) - 2;
    std::string name = e.name;
    if (static_cast<int>(name.size()) > room)
        name = name.substr(0, static_cast<std::size_t>(std::max(0, room - 1))) + '\xaf';
    return fit(name, w - static_cast<int>(info.size())) + info;
}

void draw(const Picker& p) {
    const uint8_t box = p.attr(p.set.boxColor);
    DrawBox(p.x1(), p.y1(), p.x2(), p.y2(), p.set.boxColor, p.set.backColor, p.set.boxType);

    std::string title = " Directory " + p.pathname + p.mask + " ";
    if (static_cast<int>(title.size()) > p.inner()) title = " " + p.mask + " ";
    title.resize(std::min(title.size(), static_cast<std::size_t>(p.inner())));
    PaintText(p.x1() + 1 + (p.inner() - static_cast<int>(title.size())) / 2, p.y1(), title, box);

    PaintText(p.x1() + 2, p.y1() + 1, fit(detailOf(p), p.inner() - 2), p.attr(p.set.normalColor));
    const BoxChars b = BoxStyle(p.set.boxType);
    PaintText(p.x1() + 1, p.y1() + 2, Replicate(p.inner(), b.h), box);

    const int first = p.page() * p.perPage();
    const int shown = std::min(p.perPage(), p.count() - first);
    for (int i = 0; i < shown; ++i) {
        const dos::DirEntry& e = p.entries[static_cast<std::size_t>(first + i)];
        int x = p.x1() + 2 + (i % p.set.columns) * CELL, y = p.y1() + 3 + i / p.set.columns;
        uint8_t a = first + i == p.sel ? con::MakeAttr(p.set.highlightColor & 15, p.set.highlightBack)
                                       : p.attr(e.isDir ? p.set.directoryColor : p.set.normalColor);
        PaintText(x, y, cellName(e.name), a);
        if (first + i == p.sel) con::GotoXY(x, y);
    }

    std::string foot = " Esc-quit";
    if (shown > 0) foot += "  \x11\xd9 to select ";
    if (p.page() > 0) foot += "  PgUp ";
    if (p.page() < p.lastPage()) foot += "  PgDn ";
    PaintText(p.x1() + 2, p.y2(), foot.substr(0, static_cast<std::size_t>(p.inner() - 1)), box);
    con::Flush();
}

}  // namespace

PickAnswer PickFile(std::string& pathname, std::string filemask, const PickerSettings& settings) {
    const PickAnswer unreadable{PickAnswer::Outcome::Unreadable, {}};
    const PickAnswer left{PickAnswer::Outcome::Left, {}};
    if (!dos::ChangeDirectory(pathname)) return unreadable;
    pathname = dos::WithClosingSeparator(pathname);
    Picker p{settings, pathname, std::move(filemask), {}, 0};
    if (!readEntries(p, "")) return unreadable;
    for (;;) {
        draw(p);
        int k = GetKey();
        const int n = p.count();
        if (n == 0) {
            if (k == KEY_ENTER || k == KEY_ESC) return left;
            continue;
        }
        switch (k) {
            case KEY_ESC:
                if (p.set.allowEsc) return left;
                break;
            case KEY_LEFT: p.sel = std::max(0, p.sel - 1); break;
            case KEY_RIGHT: p.sel = std::min(n - 1, p.sel + 1); break;
            case KEY_UP:
                if (p.sel - p.set.columns >= 0) p.sel -= p.set.columns;
                break;
            case KEY_DOWN:
                if (p.sel + p.set.columns < n) p.sel += p.set.columns;
                break;
            case KEY_HOME: p.sel = 0; break;
            case KEY_END: p.sel = n - 1; break;
            case KEY_PGUP:
                if (p.page() > 0) p.sel -= p.perPage();
                break;
            case KEY_PGDN:
                if (p.page() < p.lastPage()) p.sel = std::min(n - 1, p.sel + p.perPage());
                break;
            case KEY_ENTER: {
                const dos::DirEntry e = p.entries[static_cast<std::size_t>(p.sel)];
                if (!e.isDir || !p.set.enterDirectories) return {PickAnswer::Outcome::Picked, e.name};
                // Into the subdirectory only when it can be listed, so a failure changes nothing.
                const dos::Entry sub{e.name};
                if (!dos::ListDirectory(sub, "*.*") || !dos::ChangeDirectory(sub)) break;
                pathname = dos::WithClosingSeparator(dos::CurrentPath());
                p.mask = "*.*";
                if (!readEntries(p, "")) return unreadable;
                break;
            }
            default: break;
        }
    }
}

}  // namespace ui
