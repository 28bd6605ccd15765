// Resource ids of Zendrel.exe, shared by the resource script and the code.
#pragma once

#define IDI_ZENDREL 112
#define IDD_WIZARD_FRAME 101
