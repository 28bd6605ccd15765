// The exchange as a service (ServiceProtocol.h): the operations of the entry points over
// ServiceConnection, with the same outcomes as the exchange folder's (ExchangeFolder.h). Names,
// records and texts come and go in the system's code page; the conversion to and from UTF-8
// happens here.
//
// Every operation answers a status; for FO_ERROR_SERVICE_REFUSED, text receives the message for
// a person (the service's own error text, in the system's code page). Nothing here takes the
// library's lock.
#pragma once

#include "ExchangeFormat.h"
#include "OrvfftpApi.h"
#include "SearchPage.h"
#include "ServiceAddress.h"
#include "ServiceProtocol.h"

#include <optional>
#include <string>
#include <vector>

namespace orvfftp {

// Where the "Exchange" setting points.
struct ExchangeLocation {
    ExchangePlace place = ExchangePlace::Folder;
    ServiceAddress address;    // for Service
    FO_STATUS refusal = FO_OK; // for Refused
};
ExchangeLocation LocateExchange();

// A file on the service, its texts in the system's code page (its catalogue's are ASCII).
struct ListedFile : FileCatalogue {
    std::string name;
    std::string kind;
    std::string author;
    std::string description;
    std::string owner;
    std::string digest;
    std::string preview; // the path of its preview picture; empty when none
    uint64_t size = 0;
};

// Signs in: on FO_OK token holds the session's token. FO_ERROR_SIGN_IN_FAILED for a wrong name
// or password (the service does not say which).
FO_STATUS ServiceSignIn(const ServiceAddress& address, const std::string& name,
                        const SecretText& password, SecretText& token, std::string& text);
// Creates the account. FO_ERROR_NAME_TAKEN when the name has an account.
FO_STATUS ServiceCreateAccount(const ServiceAddress& address, const std::string& name,
                               const SecretText& password, std::string& text);
// Ends the session of token; nothing is reported.
void ServiceSignOut(const ServiceAddress& address, const SecretText& token);

// Stores the archive at archivePath under name with record's stored keys, as a new name (replace
// false: FO_ERROR_NAME_TAKEN when the name exists, whoever owns it) or over the file of user
// (replace true: FO_ERROR_NOT_FOUND, FO_ERROR_NOT_OWNER, FO_ERROR_CHANGED_MEANWHILE when another
// version came first).
FO_STATUS ServiceStore(const ServiceAddress& address, const SecretText& token,
                       const std::string& user, const std::string& name,
                       const exchange::MetaDataRecord& record, const char* archivePath, bool replace,
                       std::string& text);

// The stored record of name with the keys a list gives: "Orig" its owner, "FileName" its spelling
// on the service, "FileSize" and "FileDigest" its archive's, and its catalogue's
// (SetCatalogueKeys); asked with the token of a session
// (null: none), for the session's own file also "FileStatus" and "FileStatusReason" (the service
// hides a file from all but its owner and moderators). FO_ERROR_NOT_FOUND when there is none.
FO_STATUS ServiceLookUp(const ServiceAddress& address, const SecretText* token,
                        const std::string& name, exchange::MetaDataRecord& record,
                        std::string& text);

// Every file whose kind is dataType (null or empty: all), ordered by name.
FO_STATUS ServiceList(const ServiceAddress& address, const char* dataType,
                      std::vector<ListedFile>& files, std::string& text);

// One page of the files that query picks (SearchPage.h), in the order it asks; next receives the
// cursor of the following page (the service's own), empty after the last page, and total the
// number of matching files when the service tells it (on the first page), else none.
FO_STATUS ServiceSearch(const ServiceAddress& address, const exchange::SearchQuery& query,
                        std::vector<ListedFile>& files, std::string& next,
                        std::optional<ListTotal>& total, std::string& text);

// Reports the file name to the service's moderators for reason (IsReportReason) with text, as
// the session of token. FO_ERROR_ALREADY_REPORTED while the account's earlier report of it is
// open; FO_ERROR_TOO_MANY_REPORTS, text then saying how long to wait; FO_ERROR_NOT_FOUND;
// FO_ERROR_NOT_SIGNED_IN when the session ended; FO_ERROR_SERVICE_REFUSED with the service's
// text for what it does not take (a text of more than kMaxReportTextLength characters).
FO_STATUS ServiceReport(const ServiceAddress& address, const SecretText& token,
                        const std::string& name, const std::string& reason,
                        const std::string& reportText, std::string& text);

// The bytes of the picture at picturePath (IsPicturePath) into bytes, at most capacity of them:
// FO_ERROR_BAD_ANSWER, bytes unchanged, for a longer picture; FO_ERROR_NOT_FOUND when the service
// has none there.
FO_STATUS ServiceFetchPicture(const ServiceAddress& address, const std::string& picturePath,
                              size_t capacity, std::vector<uint8_t>& bytes, std::string& text);

// Fetches the archive of name into destPath, as CopyStoredArchive does for the folder: through a
// temporary file beside destPath that takes the real name only once every byte has arrived and
// matches the digest the service names; a broken transfer resumes (ResumePlan.h).
FO_STATUS ServiceDownload(const ServiceAddress& address, const std::string& name,
                          const char* destPath, FO_PROGRESS_PROC progress, void* context,
                          std::string& text);

} // namespace orvfftp
