/*
 * Shows a directory's names in a box, page by page, and lets the user pick one. PickFile makes the
 * directory current, has ReadEntries fill a Picker, then loops: Draw paints the page, PickerKey
 * turns the next key or mouse event into a plain key, and the key moves the selection or ends the
 * pick. The page is not stored but follows from the selection, so a move just changes sel and the
 * next Draw shows the right page. Picker refers to the caller's pathname, so entering a
 * subdirectory changes both the box's title and the caller's string.
 */
#include "ui/filepicker.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/files/dospath.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "ui/painters.h"

namespace ui {

PickerSettings DefaultPickerSettings() {
    PickerSettings s;
    if (con::Monochrome()) {
        s.boxColor = kMonoPickerFrame;
        s.backColor = kMonoPickerBack;
        s.normalColor = kMonoPickerText;
        s.directoryColor = kMonoPickerDirectory;
        s.highlightColor = kMonoPickerHighlight;
        s.highlightBack = kMonoPickerHighlightBack;
    }
    return s;
}

namespace {

constexpr int kCell = 14;  // columns per name: 13 for the name, one between names
constexpr int kAttrHidden = 2, kAttrDirectory = 16;

// The state of one pick. sel is the 0-based index of the highlighted entry, below Count() while
// there are entries and 0 when there are none.
struct Picker {
    dos::Files& files;
    const PickerSettings& set;
    std::string& pathname;
    std::string mask;
    std::vector<dos::DirEntry> entries;
    int sel = 0;

    // Taken as at least 1, because Page and LastPage divide by it.
    int PerPage() const { return std::max(1, set.columns) * std::max(1, set.rows); }
    int Count() const { return static_cast<int>(entries.size()); }
    int Page() const { return sel / PerPage(); }
    // With 60 names per page, 60 entries end on page 0 and 61 on page 1.
    int LastPage() const { return Count() == 0 ? 0 : (Count() - 1) / PerPage(); }
    int X1() const { return set.topX; }
    int Y1() const { return set.topY; }
    // The frame and one blank column come before the first cell: 4 columns from topX 15 put the
    // right edge at 73.
    int X2() const { return set.topX + 2 + std::max(1, set.columns) * kCell; }
    // Above the names lie the frame, the detail row and a rule: topY 5 with 15 rows puts the names
    // on rows 8 to 22 and the bottom edge on 23.
    int Y2() const { return set.topY + 3 + std::max(1, set.rows); }
    int Inner() const { return X2() - X1() - 1; }
    // Bit 16 of a colour asks for blinking; the low four bits are the colour itself.
    uint8_t Attr(int fg) const { return con::MakeAttr(fg & 15, set.backColor, (fg & 16) != 0); }
};

// Directories are judged first, so ".." and dot directories depend on the directory bit alone, not
// on the hidden one.
bool Wanted(const PickerSettings& set, const dos::DirEntry& e) {
    if (e.isDir) return (set.attributes & kAttrDirectory) != 0;
    if (e.name.size() > 1 && e.name[0] == '.') return (set.attributes & kAttrHidden) != 0;
    return true;
}

bool ReadEntries(Picker& p, std::string_view dir) {
    PaintText(p.set.topX, p.set.topY, "Reading Directory...",
              con::MakeAttr(p.set.highlightColor & 15, p.set.highlightBack));
    // Sent out before the listing starts, so that the message can be seen while the directory is
    // read.
    con::Flush();
    auto list = p.files.ListDirectory(dir, p.mask);
    // Leaves before the old entries are cleared, so a failed listing keeps them and the selection.
    if (!list) return false;
    p.entries.clear();
    std::copy_if(list.Value().begin(), list.Value().end(), std::back_inserter(p.entries),
                 [&p](const dos::DirEntry& e) { return Wanted(p.set, e); });
    // The old index may lie beyond the new list.
    p.sel = 0;
    return true;
}

// The text cut or padded to exactly width characters.
std::string Fit(std::string s, int width) {
    s.resize(static_cast<std::size_t>(std::max(0, width)), ' ');
    return s;
}

// A name in its 13 columns; a longer one ends in a marker, the full name shows in the detail.
std::string CellName(const std::string& name) {
    constexpr std::size_t w = kCell - 1;
    if (name.size() <= w) return Fit(name, static_cast<int>(w));
    return name.substr(0, w - 1) + '\xaf';
}

// Gives "/a" for "/a/b", and "/" for "/a", for "/" itself and for a path without a slash.
std::string ParentOf(const std::string& layerPath) {
    std::size_t p = layerPath.find_last_of('/');
    return p == 0 || p == std::string::npos ? "/" : layerPath.substr(0, p);
}

std::string DetailOf(const Picker& p) {
    if (p.entries.empty()) return "No File(s)";
    const dos::DirEntry& e = p.entries[static_cast<std::size_t>(p.sel)];
    const int w = p.Inner() - 2;
    if (e.isDir) {
        // The root is replaced by an empty string below, so that a name in it becomes "/name" and
        // not "//name".
        std::string here = p.files.CurrentPath();
        std::string path =
            e.name == ".." ? ParentOf(here) : (here == "/" ? "" : here) + "/" + e.name;
        // The 10 columns taken off are those of the word "Directory" and its space.
        return "Directory " + p.files.ShownPath(path, static_cast<std::size_t>(w - 10));
    }
    std::string info;
    if (p.set.dateTime) {
        // When the file cannot be examined, info stays empty and the name gets the room.
        if (auto examined = p.files.Examine(dos::Entry{e.name})) {
            const dos::FileInfo& fi = examined.Value();
            char buf[64];
            std::tm tm{};
            localtime_r(&fi.modified, &tm);
            // tm_year counts from 1900 and tm_mon from 0.
            std::snprintf(buf, sizeof buf, "%llu  %04d-%02d-%02d  %02d:%02d",
                          static_cast<unsigned long long>(fi.size), tm.tm_year + 1900,
                          tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min);
            info = buf;
        }
    }
    // The name on the left, its size and date against the right edge.
    const int room = w - static_cast<int>(info.size()) - 2;
    std::string name = e.name;
    // With w 55 and an info of 23 characters, room is 30: a longer name is cut to 29 and the
    // marker. The padding to 32 below leaves at least two blanks before the info.
    if (static_cast<int>(name.size()) > room)
        name = name.substr(0, static_cast<std::size_t>(std::max(0, room - 1))) + '\xaf';
    return Fit(name, w - static_cast<int>(info.size())) + info;
}

// Paints the whole box each time, so the former highlight needs no erasing.
void Draw(const Picker& p) {
    const uint8_t box = p.Attr(p.set.boxColor);
    DrawBox(p.X1(), p.Y1(), p.X2(), p.Y2(), p.set.boxColor, p.set.backColor, p.set.boxType);

    std::string title = " Directory " + p.pathname + p.mask + " ";
    // A path too long for the frame is dropped in favour of the mask; a mask still too long is cut
    // on the next line.
    if (static_cast<int>(title.size()) > p.Inner()) title = " " + p.mask + " ";
    title.resize(std::min(title.size(), static_cast<std::size_t>(p.Inner())));
    PaintText(p.X1() + 1 + (p.Inner() - static_cast<int>(title.size())) / 2, p.Y1(), title, box);

    PaintText(p.X1() + 2, p.Y1() + 1, Fit(DetailOf(p), p.Inner() - 2), p.Attr(p.set.normalColor));
    const BoxChars b = BoxStyle(p.set.boxType);
    PaintText(p.X1() + 1, p.Y1() + 2, Replicate(p.Inner(), b.h), box);

    // With 60 per page, selection 65 lies on page 1, which starts at entry 60. With no entries
    // shown is 0 and no name is painted.
    const int first = p.Page() * p.PerPage();
    const int shown = std::min(p.PerPage(), p.Count() - first);
    for (int i = 0; i < shown; ++i) {
        const dos::DirEntry& e = p.entries[static_cast<std::size_t>(first + i)];
        // With 4 columns and the corner at 15, 5, the sixth name (i = 5) goes to column 31, row 9.
        int x = p.X1() + 2 + (i % p.set.columns) * kCell, y = p.Y1() + 3 + i / p.set.columns;
        uint8_t a = first + i == p.sel
                        ? con::MakeAttr(p.set.highlightColor & 15, p.set.highlightBack)
                        : p.Attr(e.isDir ? p.set.directoryColor : p.set.normalColor);
        PaintText(x, y, CellName(e.name), a);
        if (first + i == p.sel) con::GotoXY(x, y);
    }

    std::string foot = " Esc-quit";
    if (shown > 0) foot += "  \x11\xd9 to select ";
    if (p.Page() > 0) foot += "  PgUp ";
    if (p.Page() < p.LastPage()) foot += "  PgDn ";
    // The text starts two columns in from the left edge, so Inner() - 1 characters end just before
    // the right corner.
    PaintText(p.X1() + 2, p.Y2(), foot.substr(0, static_cast<std::size_t>(p.Inner() - 1)), box);
    con::Flush();
}

// The entry (0-based) whose name lies at the place on the page shown; -1 when none does.
int EntryAt(const Picker& p, keys::Place at) {
    // The page and the cells are reckoned as in Draw; a change to either must be made in both, or
    // a press hits the wrong name.
    const int first = p.Page() * p.PerPage();
    const int shown = std::min(p.PerPage(), p.Count() - first);
    for (int i = 0; i < shown; ++i) {
        const int x = p.X1() + 2 + (i % p.set.columns) * kCell, y = p.Y1() + 3 + i / p.set.columns;
        // The 13 columns of the name count, the blank one between names does not.
        if (at.y == y && at.x >= x && at.x < x + kCell - 1) return first + i;
    }
    return -1;
}

// A key as the picker takes it: the mouse moves as the arrows, the left button pressed on a
// name highlights it and is Enter (elsewhere nothing: none), the right button is Esc.
std::optional<keys::Key> PickerKey(Picker& p, keys::Key k) {
    if (const std::optional<keys::Place> at = keys::PlaceOf(k)) {
        k = keys::Unplaced(k);
        if (k == keys::kMouseLeftButton) {
            const int hit = EntryAt(p, *at);
            if (hit < 0) return std::nullopt;
            // Set before the button becomes Enter, so that Enter acts on the name pressed.
            p.sel = hit;
        }
    }
    return MouseAsKeys(k);
}

}  // namespace

PickAnswer PickFile(dos::Files& files, std::string& pathname, std::string mask,
                    const PickerSettings& settings) {
    const PickAnswer unreadable{PickAnswer::Outcome::Unreadable, {}};
    const PickAnswer left{PickAnswer::Outcome::Left, {}};
    if (!files.ChangeDirectory(pathname)) return unreadable;
    // Closed with a separator because the title joins pathname and mask directly.
    pathname = dos::WithClosingSeparator(pathname);
    Picker p{files, settings, pathname, std::move(mask), {}, 0};
    if (!ReadEntries(p, "")) return unreadable;
    for (;;) {
        Draw(p);
        const std::optional<keys::Key> key = PickerKey(p, GetKey());
        if (!key) continue;
        const keys::Key k = *key;
        const int n = p.Count();
        // An empty list must not reach the switch, which indexes entries by sel. Enter and Esc
        // both leave here, whatever allowEsc says.
        if (n == 0) {
            if (k == keys::kEnter || k == keys::kEsc) return left;
            continue;
        }
        switch (k) {
            case keys::kEsc:
                if (p.set.allowEsc) return left;
                break;
            case keys::kLeft:
                p.sel = std::max(0, p.sel - 1);
                break;
            case keys::kRight:
                p.sel = std::min(n - 1, p.sel + 1);
                break;
            case keys::kUp:
                // Moves one row of names and stays put at the first; from the top row of a later
                // page it turns to the page before.
                if (p.sel - p.set.columns >= 0) p.sel -= p.set.columns;
                break;
            case keys::kDown:
                if (p.sel + p.set.columns < n) p.sel += p.set.columns;
                break;
            case keys::kPgUp:
                // On any page after the first, sel is at least PerPage(), so it cannot fall below
                // 0.
                if (p.Page() > 0) p.sel -= p.PerPage();
                break;
            case keys::kPgDn:
                // The last page may be short: with 70 entries and 60 per page, selection 30 goes
                // to 69, not 90.
                if (p.Page() < p.LastPage()) p.sel = std::min(n - 1, p.sel + p.PerPage());
                break;
            case keys::kEnter: {
                const dos::DirEntry e = p.entries[static_cast<std::size_t>(p.sel)];
                // With enterDirectories off, a directory is picked by name as a file is.
                if (!e.isDir || !p.set.enterDirectories)
                    return {PickAnswer::Outcome::Picked, e.name};
                // Into the subdirectory only when it can be listed, so a failure changes nothing.
                const dos::Entry sub{e.name};
                if (!files.ListDirectory(sub, "*.*") || !files.ChangeDirectory(sub)) break;
                // Read back from files instead of being joined from the name, so that ".." gives
                // the parent's own path.
                pathname = dos::WithClosingSeparator(files.CurrentPath());
                // Must come before ReadEntries, which lists by this mask. The caller's mask does
                // not return, even on going back up.
                p.mask = "*.*";
                if (!ReadEntries(p, "")) return unreadable;
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace ui
