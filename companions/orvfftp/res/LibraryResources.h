// Resource ids of Orvfftp.dll, shared by its resource script and its code. The control ids are
// those OrvfftpApi.h gives programs that drive the sign-in dialog.
#pragma once

#define IDD_SIGN_IN 100
#define IDC_SIGN_IN_ACCOUNT 1001
#define IDC_SIGN_IN_PASSWORD 1002
#define IDC_SIGN_IN_EXPLANATION 1003
