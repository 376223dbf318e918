/*
 * Numeric ids shared by the diagnostics window's dialog template and its code: the dialog itself,
 * then controls in groups of ten starting at round numbers. Each value must stay unique within the
 * dialog so that control lookups by id find one control.
 */
#pragma once
// The diagnostics window's ids (Diags.rc), in the player's range 1500 ... 1599
// (see player/PlayerCommands.h).

#define IDD_frmDiags 1500

#define IDC_gbDiags 1510
#define IDC_ListBox1 1511
#define IDC_cbShowExpo 1512
#define IDC_cbShowTimes 1513
#define IDC_cbDumpRTCData 1514
#define IDC_cbForceBW 1515
#define IDC_cbShowBadFrames 1516
#define IDC_cbReportAllFrames 1517
#define IDC_cbCheckSpuriousEOI 1518
#define IDC_cbShowQuant 1519
#define IDC_Button1 1520
#define IDC_lblBadFrms 1521
#define IDC_lblBadFrameCount 1522

// The radio group's box comes first, then its three buttons on consecutive ids.
#define IDC_rgDeBlockMethod 1530
#define IDC_rgDeBlockMethod0 1531
#define IDC_rgDeBlockMethod1 1532
#define IDC_rgDeBlockMethod2 1533

#define IDC_lblQDisp 1540
#define IDC_lblQNum 1541
#define IDC_lblDec 1542
#define IDC_lblDecTime 1543
#define IDC_lblDisp 1544
#define IDC_lblDispTime 1545
#define IDC_lblSkipTitle 1546
#define IDC_lblSkip 1547

#define IDC_lblTkmOptions 1550
#define IDC_cbPauseOnStop 1551
#define IDC_cbEnableTKMSingleStep 1552
#define IDC_bTKMRestart 1553

// PopupMenu1, the list's menu (built by code).
#define IDM_PopupClear 1590
// These two are menu item ids, not dialog controls.
#define IDM_PopupCancel 1591
