#error "portable code includes <commdlg.h>: only a shell (windows/, x11/, web/) may speak to its platform"
