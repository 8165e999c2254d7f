#error "portable code includes <X11/Xatom.h>: only a shell (windows/, x11/, web/) may speak to its platform"
