// Control IDs of the camera settings dialog (Setreg.rc), 300 ... 499.
#pragma once

// The clock tool's window has interval controls of the same names; a
// resource script or test that includes both headers gets these values
// from here on.
#undef IDC_lblHours
#undef IDC_edtHours
#undef IDC_udHours
#undef IDC_lblMinutes
#undef IDC_edtMinutes
#undef IDC_udMinutes
#undef IDC_lblSeconds
#undef IDC_edtSeconds
#undef IDC_udSeconds
#undef IDC_bCancel

#define IDD_frmSetCamReg 300

#define IDC_rgSwitch 310
#define IDC_rgSwitch0 311
#define IDC_rgSwitch1 312
#define IDC_rgSwitch2 313

#define IDC_lblHours 320
#define IDC_edtHours 321
#define IDC_udHours 322
#define IDC_lblMinutes 323
#define IDC_edtMinutes 324
#define IDC_udMinutes 325
#define IDC_lblSeconds 326
#define IDC_edtSeconds 327
#define IDC_udSeconds 328

#define IDC_rgFlicker 330
#define IDC_rgFlicker0 331
#define IDC_rgFlicker1 332
#define IDC_rgFlicker2 333

#define IDC_lblDrive 340
#define IDC_cbDrive 341
#define IDC_cbLoop 342
#define IDC_cbExpoLock 343
#define IDC_cbIgnoreDark 344
#define IDC_lblTime 345
#define IDC_cbTime 346

#define IDC_rgResolutionSelect 350
#define IDC_rgResolutionSelect0 351
#define IDC_rgResolutionSelect1 352
#define IDC_rgResolutionSelect2 353

#define IDC_bOK IDOK
#define IDC_bCancel IDCANCEL
