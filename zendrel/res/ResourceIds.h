// Resource and control ids of Zendrel.exe, shared by the resource script and the code.
#pragma once

#define IDI_ZENDREL 112

// The wizard frame and its pages.
#define IDD_WIZARD_FRAME 101
#define IDD_PAGE_WELCOME 102
#define IDD_PAGE_ATTACHMENT 104
#define IDD_PAGE_KIND 106
#define IDD_PAGE_READY 108
#define IDD_PAGE_SUCCESS 109
#define IDD_PAGE_FILE 114
#define IDD_PAGE_DESCRIPTION 115

// The frame's buttons.
#define IDC_FRAME_QUIT 1000
#define IDC_FRAME_NEXT 1001
#define IDC_FRAME_BACK 1016
#define IDC_FRAME_HELP 1056

// Welcome page, top to bottom.
#define IDC_WELCOME_TOP 1073
#define IDC_WELCOME_MIDDLE 1072
#define IDC_WELCOME_BOTTOM 1071

// Kind page: the four kind buttons carry the kind numbers.
#define IDC_KIND_SKIN 1031
#define IDC_KIND_FACE 1032
#define IDC_KIND_LOGO 1033
#define IDC_KIND_VEH 1034
#define IDC_KIND_DESCRIPTION 1068

// File page.
#define IDC_FILE_INSTRUCTION 1069
#define IDC_FILE_PATH 1034
#define IDC_FILE_BROWSE 1058
#define IDC_FILE_NAME 1059

// Description page.
#define IDC_DESC_HEADING 1070
#define IDC_DESC_AUTHOR_LABEL 1017
#define IDC_DESC_AUTHOR 1018
#define IDC_DESC_URL_LABEL 1064
#define IDC_DESC_URL 1020
#define IDC_DESC_TEXT_LABEL 1021
#define IDC_DESC_TEXT 1065
// Shown only when the upload replaces a file already on the exchange.
#define IDC_DESC_CHANGES_LABEL 1074
#define IDC_DESC_CHANGES 1075

// Attachment page.
#define IDC_ATTACH_PATH 1042
#define IDC_ATTACH_BROWSE 1043
#define IDC_ATTACH_NONE 1047

// Success page.
#define IDC_SUCCESS_SEARCH 1051
