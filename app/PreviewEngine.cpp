/*
 * Holds one process-wide set of engine creators; a swap hands back the old set so callers can
 * restore it.
 */
#include "app/PreviewEngine.h"

namespace {

PreviewEngineFactory g_factory = DefaultPreviewEngineFactory();

} // namespace

PreviewEngineFactory ReplacePreviewEngineFactory(const PreviewEngineFactory& factory) {
    PreviewEngineFactory before = g_factory;
    g_factory = factory;
    return before;
}

PreviewEngineFactory CurrentPreviewEngineFactory() {
    return g_factory;
}
