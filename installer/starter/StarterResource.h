#pragma once
// The installer program the starter carries (RCDATA).
#define IDR_INSTALLER 101
