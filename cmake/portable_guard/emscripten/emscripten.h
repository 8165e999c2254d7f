#error "portable code includes <emscripten/emscripten.h>: only a shell (windows/, x11/, web/) may speak to its platform"
