/* Resource number and control ids of the "Setup" dialog, shared by the
   dialog template and the code. Plain macros, so that the resource compiler
   reads them too. */
#pragma once

#define IDD_SETUP 101

#define IDC_PREVIEW_BUTTON 3
#define IDC_GRAVITY_RADIUS 1000
#define IDC_REPULSION_RADIUS 1001
#define IDC_MIN_START_SPEED 1002
#define IDC_CALCULATE 1003
#define IDC_TARGET_FPS 1004
#define IDC_SPOT_SIZE 1005
#define IDC_SLOWEST_COLOR 1006
#define IDC_FASTEST_COLOR 1007
#define IDC_SHOW_FPS 1008
#define IDC_SPOT_COUNT 1009
#define IDC_MAX_START_SPEED 1010
#define IDC_PREVIEW_HOST 1011
#define IDC_GRAVITY_K 1012
#define IDC_REPULSION_K 1013
#define IDC_SHOW_CPU 1014
