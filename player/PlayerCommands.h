#pragma once
// The player's command ids. Menu items, popup items, accelerators and the
// main window's buttons share one id space, so one OnCommand serves them
// all and a key, a menu item and a button for the same action carry the same
// id. Included by the player's resource scripts and its window code.
//
// Ranges:  300 ...  499  the camera settings dialog's controls (SetregResource.h)
//         1000 ... 1099  menu and popup items, and the accelerators that repeat them
//         1100 ... 1199  the main window's speed buttons
//         1200 ... 1299  the main window's other controls
//         1300 ... 1399  the message window, 1400 ... 1499 the about box
//         1500 ... 1599  the diagnostics window (diagnostics/DiagsResource.h)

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

// Keys without a menu item: Ctrl+D shows the diagnostics window.
#define IDM_ShowDiagnostics 1040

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

// The main window (Qxmain.rc) and its other controls.
#define IDD_frmQXMain 1200
#define IDR_MainMenu 1201
#define IDR_PopupMenu1 1202
#define IDR_OptionsMenu 1203
#define IDI_Ardeno 1204

#define IDC_ScrollBox1 1210
#define IDC_gbPlayRate 1220
#define IDC_tbRate 1221
#define IDC_lblRate 1222
#define IDC_gbStats 1230
#define IDC_lblCapIntervalTitle 1231
#define IDC_lblCapInterval 1232
#define IDC_lblElapsedTimeTitle 1233
#define IDC_lblElapsedTime 1234
#define IDC_Label6 1235
#define IDC_lblDate 1236
#define IDC_lblTime 1237
#define IDC_gbMotion 1240
#define IDC_pnlSearch 1241
#define IDC_Thresh 1242
#define IDC_edtMotionThreshold 1243
#define IDC_lblSrchMsg 1244
#define IDC_lblSearchForward 1245
#define IDC_lblSearchBackward 1246
#define IDC_lblSearchFound 1247
#define IDC_gbSeek 1250
#define IDC_tbWhere 1251
#define IDC_pbWhere 1252
#define IDC_gbPlayList 1260
#define IDC_lbPlayList 1261
#define IDC_lblFilePath 1262
#define IDC_bPrevious 1263
#define IDC_bSkip 1264
#define IDC_bClearPlayList 1265
#define IDC_StatusBar1 1270

// The message window (Mymsg.rc).
#define IDD_frmMyMsg 1300
#define IDC_lblNoDir 1301
#define IDC_lblNotFound 1302
#define IDC_lblUnkFormat 1303
#define IDC_lblNoFrames 1304
#define IDC_bbOK 1305

// The about box (AboutBox.rc).
#define IDD_AboutBox 1400
#define IDC_Panel1 1401
#define IDC_AboutImage1 1402
#define IDC_ProductName 1403
#define IDC_Version 1404
#define IDC_Copyright 1405
#define IDC_OKButton 1406
