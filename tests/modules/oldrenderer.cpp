// A page renderer module of another version of the program, for the loader to refuse.
#include "pages/renderer.h"

extern "C" const pages::Renderer* VantorelPagesRenderer() {
    static const pages::Renderer renderer{pages::kRendererVersion - 1, "0.9"};
    return &renderer;
}
