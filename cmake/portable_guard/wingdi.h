#error "portable code includes <wingdi.h>: only a shell (windows/, x11/, web/) may speak to its platform"
