/*
 * Numeric IDs that tie the dialog template, its icon and each control to the code that handles
 * them.
 */
#pragma once
// Resource IDs of the clock tool (100..299), named after the controls.

#define IDD_frmZPXSetClk 100
#define IDI_Ostel 101

#define IDC_DateTimePicker1 110
#define IDC_DateTimePicker2 111
#define IDC_lblDCB 112
#define IDC_DCB 113
#define IDC_lblInterval 114
#define IDC_lblHours 115
#define IDC_edtHours 116
#define IDC_udHours 117
#define IDC_lblMinutes 118
#define IDC_edtMinutes 119
#define IDC_udMinutes 120
#define IDC_lblSeconds 121
#define IDC_edtSeconds 122
#define IDC_udSeconds 123
#define IDC_gbBanding 124
#define IDC_RB50 125
#define IDC_RB60 126
#define IDC_RBNone 127
#define IDC_rgLowLight 128
#define IDC_rgLowLightOn 129
#define IDC_rgLowLightOff 130
#define IDC_ScrollBar1 131
#define IDC_lblDarker 132
#define IDC_lblLighter 133
#define IDC_lblLowLightCutoff 134
// The buttons reuse the standard IDOK and IDCANCEL, which the dialog manager sends for Enter and
// Escape.
#define IDC_bWriteTime IDOK
#define IDC_bCancel IDCANCEL
#define IDC_Image2 135
