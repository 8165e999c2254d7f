#error "portable code includes <X11/extensions/XShm.h>: only a shell (windows/, x11/, web/) may speak to its platform"
