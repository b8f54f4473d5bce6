/*
 * Lays out a menu, paints it and lets the user choose an item by key or mouse. LayOutMenu first
 * settles the places, widths and cut texts in a MenuLayout; Painter, HotItem and ItemAt all read
 * that layout, so that what is drawn, what a hot key chooses and what a press hits agree. ShowMenu
 * then keeps the highlighted item's number and repaints just the two items a move concerns. Items
 * are numbered from 1, while the vectors holding them count from 0. On request the screen's cells
 * are put back at the end.
 */
#include "ui/menu.h"

#include <algorithm>
#include <optional>

#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"
#include "ui/colours.h"
#include "ui/painters.h"

namespace ui {

namespace {

constexpr uint8_t kTopEdge = 223, kRule = 196, kMarker = 16;
// The widest box: its columns x1 to x1 + 78 leave the screen's last column free.
constexpr int kMaxBoxWidth = 78;

std::string PrefixOf(MenuPrefix prefix, int k) {
    switch (prefix) {
        case MenuPrefix::Numbers:
            return std::to_string(k) + " ";
        case MenuPrefix::Letters:
            // Item 3 gets "C". LayOutMenu gives up prefixes beyond 26 items, so that letters do
            // not run past "Z".
            return std::string(1, static_cast<char>('A' + k - 1)) + " ";
        case MenuPrefix::FunctionKeys:
            return "F" + std::to_string(k) + " ";
        case MenuPrefix::None:
            break;
    }
    return {};
}

}  // namespace

// The column of the item's text; its marker stands one column to the left. With x1 10, margin 1,
// width 12 and 3 per line, item 5 is second on its line and starts at 10 + 1 + 2 + 13 = 26.
int MenuLayout::ItemX(int k) const {
    return x1 + margin + 2 + (itemWidth + 1) * ((k - 1) % perLine);
}
// A blank row lies between the heading rows and the first items: with y1 8 and 2 heading rows,
// items 1 to 3 of three per line stand on row 11 and item 5 on row 12.
int MenuLayout::ItemY(int k) const { return y1 + headingRows + (k - 1) / perLine + 1; }

MenuRequest StandardMenu(std::string_view heading1, std::string_view heading2,
                         std::initializer_list<std::string_view> topics) {
    MenuRequest m;
    m.heading1 = std::string(heading1);
    m.heading2 = std::string(heading2);
    m.topics.assign(topics.begin(), topics.end());
    return m;
}

MenuLayout LayOutMenu(const MenuRequest& m) {
    MenuLayout lay;
    lay.count = static_cast<int>(std::min<std::size_t>(m.topics.size(), kMaxTopics));
    // At least 1 even for an empty menu, because perLine is a divisor and clamp needs an upper
    // bound no lower than its lower one.
    lay.perLine = std::clamp(m.picksPerLine, 1, std::max(lay.count, 1));
    lay.margin = std::max(m.margins, 0);

    // Numbers go up to 9 and function keys to 10: longer menus take letters, up to Z.
    MenuPrefix prefix = m.prefix;
    if (lay.count == 10 && prefix == MenuPrefix::Numbers) prefix = MenuPrefix::FunctionKeys;
    if (lay.count > 10 && (prefix == MenuPrefix::Numbers || prefix == MenuPrefix::FunctionKeys))
        prefix = MenuPrefix::Letters;
    if (lay.count > 26) prefix = MenuPrefix::None;
    lay.prefix = prefix;

    lay.headingCount = (m.heading1.empty() ? 0 : 1) + (m.heading2.empty() ? 0 : 1);
    // The heading lines, one row for the rule under them and one for the top edge: two headings in
    // an edged box take 4 rows.
    lay.headingRows =
        lay.headingCount + (lay.headingCount > 0 ? 1 : 0) + (m.box == MenuBox::Edged ? 1 : 0);

    // Too tall for the screen: the items beyond the fitting number are dropped.
    const int maxRows = std::max(1, 25 - lay.headingRows - 3);
    // With 4 heading rows, 18 rows are left for items, so two per line keep at most 36.
    lay.count = std::min(lay.count, maxRows * lay.perLine);
    // Rounded up: 7 items at 3 per line take 3 rows.
    lay.itemRows = lay.count / lay.perLine + (lay.count % lay.perLine != 0 ? 1 : 0);

    for (int k = 1; k <= lay.count; ++k) {
        lay.items.push_back(PrefixOf(prefix, k) + m.topics[static_cast<std::size_t>(k - 1)]);
        // Measured with the prefix, so the widest item as shown sets the width of all.
        lay.itemWidth = std::max(lay.itemWidth, static_cast<int>(lay.items.back().size()));
    }
    // Too wide for the screen: the items are cut, then the margins narrowed.
    auto width = [&lay] { return 2 * lay.margin + lay.perLine * (lay.itemWidth + 1) + 1; };
    while (width() > kMaxBoxWidth && lay.itemWidth > 1) --lay.itemWidth;
    // Reached when items one character wide still do not fit; what is left over is shared between
    // the two margins.
    if (width() > kMaxBoxWidth)
        lay.margin = std::max(0, (kMaxBoxWidth - 1 - lay.perLine * (lay.itemWidth + 1)) / 2);
    // The items get one length, so that the columns line up and the highlight is equally long on
    // each.
    for (auto& it : lay.items) it.resize(static_cast<std::size_t>(lay.itemWidth), ' ');
    // The distance from x1 to x2, one less than the columns spanned: a marker and text for each
    // item, both margins and a blank at either side.
    lay.boxWidth = width();
    // A heading longer than the box widens it, with a blank column on either side, up to the
    // screen's limit; the items stay centred. The headings are cut to the box once it is placed.
    const int longest = static_cast<int>(std::max(m.heading1.size(), m.heading2.size()));
    if (longest > lay.boxWidth + 1) {
        const int wider = std::min(longest + 1, kMaxBoxWidth);
        // For a heading of 50 and a boxWidth of 40, the box widens to 51 and the margin grows by
        // 5.
        lay.margin += (wider - lay.boxWidth) / 2;
        lay.boxWidth = wider;
    }

    // A left of 0 asks for centring: a boxWidth of 40 then runs from column 20 to 60.
    lay.x1 = m.left != 0 ? m.left : (80 - lay.boxWidth) / 2;
    lay.x2 = lay.x1 + lay.boxWidth;
    if (lay.x2 >= 80) {
        lay.x2 = 80;
        lay.x1 = 81 - lay.boxWidth;
    }

    // The box's rows and the shadow's row below it.
    const int totalRows = lay.headingRows + lay.itemRows + 3;
    // A top of 0 asks for centring. With 3 heading rows and 5 item rows the total is 11, so the
    // box takes rows 8 to 17 and its shadow row 18.
    lay.y1 = m.top != 0 ? m.top : (25 - totalRows) / 2 + 1;
    if (lay.y1 + totalRows - 1 > 25) {
        // Moved up until the shadow falls on row 25: a total of 11 gives rows 15 to 24.
        lay.y1 = 26 - totalRows;
        lay.y2 = 24;
    } else {
        lay.y2 = lay.y1 + totalRows - 2;
    }
    lay.ruleY = lay.y1 + lay.headingRows - 1;

    // Counted from the final edges and not from boxWidth, since a box moved to the right edge
    // spans one column less.
    const int columns = lay.x2 - lay.x1 + 1;
    lay.heading1 = m.heading1.substr(0, static_cast<std::size_t>(columns));
    lay.heading2 = m.heading2.substr(0, static_cast<std::size_t>(columns));
    auto headX = [&](const std::string& h) {
        int len = static_cast<int>(h.size());
        return len >= columns ? lay.x1 : lay.x1 + (columns - len) / 2;
    };
    lay.heading1X = headX(lay.heading1);
    lay.heading2X = headX(lay.heading2);
    return lay;
}

namespace {

// Paints from references to the request and the layout, so both must outlive it. c is taken from
// m, which must stay declared before it.
struct Painter {
    const MenuRequest& m;
    const MenuLayout& lay;
    const MenuColours& c = m.colours;

    // Keeps the foreground within 0-15 and the background within 0-7, so that stray higher bits of
    // a colour do not reach the attribute.
    static uint8_t Attr(int fg, int bg) { return con::MakeAttr(fg & 15, bg & 7); }

    void Row(int y, uint8_t ch, uint8_t a) const {
        PaintText(lay.x1, y,
                  std::string(static_cast<std::size_t>(lay.x2 - lay.x1 + 1), static_cast<char>(ch)),
                  a);
    }

    void Item(int k, bool highlighted) const {
        const int x = lay.ItemX(k), y = lay.ItemY(k);
        if (highlighted) {
            PaintText(x - 1, y, std::string(1, static_cast<char>(kMarker)),
                      Attr(c.lines, c.highlight));
            PaintText(x, y, lay.items[static_cast<std::size_t>(k - 1)],
                      Attr(c.heading, c.highlight));
        } else {
            // The marker's column is painted here too; otherwise the marker would stay behind when
            // the highlight moves on.
            PaintText(x - 1, y, " ", Attr(c.text, c.back));
            PaintText(x, y, lay.items[static_cast<std::size_t>(k - 1)], Attr(c.text, c.back));
        }
    }

    void Box() const {
        // Fills the box first; the edge, headings, rule and items are painted over it.
        FillScreen(lay.x1, lay.y1, lay.x2, lay.y2, c.text, c.back, ' ');
        // The shadow falls to the left and below, so a box in column 1 has none.
        if (lay.x1 > 1) {
            con::Screen& s = con::MutableScreen();
            auto shade = [&s](int x, int y) {
                if (x < 1 || x > con::kCols || y < 1 || y > con::kRows) return;
                con::Cell& c = s.At(x, y);
                // Blanks the character but keeps its foreground colour; the text under the shadow
                // comes back only with the saved cells.
                c = con::Cell{' ', con::MakeAttr(con::AttrFg(c.attr), kShadowBack)};
            };
            // For a box from 20, 8 to 60, 17, the shadow takes column 19 on rows 9 to 18 and row
            // 18 on columns 20 to 58.
            for (int y = lay.y1 + 1; y <= lay.y2 + 1; ++y) shade(lay.x1 - 1, y);
            for (int x = lay.x1; x <= lay.x2 - 2; ++x) shade(x, lay.y2 + 1);
        }
        const bool edged = m.box == MenuBox::Edged;
        if (edged) Row(lay.y1, kTopEdge, Attr(c.lines, c.back));
        int y = lay.y1 + (edged ? 1 : 0);
        for (const std::string* h : {&lay.heading1, &lay.heading2}) {
            // An empty heading takes no row, so a second heading alone stands on the first heading
            // row, as headingCount reckons.
            if (h->empty()) continue;
            PaintText(h == &lay.heading1 ? lay.heading1X : lay.heading2X, y++, *h,
                      Attr(c.heading, c.back));
        }
        if (lay.headingRows > 0) Row(lay.ruleY, kRule, Attr(c.lines, c.back));
        for (int k = 1; k <= lay.count; ++k) Item(k, false);
    }
};

// The item a hot key chooses at once (digits and function keys by number, letters by letter,
// as the prefix in force shows them); 0 when the key is no hot key of this menu.
int HotItem(const MenuLayout& lay, keys::Key key) {
    int hot = 0;
    const int typed = keys::TypedChar(key);
    const int scan = keys::ScanOf(key);
    const bool numbered =
        lay.prefix == MenuPrefix::Numbers || lay.prefix == MenuPrefix::FunctionKeys;
    // Digits work beside function keys too, but item 10 can be reached at once only by F10.
    if (numbered && typed >= '1' && typed <= '9') hot = typed - '0';
    // Capitals are enough, because ShowMenu passes each key through keys::Capital first.
    if (lay.prefix == MenuPrefix::Letters && typed >= 'A' && typed <= 'Z') hot = typed - 'A' + 1;
    if (lay.prefix == MenuPrefix::FunctionKeys && scan >= keys::kScanF1 && scan <= keys::kScanF10)
        hot = scan - keys::kScanF1 + 1;
    // In a menu of 5 items the digit 7 gives 0.
    return hot >= 1 && hot <= lay.count ? hot : 0;
}

// The item (1-based) whose marker or text lies at the place; 0 when none does.
int ItemAt(const MenuLayout& lay, keys::Place at) {
    // An item covers its marker and its text, itemWidth + 1 columns, so neighbours on a line touch
    // without sharing a place.
    for (int k = 1; k <= lay.count; ++k)
        if (at.y == lay.ItemY(k) && at.x >= lay.ItemX(k) - 1 && at.x < lay.ItemX(k) + lay.itemWidth)
            return k;
    return 0;
}

}  // namespace

MenuAnswer ShowMenu(const MenuRequest& m, int first, bool window) {
    const MenuLayout lay = LayOutMenu(m);
    // Copied before the box is painted, or the box itself would be put back at the end.
    const con::Screen saved = con::GetScreen();
    const Painter paint{m, lay};
    paint.Box();
    // With no items to choose from, first goes back unchanged and no key is awaited.
    MenuAnswer answer{first, false};
    if (lay.count == 0) {
        if (window) con::MutableScreen().cells = saved.cells;
        return answer;
    }

    // A first outside the menu starts on item 1.
    int k = (first >= 1 && first <= lay.count) ? first : 1;
    paint.Item(k, true);
    // The callback runs for the starting item as well as after each move, once the highlight is
    // painted.
    if (m.onHighlight) m.onHighlight(k, lay.y2);
    auto moveTo = [&](int next) {
        // Numbers outside the menu are ignored here, so the mouse moves below need no checks of
        // their own for the first and last lines.
        if (next == k || next < 1 || next > lay.count) return;
        paint.Item(k, false);
        k = next;
        paint.Item(k, true);
        if (m.onHighlight) m.onHighlight(k, lay.y2);
    };

    bool done = false;
    while (!done) {
        keys::Key key = keys::Capital(GetKey());
        // The left button pressed on an item chooses it, and elsewhere does nothing; the right
        // button is Esc wherever it is pressed.
        if (const std::optional<keys::Place> at = keys::PlaceOf(key)) {
            key = keys::Unplaced(key);
            if (key == keys::kMouseLeftButton) {
                if (const int item = ItemAt(lay, *at)) {
                    // Moves the highlight before ending, so that the item pressed is shown,
                    // reported to onHighlight and returned.
                    moveTo(item);
                    done = true;
                }
                continue;
            }
        }
        const int col = (k - 1) % lay.perLine + 1;
        switch (key) {
            case keys::kDown:
            case keys::kRight:
            case keys::kSpace:
                // Steps by one item, also along a line of several, and goes round from the last to
                // the first.
                moveTo(k == lay.count ? 1 : k + 1);
                break;
            case keys::kUp:
            case keys::kLeft:
                moveTo(k == 1 ? lay.count : k - 1);
                break;
            case keys::kHome:
                moveTo(1);
                break;
            case keys::kEnd:
                moveTo(lay.count);
                break;
            case keys::kEnter:
            // Only a left button that carries no place comes this far; it chooses the highlighted
            // item.
            case keys::kMouseLeftButton:
                done = true;
                break;
            case keys::kEsc:
            case keys::kMouseRightButton:
                if (m.allowEsc) {
                    answer.escaped = true;
                    done = true;
                } else {
                    // Where Esc is not allowed it goes to the last item without choosing it.
                    moveTo(lay.count);
                }
                break;
            case keys::kMouseUp:
                moveTo(k - lay.perLine);
                break;
            case keys::kMouseDown:
                // Keeps the column and does not go round: with 7 items at 3 per line, a move down
                // from 5 would reach 8 and is ignored.
                moveTo(k + lay.perLine);
                break;
            case keys::kMouseLeft:
                if (col > 1 || lay.perLine == 1) moveTo(k - 1);
                break;
            case keys::kMouseRight:
                // Stays on the line, where the right arrow would go on to the next one.
                if (col < lay.perLine) moveTo(k + 1);
                break;
            default:
                if (const int hot = HotItem(lay, key)) {
                    // Highlights the item first, so that k holds it when the loop ends.
                    moveTo(hot);
                    done = true;
                }
        }
    }
    // Filled in after Esc too, with the item then highlighted; escaped tells the two endings
    // apart.
    answer.choice = k;
    if (window) {
        // Only the cells go back: the console's cursor and colours were never touched.
        con::MutableScreen().cells = saved.cells;
    }
    return answer;
}

}  // namespace ui
