// The page renderer module's loader: the build's module is taken, one of another version or a
// file that is no module is refused, naming the file.
#include <string>

#include <gtest/gtest.h>

#include "pages/renderer.h"
#include "tests/support/tempdir.h"

namespace {

#ifdef VANTOREL_HAVE_PAGES

TEST(PageRenderer, TheBuildsModuleIsTakenAnotherIsRefused) {
    auto built = pages::LoadRendererFrom(VANTOREL_RENDERER);
    ASSERT_TRUE(built) << built.Error().what;
    EXPECT_EQ(built.Value()->version, pages::kRendererVersion);
    EXPECT_STREQ(built.Value()->program, VANTOREL_VERSION);
    // A matching version does not show that the module's entry points are filled in, so these are
    // tested for null too.
    ASSERT_TRUE(built.Value()->renderJob && built.Value()->scaledPng &&
                built.Value()->barcodeFault);

    TempDir dir;
    const std::string text = dir.Write("text.so", "not a shared object").string();
    // Each case pairs a path with the start of its message. The old module gets far enough to
    // report its own program and interface, one below this build's; the text file and the missing
    // file both stop at loading.
    const struct {
        std::string path, said;
    } refused[] = {
        {VANTOREL_OLD_RENDERER,
         std::string("the page renderer ") + VANTOREL_OLD_RENDERER + " is of Vantorel 0.9 " +
             "(interface " + std::to_string(pages::kRendererVersion - 1) + "), this program is " +
             VANTOREL_VERSION + " (interface " + std::to_string(pages::kRendererVersion) +
             "); install the matching vantorel package"},
        {text, "the page renderer " + text + " cannot be loaded: "},
        {(dir / "none.so").string(),
         "the page renderer " + (dir / "none.so").string() + " cannot be loaded: "},
    };
    for (const auto& r : refused) {
        auto loaded = pages::LoadRendererFrom(r.path);
        ASSERT_FALSE(loaded) << r.path;
        // Only the first said.size() characters count, which leaves the reason after "cannot be
        // loaded: " open. A shorter message still fails, as substr then returns less than said.
        EXPECT_EQ(loaded.Error().what.substr(0, r.said.size()), r.said);
    }
}

#else

// Built only without VANTOREL_HAVE_PAGES, so a build has either this test or the one above.
TEST(PageRenderer, ABuildWithoutPagesSaysSo) {
    auto loaded = pages::LoadRenderer();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.Error().what, pages::kNoPageSupport);
}

#endif

}  // namespace
