// Lists of records: the exchange's catalogue as the downloader reads it (FO_DownloadMetaList,
// and a page at a time FO_Search) and the FFTP_ functions that read a list. A list holds one
// reference of each of its records and gives them back when its last reference goes.
#include "ExchangeFolder.h"
#include "ExchangeService.h"
#include "Library.h"
#include "MetaDataKeys.h"
#include "OrvfftpApi.h"
#include "SearchPage.h"

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

using orvfftp::Library;
using orvfftp::MetaList;
using orvfftp::ListTotal;
using orvfftp::WithLibrary;

namespace {

// A new record for a listed entry, as a look-up gives it (NewEntryRecord).
uint32_t NewListedRecord(Library& lib, const exchange::EntryHeader& header) {
    return orvfftp::NewEntryRecord(lib, header);
}

// A new record for a file listed by the service: the keys the folder's list gives that the
// service's list carries ("FileName", "FileDataType", "AUTHNAME", "OBJDESC", "Orig" and
// "FileSize"), "FileDigest", the digest of its archive, "FilePreview" when it has a picture, and
// its catalogue's (SetCatalogueKeys).
uint32_t NewListedRecord(Library& lib, const orvfftp::ListedFile& file) {
    exchange::MetaDataRecord record;
    std::string size = std::to_string(file.size);
    auto set = [&](const char* key, const std::string& value) {
        return record.Set(key, value.c_str(), value.size() + 1);
    };
    if (!set(kFileNameKey, file.name) || !set(kDataTypeKey, file.kind) ||
        !set(kAuthorNameKey, file.author) || !set(kDescriptionKey, file.description) ||
        !set(kOrigKey, file.owner) || !set(kFileSizeKey, size) || !set(kFileDigestKey, file.digest) ||
        (!file.preview.empty() && !set(kFilePreviewKey, file.preview)) ||
        !orvfftp::SetCatalogueKeys(file, record))
        return 0;
    return lib.records.NewFrom(record);
}

void ReleaseRecords(Library& lib, const MetaList& list) {
    for (uint32_t record : list.records)
        lib.records.Release(record);
}

// The records of the listed files or entries as a new list; FO_ERROR_EXCHANGE_IO when memory
// runs out.
template <class Listed>
FO_STATUS MakeList(Library& lib, const std::vector<Listed>& listed, FFTP_LIST* list) {
    std::unique_ptr<MetaList> made(new MetaList);
    made->records.reserve(listed.size());
    for (const Listed& item : listed) {
        uint32_t record = NewListedRecord(lib, item);
        if (record == 0) {
            ReleaseRecords(lib, *made);
            return FO_ERROR_EXCHANGE_IO;
        }
        made->records.push_back(record);
    }
    MetaList* kept = made.get();
    uint32_t handle = lib.lists.Add(std::move(made));
    if (handle == 0) {
        ReleaseRecords(lib, *kept);
        return FO_ERROR_EXCHANGE_IO;
    }
    *list = handle;
    return FO_OK;
}

// Keeps the service's refusal text on object for FO_TranslateError.
void KeepRefusal(FO_OBJECT object, const std::string& text) {
    WithLibrary([&](Library& lib) {
        if (orvfftp::TransferObjectData* o = lib.objects.Find(object)) {
            o->refusal = text;
            o->refusalStatus = FO_ERROR_SERVICE_REFUSED;
        }
    });
}

bool IsKnownObject(FO_OBJECT object) {
    return WithLibrary<bool>(false,
                             [&](Library& lib) { return lib.objects.Find(object) != nullptr; });
}

// Sets the query's "SearchTotal" and "SearchTotalIsEstimate" to total, or removes them when
// there is none; false when the record cannot take them.
bool SetTotal(Library& lib, FFTP_META query, const std::optional<ListTotal>& total) {
    if (!total) {
        lib.records.Remove(query, exchange::kSearchTotalKey);
        lib.records.Remove(query, exchange::kSearchTotalIsEstimateKey);
        return true;
    }
    const std::string count = std::to_string(total->count);
    const char* estimate = total->estimate ? "1" : "0";
    return lib.records.Set(query, exchange::kSearchTotalKey, count.c_str(), count.size() + 1) &&
           lib.records.Set(query, exchange::kSearchTotalIsEstimateKey, estimate, 2);
}

} // namespace

extern "C" {

FO_STATUS ORVFFTP_CALL FO_DownloadMetaList(FO_OBJECT object, const char* dataType,
                                           FFTP_LIST* list) {
    if (list != nullptr)
        *list = 0;
    FO_STATUS known = WithLibrary<FO_STATUS>(FO_ERROR_BAD_HANDLE, [&](Library& lib) {
        return lib.objects.Find(object) ? FO_OK : FO_ERROR_BAD_HANDLE;
    });
    if (known != FO_OK)
        return known;
    if (list == nullptr)
        return FO_ERROR_BAD_ARGUMENT;
    try {
        orvfftp::ExchangeLocation location = orvfftp::LocateExchange();
        if (location.place == orvfftp::ExchangePlace::Refused)
            return location.refusal;
        if (location.place == orvfftp::ExchangePlace::Service) {
            std::vector<orvfftp::ListedFile> files;
            std::string text;
            FO_STATUS status = orvfftp::ServiceList(location.address, dataType, files, text);
            if (status == FO_ERROR_SERVICE_REFUSED)
                KeepRefusal(object, text);
            if (status != FO_OK)
                return status;
            return WithLibrary<FO_STATUS>(FO_ERROR_EXCHANGE_IO,
                                          [&](Library& lib) { return MakeList(lib, files, list); });
        }
        std::vector<exchange::EntryHeader> entries;
        FO_STATUS status = orvfftp::ListEntries(dataType, entries);
        if (status != FO_OK)
            return status;
        return WithLibrary<FO_STATUS>(FO_ERROR_EXCHANGE_IO,
                                      [&](Library& lib) { return MakeList(lib, entries, list); });
    } catch (const std::exception&) {
        return FO_ERROR_EXCHANGE_IO;
    }
}

// FO_Search: one page of the files that the query record picks (its keys in SearchPage.h), as
// FO_DownloadMetaList gives them, into a new list; the query's "SearchNext" is then the cursor of
// the following page, empty after the last. FO_ERROR_BAD_ARGUMENT for a query that cannot be
// read. No sign-in needed.
FO_STATUS ORVFFTP_CALL FO_Search(FO_OBJECT object, FFTP_META query, FFTP_LIST* results) {
    if (results != nullptr)
        *results = 0;
    if (!IsKnownObject(object))
        return FO_ERROR_BAD_HANDLE;
    if (results == nullptr)
        return FO_ERROR_BAD_ARGUMENT;
    try {
        exchange::SearchQuery asked;
        FO_STATUS read = WithLibrary<FO_STATUS>(FO_ERROR_BAD_HANDLE, [&](Library& lib) {
            const exchange::MetaDataRecord* record = lib.records.Find(query);
            if (record == nullptr)
                return FO_ERROR_BAD_HANDLE;
            return exchange::ReadSearchQuery(*record, asked) ? FO_OK : FO_ERROR_BAD_ARGUMENT;
        });
        if (read != FO_OK)
            return read;
        orvfftp::ExchangeLocation location = orvfftp::LocateExchange();
        if (location.place == orvfftp::ExchangePlace::Refused)
            return location.refusal;
        std::string next;
        std::optional<ListTotal> total;
        std::vector<orvfftp::ListedFile> files;
        std::vector<exchange::EntryHeader> entries;
        FO_STATUS status;
        if (location.place == orvfftp::ExchangePlace::Service) {
            std::string text;
            status = orvfftp::ServiceSearch(location.address, asked, files, next, total, text);
            if (status == FO_ERROR_SERVICE_REFUSED)
                KeepRefusal(object, text);
        } else {
            status = orvfftp::SearchEntries(asked, entries, next);
        }
        if (status != FO_OK)
            return status;
        return WithLibrary<FO_STATUS>(FO_ERROR_EXCHANGE_IO, [&](Library& lib) {
            if (!lib.records.Set(query, exchange::kSearchNextKey, next.c_str(), next.size() + 1) ||
                !SetTotal(lib, query, total))
                return FO_ERROR_BAD_ARGUMENT;
            return location.place == orvfftp::ExchangePlace::Service
                       ? MakeList(lib, files, results)
                       : MakeList(lib, entries, results);
        });
    } catch (const std::exception&) {
        return FO_ERROR_EXCHANGE_IO;
    }
}

uint32_t ORVFFTP_CALL FFTP_GetNumMetaInList(FFTP_LIST list) {
    return WithLibrary<uint32_t>(0, [&](Library& lib) -> uint32_t {
        const MetaList* l = lib.lists.Find(list);
        return l ? static_cast<uint32_t>(l->records.size()) : 0;
    });
}

FFTP_META ORVFFTP_CALL FFTP_Get1MetaFromList(FFTP_LIST list, uint32_t index) {
    return WithLibrary<FFTP_META>(0, [&](Library& lib) -> FFTP_META {
        const MetaList* l = lib.lists.Find(list);
        if (l == nullptr || index >= l->records.size())
            return 0;
        return lib.records.AddRef(l->records[index]) != 0 ? l->records[index] : 0;
    });
}

uint32_t ORVFFTP_CALL FFTP_MetaListAddRef(FFTP_LIST list) {
    return WithLibrary<uint32_t>(0, [&](Library& lib) -> uint32_t {
        MetaList* l = lib.lists.Find(list);
        if (l == nullptr || l->references == UINT32_MAX)
            return 0;
        return ++l->references;
    });
}

uint32_t ORVFFTP_CALL FFTP_ReleaseMetaList(FFTP_LIST list) {
    return WithLibrary<uint32_t>(0, [&](Library& lib) -> uint32_t {
        MetaList* l = lib.lists.Find(list);
        if (l == nullptr)
            return 0;
        uint32_t left = --l->references;
        if (left == 0) {
            ReleaseRecords(lib, *l);
            lib.lists.Remove(list);
        }
        return left;
    });
}

// Gives back one reference of a list that the object handed out; nothing for a bad object.
void ORVFFTP_CALL FO_FreeMetaList(FO_OBJECT object, FFTP_LIST list) {
    if (IsKnownObject(object))
        FFTP_ReleaseMetaList(list);
}

} // extern "C"

ORVFFTP_CHECK_SIGNATURE(FO_DownloadMetaList);
ORVFFTP_CHECK_SIGNATURE(FO_Search);
ORVFFTP_CHECK_SIGNATURE(FFTP_GetNumMetaInList);
ORVFFTP_CHECK_SIGNATURE(FFTP_Get1MetaFromList);
ORVFFTP_CHECK_SIGNATURE(FFTP_ReleaseMetaList);
