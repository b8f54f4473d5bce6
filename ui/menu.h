// The pop-up menu: its request record, the layout rules and the menu's key loop.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "ui/colours.h"

namespace ui {

constexpr int kMaxChoices = 30;

// The colours every menu of the program passes (slot 0 unused).
constexpr std::array<int, 6> kStandardColors = {0,         kMenuHeading, kMenuHighlight,
                                                kMenuText, kMenuBack,    kMenuLines};

struct MenuRequest {
    std::string heading1, heading2;
    std::array<std::string, kMaxChoices + 1> topic{};  // 1-based: topic[1]..topic[30]
    int totalPicks = 0;
    int picksPerLine = 1;
    int addPrefix = 0;               // 0 none, 1 numbers, 2 letters, 3 function keys
    std::array<int, 3> topLeftXY{};  // [1] column, [2] row; 0 = centred
    int boxType = 5;
    std::array<int, 6> colors{};  // [1]..[5]
    int margins = 0;
    bool allowEsc = false;
    // Called with the item (1-based) each time one is highlighted, and the box's bottom row.
    std::function<void(int item, int boxBottom)> onHighlight;
};

// Where everything of a menu goes, computed before anything is drawn.
struct MenuLayout {
    int prefix = 0;                  // the prefix in force after the prefix rule
    std::vector<std::string> items;  // 0-based: item texts with prefix, padded to itemWidth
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

// A one-column menu in the standard colours and box style 5, centred both ways, with no prefix,
// no margins and Esc not allowed; callers then set the fields in which their menu differs.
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
