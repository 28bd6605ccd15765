// The keys of the metadata record that travels with an exchanged file: set by the wizard, kept
// and added to by the transfer library, shown by the downloader, read by the receiver. Free of
// windows.h.
#pragma once

// The file's data type name (FileKindTable.h): which kind it is.
constexpr char kDataTypeKey[] = "FileDataType";
// Set by the exchange on the records it hands out: the account that first sent the file, and in
// lists the archive's name and size (decimal digits) on the exchange.
constexpr char kOrigKey[] = "Orig";
constexpr char kFileNameKey[] = "FileName";
constexpr char kFileSizeKey[] = "FileSize";
// Set by an exchange service in its lists: the digest of the file's archive ("sha256:<hex>").
constexpr char kFileDigestKey[] = "FileDigest";
// Set by an exchange service in its lists for a file it has a picture of: the path of its 256 px
// preview ("/v1/pictures/sha256:<hex>"), which FO_GetPicture fetches.
constexpr char kFilePreviewKey[] = "FilePreview";
// Set by an exchange service in its lists, FO_GetMetaData's record and FO_GetVersions' records:
// the path of the file's 64 px thumbnail (as "FilePreview"), only when it has one; its downloads
// (decimal); its ratings' mean ("1.0" to "5.0", one decimal; absent while nobody rated it) and
// their number (decimal); when it was first stored and last replaced (UTC,
// "YYYY-MM-DDTHH:MM:SS.mmmZ").
constexpr char kFileThumbnailKey[] = "FileThumbnail";
constexpr char kFileDownloadsKey[] = "FileDownloads";
constexpr char kFileRatingKey[] = "FileRating";
constexpr char kFileRatingsKey[] = "FileRatings";
constexpr char kFileCreatedKey[] = "FileCreated";
constexpr char kFileUpdatedKey[] = "FileUpdated";
// On the records of FO_GetVersions: the account that sent that version (its size, digest and time
// are "FileSize", "FileDigest" and "FileCreated"; its "Changes" below, when it had some).
constexpr char kVersionUploaderKey[] = "VersionUploader";
// Set by an exchange service on the record it hands the file's owner (and its moderators): the
// file's status, "listed" or "hidden", and while hidden the moderators' reason.
constexpr char kFileStatusKey[] = "FileStatus";
constexpr char kFileStatusReasonKey[] = "FileStatusReason";
constexpr char kHiddenStatus[] = "hidden";
// Entered in the wizard, in the order it sets them.
constexpr char kAuthorNameKey[] = "AUTHNAME";
constexpr char kDescriptionKey[] = "OBJDESC";
constexpr char kAuthorUrlKey[] = "AUTHURL";
// The name of the uploaded file, and for bitmap kinds the name of its picture.
constexpr char kAuxFileNameKey[] = "AUXFILENAME";
constexpr char kPictureFileKey[] = "JPEGFILE";
// Entered in the wizard when the upload replaces a file already on the exchange: what the new
// version changes, one line; absent when nothing was entered.
constexpr char kChangesKey[] = "Changes";
