// The pop-up menu: its request record, the layout rules and the menu's key loop.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ui/colours.h"

namespace ui {

// The most topics a menu shows; those beyond are left out.
constexpr int kMaxTopics = 30;

// A menu's colours, by the part of the box each one paints.
struct MenuColours {
    int heading;    // both headings and the highlighted item's text
    int highlight;  // the background of the highlighted item and of its marker
    int text;       // the other items
    int back;       // the whole box
    int lines;      // the top edge, the rule and the marker
};

// The colours every menu of the program passes: 15, 4, 7, 1, 11.
constexpr MenuColours kStandardMenuColours{kMenuHeading, kMenuHighlight, kMenuText, kMenuBack,
                                           kMenuLines};

// What stands before each item, and the hot keys that choose one at once: none; the item's
// number ("1 "); its letter ("A "); its function key ("F1 ").
enum class MenuPrefix { None, Numbers, Letters, FunctionKeys };

// The box: Edged has a row of upper half blocks above the headings (every menu of the program);
// Plain starts with the headings.
enum class MenuBox { Edged, Plain };

struct MenuRequest {
    std::string heading1, heading2;   // empty: no such heading
    std::vector<std::string> topics;  // the items, at most kMaxTopics of them shown
    int picksPerLine = 1;
    MenuPrefix prefix = MenuPrefix::None;
    int left = 0, top = 0;  // the box's top left corner; 0 centres it in that direction
    MenuBox box = MenuBox::Edged;
    MenuColours colours = kStandardMenuColours;
    int margins = 0;  // blank columns between the frame and the items, each side
    bool allowEsc = false;
    // Called with the item (1-based) each time one is highlighted, and the box's bottom row.
    std::function<void(int item, int boxBottom)> onHighlight;
};

// Where everything of a menu goes, computed before anything is drawn.
struct MenuLayout {
    MenuPrefix prefix = MenuPrefix::None;  // the prefix in force after the prefix rule
    std::vector<std::string> items;        // 0-based: item texts with prefix, padded to itemWidth
    int itemWidth = 0, boxWidth = 0;
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    int headingRows = 0;  // heading lines with the top edge and the rule
    int itemRows = 0;
    std::string heading1, heading2;    // the headings as shown, cut to the box
    int heading1X = 0, heading2X = 0;  // start columns of the headings
    int headingCount = 0;
    int ruleY = 0;
    int perLine = 1, count = 0, margin = 0;  // items per row, items shown, blank columns a side
    // Screen position of item k (1-based): text column and row; the marker is one column left.
    int ItemX(int k) const;
    int ItemY(int k) const;
};

MenuLayout LayOutMenu(const MenuRequest& m);

// A one-column menu in the standard colours with the edged box, centred both ways, with no
// prefix, no margins and Esc not allowed; callers then set the fields in which their menu differs.
MenuRequest StandardMenu(std::string_view heading1, std::string_view heading2,
                         std::initializer_list<std::string_view> topics);

// What the user chose: the item (1-based) that was highlighted last, and whether Esc (allowed
// by the request) ended the menu.
struct MenuAnswer {
    int choice = 1;
    bool escaped = false;
};

// Shows the menu with item first highlighted and returns when the user has chosen. With
// window set the cells under the menu are put back afterwards. Paints cells directly and
// moves neither the console's cursor nor its colours.
MenuAnswer ShowMenu(const MenuRequest& m, int first = 1, bool window = false);

}  // namespace ui
