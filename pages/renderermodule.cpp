// The page renderer module's entry point: the table of pages/renderer.h.
#include "pages/barcodedraw.h"
#include "pages/renderer.h"

extern "C" __attribute__((visibility("default"))) const pages::Renderer* VantorelPagesRenderer() {
    static const pages::Renderer renderer{
        pages::kRendererVersion, VANTOREL_VERSION,     &pages::RenderJob, &pages::ScaledPng,
        &pages::FontFamilyFault, &pages::BarcodeFault, &pages::TextCheck, &pages::OpenLabelJob};
    return &renderer;
}
