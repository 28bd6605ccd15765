// Resource and control ids of OrvDL.exe; the tests find its windows by them.
#pragma once

#define IDD_LIST 101
#define IDD_PROGRESS 102

// The list window (caption kListCaption): the files, Download (IDOK) and Close (IDCANCEL).
#define IDC_LIST_FILES 1001

// The progress window (caption kProgressCaption): what it does, the bar and Cancel (IDCANCEL).
#define IDC_PROGRESS_TEXT 1011
#define IDC_PROGRESS_BAR 1012

#define ORVDL_LIST_CAPTION "Trazzle Exchange"
#define ORVDL_PROGRESS_CAPTION "Downloading from the exchange"
