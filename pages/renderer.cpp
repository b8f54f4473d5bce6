/*
 * Finds the shared module that draws pages, loads it with dlopen and checks that it fits this
 * program before handing out its table of functions. LoadRenderer takes the candidate paths from
 * the running executable's folder; LoadRendererFrom opens one path and refuses a module whose
 * interface number or program version differs. A module that passes stays loaded, since the table
 * lives inside it.
 */
#include "pages/renderer.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/text/shellquote.h"

namespace pages {

namespace {

// The package that installs the program and its module.
constexpr const char* kPackage = "vantorel";

platform::Error LoadFault(const std::string& what) { return platform::Error{ENOENT, what}; }

}  // namespace

std::vector<std::string> RendererPlaces(const std::string& programDir) {
    if (programDir.empty()) return {};
    return {programDir + "/" + kRendererFile,
            std::filesystem::path(programDir + "/" VANTOREL_RENDERER_DIR "/" + kRendererFile)
                .lexically_normal()
                .string()};
}

platform::Result<const Renderer*> LoadRendererFrom(const std::string& path) {
    const std::string named = "the page renderer " + platform::Quoted(path);
    // RTLD_NOW resolves the module's symbols here, so one that cannot be found is a load error now
    // rather than a crash in the middle of a job; RTLD_LOCAL keeps them out of other modules'
    // lookups.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        return LoadFault(named + " cannot be loaded: " + (e ? e : "unknown error"));
    }
    auto entry = reinterpret_cast<RendererEntry>(dlsym(handle, kRendererEntry));
    const Renderer* renderer = entry ? entry() : nullptr;
    // The message must be built before dlclose: renderer->program points into the module, and why
    // already holds a copy of its text.
    const auto refuse = [&](const std::string& why) {
        dlclose(handle);
        return LoadFault(named + " " + why + "; install the matching " + kPackage + " package");
    };
    if (!renderer) return refuse("is not a Vantorel page renderer");
    if (renderer->version != kRendererVersion || !renderer->program ||
        std::strcmp(renderer->program, VANTOREL_VERSION) != 0)
        return refuse(std::string("is of Vantorel ") +
                      (renderer->program ? renderer->program : "?") + " (interface " +
                      std::to_string(renderer->version) + "), this program is " + VANTOREL_VERSION +
                      " (interface " + std::to_string(kRendererVersion) + ")");
    return renderer;  // kept loaded for the rest of the run
}

platform::Result<const Renderer*> LoadRenderer() {
#ifndef VANTOREL_HAVE_PAGES
    return platform::Error{EINVAL, kNoPageSupport};
#else
    // Set only on success, so a failed load is tried again on the next call.
    static const Renderer* loaded = nullptr;
    if (loaded) return loaded;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::vector<std::string> places =
        RendererPlaces(ec ? std::string() : exe.parent_path().string());
    // The first place that has a file decides: if that module is refused, its fault is returned
    // and the next place is not tried.
    for (const std::string& place : places) {
        if (!std::filesystem::exists(place, ec)) continue;
        auto renderer = LoadRendererFrom(place);
        if (renderer) loaded = renderer.Value();
        return renderer;
    }
    const std::string where =
        places.empty() ? std::string(kRendererFile) : platform::Quoted(places.back());
    // The remedy first: the screen's one line may not show a long path whole.
    return LoadFault(std::string("reinstall the package ") + kPackage + ": its page renderer " +
                     where + " is missing");
#endif
}

}  // namespace pages
