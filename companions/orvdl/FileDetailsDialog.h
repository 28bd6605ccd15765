// The details dialog of one file of the exchange, opened from the browser's Details...: its
// record as FO_GetMetaData gives it (picture, name without ".ozf", kind, author, web address,
// description, size, downloads, rating, uploaded and updated in this machine's local time), the
// player's own rating (sent with FO_RateFile, signed in through the library's dialog when
// needed), and the versions the exchange keeps (FO_GetVersions), the one this machine installed
// marked, any of which "Install this version" downloads and hands over as Download does.
#pragma once

#include "BoundWindow.h"
#include "FileDetails.h"
#include "InstalledFiles.h"
#include "PictureFetch.h"
#include "TransferLibrary.h"

#include <windows.h>

#include <string>
#include <vector>

// Most versions listed; older ones beyond are left out.
constexpr size_t kMaxVersionsListed = 1000;
// Room for a line of the dialog (an author, an uploader, a version's changes); longer ones are
// cut.
constexpr size_t kDetailsLineCapacity = 512;
// Room for the description.
constexpr size_t kDetailsDescriptionCapacity = 16 * 1024;

class FileDetailsDialog final : public BoundDialog {
public:
    // name: the file, as the exchange names it; record: its record (FO_GetMetaData), which stays
    // the caller's and is read while the dialog runs.
    FileDetailsDialog(const TransferLibrary& library, FO_OBJECT object, HINSTANCE instance,
                      const std::string& name, FFTP_META record)
        : m_library(library), m_object(object), m_instance(instance), m_name(name),
          m_record(record) {}

    // Runs the dialog owned by owner until it is closed. True when a version was installed
    // meanwhile (what is remembered as installed changed).
    bool Run(HWND owner);

private:
    // One version listed: its archive's digest (empty for an exchange folder's current file) and
    // the texts of its columns.
    struct Version {
        std::string digest;
        std::string cells[orvdl::kVersionColumnCount];
    };

    INT_PTR OnInitDialog() override;
    bool OnCommand(WORD id, WORD code) override;
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The record's texts in their controls.
    void ShowRecord(FFTP_META record);
    // The record's picture, when the exchange has one of the file.
    void ShowPicture(FFTP_META record);
    // The player's own rating, when the transfer object has a session.
    void ShowOwnVote();
    // The rating choice disabled, the line under it saying why: the exchange keeps no ratings
    // (FO_ERROR_NO_RATINGS), or the library's text for status.
    void KeepsNoRatings(FO_STATUS status);
    // The choice of a rating taken: sent, or put back.
    void OnVoteChosen();
    // The rating and downloads read again from the exchange.
    void ShowNewCounts();
    // Lists the versions the exchange keeps; an exchange folder's current file alone.
    void ListVersions();
    // Marks the version whose digest this machine installed.
    void MarkVersions();
    void InstallChosen();
    void OpenWebAddress();
    void UpdateInstallButton();
    int ChosenVersion() const;

    const TransferLibrary& m_library;
    FO_OBJECT m_object;
    HINSTANCE m_instance;
    std::string m_name;
    FFTP_META m_record;
    HWND m_versionsView = nullptr;
    std::vector<Version> m_versions;
    bool m_keepsVersions = true; // false for an exchange folder: m_versions holds the current file
    orvdl::InstalledFiles m_installed;
    bool m_installedChanged = false;
    uint32_t m_vote = 0; // the rating the exchange holds of the player, 0 for none
    std::string m_web;   // the record's web address, as it gives it
    bool m_busy = false; // a vote or a download runs (their windows pump this one's messages)
    FetchedPicture m_picture;
};

// Shows the details of the file name (as the exchange names it) from owner; a box says why when
// its record cannot be had. True when a version was installed from the dialog.
bool ShowFileDetails(const TransferLibrary& library, FO_OBJECT object, HINSTANCE instance,
                     HWND owner, const std::string& name);
