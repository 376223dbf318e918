#pragma once
// The toolkit tests' window (900 ... 949).

#define IDD_ToolkitTest 900
#define IDC_tkEdit 901
#define IDC_tkButton 902
#define IDC_tkLabel 903
