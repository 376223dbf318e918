#pragma once
// The player's command ids. Menu items, popup items, accelerators and the
// main window's buttons share one id space, so one OnCommand serves them
// all and a key, a menu item and a button for the same action carry the same
// id. Included by the player's resource scripts and its window code.
//
// Ranges:  300 ...  499  the camera settings dialog's controls (SetregResource.h)
//         1000 ... 1099  menu and popup items, and the accelerators that repeat them
//         1100 ... 1199  the main window's speed buttons
//         1200 ... 1999  the main window's other controls

// File menu.
#define IDM_Open1 1000
#define IDM_SaveCurrent1 1001
#define IDM_Exit1 1002

// Options menu.
#define IDM_CameraSettings1 1010
#define IDM_EmbedTimestamp1 1011
#define IDM_Deblock1 1012

// Help menu.
#define IDM_About1 1020

// The picture's popup menu. Its "Save Current" is the File menu's command.
#define IDM_Zoom1X1 1030
#define IDM_N2xzoom1 1031
#define IDM_Varzoom1 1032
#define IDM_SaveCurrent2 IDM_SaveCurrent1

// Playback controls, left to right.
#define IDC_sbStop 1100
#define IDC_sbPause 1101
#define IDC_sbBackward 1102
#define IDC_sbPrevious 1103
#define IDC_sbNext 1104
#define IDC_sbForward 1105
#define IDC_sbPrevEvent 1106
#define IDC_sbNextEvent 1107

// Motion search.
#define IDC_sbSearchBackward 1110
#define IDC_sbStopSearch 1111
#define IDC_sbSearchForward 1112
