#error "portable code includes <windows.h>: only a shell (windows/, x11/, web/) may speak to its platform"
