#error "portable code includes <emscripten/html5.h>: only a shell (windows/, x11/, web/) may speak to its platform"
