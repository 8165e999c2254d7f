#error "portable code includes <X11/Xlib.h>: only a shell (windows/, x11/, web/) may speak to its platform"
