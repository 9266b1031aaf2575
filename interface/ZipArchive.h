#pragma once
// Content-pack archives: list entry names, extract entries, build an archive from files.
// Entries may carry the traditional PKWARE encryption; the password is the caller's (the
// content packs use BuildSettings::kArchivePassword). A null or empty password means the
// entries are not encrypted.
//
// Extraction treats entry names as untrusted: a name that is absolute, holds "..", a
// backslash or a drive prefix, or would lead outside the destination through a symbolic
// link is skipped. Each file is written to a temporary file beside its final name and
// renamed only when its data decrypted and inflated to the recorded size and CRC; a wrong
// password or damaged data leaves no file behind. Problems are written to the debug log.
//
// Bounds: an entry larger than kMaxZipEntryBytes is skipped; an extraction whose wanted
// entries number more than kMaxZipEntries or add up to more than kMaxZipExtractionBytes is
// refused whole. Each refusal writes one log line.
//
// The functions keep no state; callers must not run two of them on one folder at once.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr std::uint64_t kMaxZipEntryBytes = 64u << 20;
inline constexpr std::uint64_t kMaxZipExtractionBytes = 256u << 20;
// The most entries an archive without 64-bit records holds.
inline constexpr std::size_t kMaxZipEntries = 65535;

// Entry names, in central-directory order, that begin with prefix (all when it is empty).
// An archive that cannot be opened gives the empty list.
std::vector<std::string> ListZipEntries(const std::string& archivePath, const std::string& prefix);

// What extracting every entry would write, as the archive's directory records it (entries over
// kMaxZipEntryBytes, which are skipped, count nothing); 0 for an archive that cannot be opened.
std::uint64_t ZipExtractionBytes(const std::string& archivePath);

// Extracts every entry whose name is not one of excludedNames (exact, with case) below
// destinationFolder (ending with "/"), making the entries' folders on the way. An entry of
// size 0 makes no file. True when the archive opens and is within the bounds, whatever
// happens to single entries; notExtracted (when given) receives the safe names of the entries
// that should have made a file and did not (damaged, too large, no room on the disk). A stop
// flag that is set (by another thread) ends the extraction at its next block of data: the
// entry being written leaves no file, the later ones are not extracted, and the result is
// false with a log line.
bool ExtractZipEntries(const std::wstring& archivePath, const char* password,
                       const std::wstring& destinationFolder,
                       const std::vector<std::wstring>& excludedNames,
                       std::vector<std::string>* notExtracted = nullptr,
                       const std::atomic<bool>* stop = nullptr);

// Extracts every entry named exactly entryName (the last one wins). True when the archive
// opens and is within the bounds, whether or not the entry exists: callers look for the
// extracted file. The stop flag as above.
bool ExtractZipEntry(const std::wstring& archivePath, const std::wstring& destinationFolder,
                     const std::wstring& entryName, const char* password,
                     const std::atomic<bool>* stop = nullptr);

// Writes a new archive holding baseFolder + name under each name of entryNames; names that
// fail IsPlainFileBelow (unsafe names, folders, links, and files reached through links) are
// left out. An existing archive is replaced only once the new one is complete. False when the
// archive or one of its entries cannot be written (a file that cannot be read, a full disk) or
// entryNames has more than kMaxZipEntries names (nothing is written then). A stop flag that is
// set ends the writing before the next entry: the archive stays as it was, and the result is
// false.
bool CreateZipFromFiles(const std::wstring& archivePath, const std::vector<std::string>& entryNames,
                        const std::string& baseFolder, const char* password,
                        const std::atomic<bool>* stop = nullptr);
