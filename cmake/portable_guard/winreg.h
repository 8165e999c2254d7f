#error "portable code includes <winreg.h>: only a shell (windows/, x11/, web/) may speak to its platform"
