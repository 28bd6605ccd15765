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

// Clicks the header of column with the left button, as the user would, and returns once the
// click is handled. False when the header's place cannot be had.
bool ClickListViewColumn(HWND listView, int column);

// Scrolls until item index is in view (the list view asks its owner for the rows it then shows).
bool ScrollListViewTo(HWND listView, int index);

// The number of items the list view holds; -1 when it does not answer.
int ListViewItemCount(HWND listView);

// Ticks item index's check box (a list view with check boxes), or clears it, as a click on it
// would. False when the control does not answer.
bool CheckListViewItem(HWND listView, int index, bool checked);

// Whether item index's check box is ticked.
bool IsListViewItemChecked(HWND listView, int index);
// The index in the small image list of item index's image, as its owner gives it (LVIF_IMAGE);
// -1 when the control does not answer.
int ListViewItemImage(HWND listView, int index);
