// The drawing of pages (pango on cairo) is a module of the program's own, vantorel-pages.so,
// loaded on the first page job: a run that prints no page loads neither library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pages/barcode.h"
#include "pages/picture.h"
#include "pages/render.h"
#include "platform/process/error.h"

namespace pages {

// Raised whenever Renderer or a type it passes changes, so that a module of another build is
// refused rather than called.
inline constexpr int kRendererVersion = 8;

// What the module offers. version and program keep their place in every version, so that a
// mismatched module can always be told apart.
struct Renderer {
    int version = 0;
    const char* program = nullptr;  // the version of Vantorel the module was built with
    platform::Result<RenderSummary> (*renderJob)(const Template& t, const RenderOptions& options,
                                                 const Output& output,
                                                 const LabelSource& source) = nullptr;
    platform::Result<Picture> (*scaledPng)(std::string_view png, int width) = nullptr;
    platform::Result<void> (*fontFamilyFault)(std::string_view family) = nullptr;
    // Why data cannot be the job's code in the label's strip.
    platform::Result<void> (*barcodeFault)(const BarcodeChoice& choice, std::string_view data,
                                           const Rect& strip) = nullptr;
    // Why a label's lines (UTF-8) cannot be drawn: a character in no installed font, or at the
    // options' fixed size lines past the text box the job leaves them; see TextCheck.
    LabelTextCheck (*textCheck)(const Template& t, const RenderOptions& options) = nullptr;
    // A job drawn as its labels are given; see LabelJob.
    platform::Result<std::unique_ptr<LabelJob>> (*openJob)(const Template& t,
                                                           const RenderOptions& options) = nullptr;
};

inline constexpr const char* kRendererFile = "vantorel-pages.so";
// The module's one exported function: C linkage, no arguments, the module's table.
inline constexpr const char* kRendererEntry = "VantorelPagesRenderer";
using RendererEntry = const Renderer* (*)();

// Where the module is looked for, in order: beside the program (the build tree), then the
// library folder of the program's install prefix (../lib/<triplet>/vantorel from bin/).
std::vector<std::string> RendererPlaces(const std::string& programDir);

// The module in the file at path, refused when it was built for another version.
platform::Result<const Renderer*> LoadRendererFrom(const std::string& path);

// The first module of RendererPlaces() for the running program, loaded once and kept; when
// there is none, the fault names where it belongs and the package that installs it.
platform::Result<const Renderer*> LoadRenderer();

}  // namespace pages
