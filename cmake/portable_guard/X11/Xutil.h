#error "portable code includes <X11/Xutil.h>: only a shell (windows/, x11/, web/) may speak to its platform"
