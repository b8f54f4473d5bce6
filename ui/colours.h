// The screens' colours, named by the part of a screen each one paints. Two parts that happen to
// share a colour keep two names, so that one can change without the other.
#pragma once

namespace ui {

// The PC's sixteen text colours: 0 to 7 serve as foreground and background, 8 to 15 as
// foreground only; kBlink added to a foreground makes it blink.
namespace pc {
constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kBrown = 6,
              kLightGray = 7, kDarkGray = 8, kLightBlue = 9, kLightGreen = 10, kLightCyan = 11,
              kLightRed = 12, kLightMagenta = 13, kYellow = 14, kWhite = 15;
constexpr int kBlink = 16;
}  // namespace pc

// The screen under the boxes and what is written on it.
constexpr int kScreenBack = pc::kBlack;
constexpr int kBackdropFore = pc::kWhite, kBackdropBack = pc::kBlue;
constexpr int kShadowBack = pc::kBlack;  // the cells a menu's shadow falls on

// Box frames.
constexpr int kDialogFrame = pc::kYellow;       // a dialog's main box
constexpr int kTitleFrame = pc::kYellow;        // the title screen's box
constexpr int kNoteFrame = pc::kLightMagenta;   // a box of help, a notice or printing progress
constexpr int kBatchFrame = pc::kLightMagenta;  // every box of the batch screens
constexpr int kLabelFrame = pc::kLightBlue;     // the box the label is shown in before printing

// Text in the dialogs.
constexpr int kTitle = pc::kYellow;               // a screen's or a box's title
constexpr int kHelp = pc::kYellow;                // the label form's key help
constexpr int kHelpNote = pc::kLightRed;          // the label form's pointer to the documentation
constexpr int kManualNote = pc::kLightGreen;      // the batch list's pointer to the documentation
constexpr int kPrompt = pc::kLightRed;            // what the user is asked to type or to do
constexpr int kQuestion = pc::kLightMagenta;      // a question answered on its own row
constexpr int kConfirm = pc::kLightBlue;          // a question answered with Y or N
constexpr int kAnswer = pc::kLightMagenta;        // a typed answer on the screen's background
constexpr int kTypedCopies = pc::kLightRed;       // the typed number of copies
constexpr int kHint = pc::kLightCyan;             // examples and what to do next
constexpr int kNotice = pc::kLightMagenta;        // a notice in a box of its own
constexpr int kSuccess = pc::kLightCyan;          // the word that something was done
constexpr int kWarning = pc::kLightBlue;          // what went wrong and can be put right
constexpr int kError = pc::kLightRed;             // what went wrong and was given up
constexpr int kPressAKey = pc::kLightGreen;       // a wait for any key
constexpr int kPortDestination = pc::kWhite;      // where the highlighted printer port prints
constexpr int kAlert = pc::kYellow + pc::kBlink;  // a blinking call to act

// Captions and the values they name.
constexpr int kCaption = pc::kLightCyan;           // before a value: "Line 1: ", "How many? : "
constexpr int kFieldCaption = pc::kLightBlue;      // before a field of the label form
constexpr int kReviewedText = pc::kCyan;           // a label's line under review
constexpr int kLabelText = pc::kLightGreen;        // a label's line before printing
constexpr int kStatisticsCaption = pc::kLightRed;  // before a total of the batch statistics
constexpr int kValue = pc::kLightCyan;             // a total of the batch statistics
constexpr int kListValue = pc::kLightRed;          // a listed batch entry's number, name, copies
constexpr int kEntryNumber = pc::kYellow;          // the number of a batch entry being typed

// Printing progress.
constexpr int kProgressTitle = pc::kLightMagenta;  // "Printing......" and the file
constexpr int kProgressText = pc::kLightRed;       // "Printing #", " of ", how to stop
constexpr int kProgressCount = pc::kLightCyan;     // the copy and the copies
constexpr int kProgressHint = pc::kLightMagenta;   // the keys that stop or pause
constexpr int kPaused = pc::kLightCyan;            // the pause's word

// Input fields: the label form's and the batch list's fields, and the field of the number of
// the batch entry to delete.
constexpr int kFieldFore = pc::kWhite, kFieldBack = pc::kBlue;
constexpr int kActiveFieldFore = pc::kBlue, kActiveFieldBack = pc::kLightGray;
constexpr int kMonoFieldFore = pc::kBlack, kMonoFieldBack = pc::kLightGray;
constexpr int kMonoActiveFieldFore = pc::kLightGray, kMonoActiveFieldBack = pc::kBlack;
constexpr int kNumberFieldFore = pc::kWhite, kNumberFieldBack = pc::kRed;

// The menus: headings (the highlighted item's text too), the highlight, the items, the box, and
// the top edge, rule and marker.
constexpr int kMenuHeading = pc::kWhite;
constexpr int kMenuHighlight = pc::kRed;
constexpr int kMenuText = pc::kLightGray;
constexpr int kMenuBack = pc::kBlue;
constexpr int kMenuLines = pc::kLightCyan;

// The file picker, in colour and on a monochrome display.
constexpr int kPickerFrame = pc::kRed, kPickerBack = pc::kLightGray, kPickerText = pc::kBlack,
              kPickerDirectory = pc::kYellow, kPickerHighlight = pc::kWhite,
              kPickerHighlightBack = pc::kBlue;
constexpr int kMonoPickerFrame = pc::kWhite, kMonoPickerBack = pc::kBlack,
              kMonoPickerText = pc::kWhite, kMonoPickerDirectory = pc::kLightGray,
              kMonoPickerHighlight = pc::kBlack, kMonoPickerHighlightBack = pc::kLightGray;

// The manual read on the screen.
constexpr int kManualScreen = pc::kCyan;  // the cleared screen and the missing file's message
constexpr int kManualText = pc::kLightCyan;
constexpr int kManualPause = pc::kLightBlue;

// The "^C" that marks a crunched screen stopped by a key.
constexpr int kBreakMark = pc::kRed;

}  // namespace ui
