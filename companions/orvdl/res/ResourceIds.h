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

// Details..., beside Report...: the details dialog of the chosen file.
#define IDD_DETAILS 105
#define IDC_BROWSER_DETAILS 1100
// The details dialog (caption ORVDL_DETAILS_CAPTION): the file's picture, name, kind, author,
// web address with Open beside it (enabled for an http:// or https:// address alone),
// description, size, downloads, rating, uploaded and updated times; the player's own rating (a
// drop-down list: none, 1 to 5 stars) and the line under it (why it cannot be given); the
// version history (a list view, newest first) and the line beside its label, "Install this
// version", the status line and Close (IDCANCEL).
#define IDC_DETAILS_PICTURE 1101
#define IDC_DETAILS_NAME 1102
#define IDC_DETAILS_KIND 1103
#define IDC_DETAILS_AUTHOR 1104
#define IDC_DETAILS_WEB 1105
#define IDC_DETAILS_OPEN_WEB 1106
#define IDC_DETAILS_DESCRIPTION 1107
#define IDC_DETAILS_SIZE 1108
#define IDC_DETAILS_DOWNLOADS 1109
#define IDC_DETAILS_RATING 1110
#define IDC_DETAILS_UPLOADED 1111
#define IDC_DETAILS_UPDATED 1112
#define IDC_DETAILS_VOTE 1113
#define IDC_DETAILS_VOTE_NOTE 1114
#define IDC_DETAILS_VERSIONS 1115
#define IDC_DETAILS_VERSIONS_NOTE 1116
#define IDC_DETAILS_INSTALL 1117
#define IDC_DETAILS_STATUS 1118
#define ORVDL_DETAILS_CAPTION "File Details"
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
