// Resource and control ids of OrvDL.exe; the tests find its windows by them.
#pragma once

#define IDD_BROWSER 101
#define IDD_PROGRESS 102
#define IDD_EXCHANGE_SETTINGS 103
#define IDD_REPORT 104

// The browser dialog (caption ORVDL_BROWSER_CAPTION): the search box, the kind filter, the sort
// box, the installed filter and Exchange settings, the files, the chosen file's picture and its caption,
// the status line, Upload, Report, Remove, Refresh (F5 too), Download (IDOK) and Close
// (IDCANCEL).
#define IDC_BROWSER_FILES 1001
#define IDC_BROWSER_SEARCH 1002
#define IDC_BROWSER_KIND 1003
#define IDC_BROWSER_PICTURE 1004
#define IDC_BROWSER_PICTURE_TEXT 1005
#define IDC_BROWSER_STATUS 1006
#define IDC_BROWSER_REFRESH 1007
#define IDC_BROWSER_SHOW 1008
#define IDC_BROWSER_SETTINGS 1009
#define IDC_BROWSER_UPLOAD 1010
#define IDC_BROWSER_REMOVE 1013
// The sort box, beside the kind filter: the exchange's orders (orvdl::kListOrders), by name alone
// for an exchange folder.
#define IDC_BROWSER_SORT 1014
// Report..., beside Upload: the chosen file reported to the exchange's moderators.
#define IDC_BROWSER_REPORT 1040

// The report dialog (caption ORVDL_REPORT_CAPTION): the line that names the file, the reasons
// (a list box), the text, Send (IDOK, enabled once a reason is chosen) and Cancel (IDCANCEL).
#define IDC_REPORT_FILE 1041
#define IDC_REPORT_REASON 1042
#define IDC_REPORT_TEXT 1043

// The exchange settings dialog (caption ORVDL_SETTINGS_CAPTION): the address, the line that says
// what is wrong with it, OK and Cancel.
#define IDC_SETTINGS_ADDRESS 1021
#define IDC_SETTINGS_PROBLEM 1022

// The progress window (caption kProgressCaption): what it does, the bar and Cancel (IDCANCEL).
#define IDC_PROGRESS_TEXT 1011
#define IDC_PROGRESS_BAR 1012

#define ORVDL_BROWSER_CAPTION "Trazzle Exchange"
#define ORVDL_PROGRESS_CAPTION "Downloading from the exchange"
#define ORVDL_SETTINGS_CAPTION "Exchange Settings"
#define ORVDL_REPORT_CAPTION "Report a File"

// Update all, in the browser's bottom row: "Update &all (N)" while N installed files have an
// update that is not ignored, else "Update all", disabled.
#define IDC_BROWSER_UPDATE_ALL 1150
// The confirmation of Update all (caption ORVDL_UPDATE_ALL_CAPTION): the files with an update
// (a list view with check boxes: name, installed on, new version, what changed), Ignore this
// update (the chosen file), Update (IDOK, naming how many are ticked) and Cancel (IDCANCEL).
#define IDD_UPDATE_ALL 106
#define IDC_UPDATE_ALL_FILES 1151
#define IDC_UPDATE_ALL_IGNORE 1152
#define ORVDL_UPDATE_ALL_CAPTION "Update Installed Files"
