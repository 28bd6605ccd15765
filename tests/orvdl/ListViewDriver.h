// Reading and choosing the items of another process's list-view control: the item structures and
// texts travel through memory allocated in that process.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The texts of every item of listView, row by row, columns columns each. Empty when the control
// cannot be read.
std::vector<std::vector<std::string>> ListViewRows(HWND listView, int columns);

// Selects and focuses item index (and no other). False when the control does not answer.
bool SelectListViewItem(HWND listView, int index);

// Double-clicks item index with the left button, as the user would. False when the item's place
// cannot be had.
bool DoubleClickListViewItem(HWND listView, int index);
