#error "portable code includes <ddraw.h>: only a shell (windows/, x11/, web/) may speak to its platform"
