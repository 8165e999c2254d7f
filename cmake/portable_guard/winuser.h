#error "portable code includes <winuser.h>: only a shell (windows/, x11/, web/) may speak to its platform"
