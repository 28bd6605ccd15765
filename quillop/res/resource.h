// Resource ids of Quillop.exe, shared by the resource script and the code.
#pragma once

// Icons of the main window's class.
#define IDI_QUILLOP 107
#define IDI_QUILLOP_SMALL 108

// The setup dialog, its picture and the folder picker's template.
#define IDD_SETUP 130
#define IDB_SETUP_PICTURE 132
#define IDD_FOLDER_PICKER 134

// Controls of the setup dialog.
#define IDC_BROWSE 1001
#define IDC_NEXT 1004
#define IDC_BACK 1005
#define IDC_PRODUCT_FOLDER 1006
#define IDC_FOLDER_GROUP 1011
#define IDC_PICTURE 1012
#define IDC_INSTRUCTIONS 1025
#define IDC_PROGRESS_BAR 1026
#define IDC_PROGRESS_TEXT 1027

// The folder picker's own path field; its other controls carry the standard ids of the
// old-style file-open template (dlgs.h).
#define IDC_PICKER_PATH 1013

// The string table. "<DISP NAME>" in a text stands for the display name.
#define IDS_APP_TITLE 103
#define IDS_WINDOW_CLASS 109
#define IDS_TITLE_DESTINATION 110
#define IDS_TITLE_CONFIRM 111
#define IDS_TITLE_COPYING 112
#define IDS_TITLE_COMPLETE 113
#define IDS_DESTINATION_WILL_INSTALL 115
#define IDS_DESTINATION_CLICK_NEXT 116
#define IDS_DESTINATION_CLICK_BROWSE 117
#define IDS_DESTINATION_MAY_CANCEL 118
#define IDS_COMPLETE_INSTALLED 119
#define IDS_COMPLETE_CLICK_FINISH 120
#define IDS_CONFIRM_READY 121
#define IDS_CONFIRM_CLICK_BACK 122
#define IDS_CONFIRM_CLICK_NEXT 123
#define IDS_FINISHED_LABEL 124
#define IDS_CANCEL_QUESTION 125
#define IDS_CANCEL_CAPTION 126
#define IDS_CREATE_FOLDER_QUESTION 127
#define IDS_CREATE_FOLDER_CAPTION 128
#define IDS_DEPENDENCY_MESSAGE 129
#define IDS_DEPENDENCY_CAPTION 130
#define IDS_COPYING_INSTRUCTIONS 131
#define IDS_EXTRACT_FAILED 132
#define IDS_EXTRACT_FAILED_CAPTION 133
#define IDS_UPDATING_SYSTEM 134
#define IDS_PROGRESS_COMPLETE 135
#define IDS_EXTRACTING_MEMBER 136
#define IDS_SUCCESS_MESSAGE 137
#define IDS_SUCCESS_CAPTION 138
#define IDS_CREATE_FOLDER_FAILED 139
#define IDS_CREATE_FOLDER_FAILED_CAPTION 140
