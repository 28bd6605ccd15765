// The dialog template of the user-interface tests.
#pragma once

#define IDD_UI_TEST 100
