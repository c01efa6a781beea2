// Writing a file in one go, such that a failure never costs the data that was there before, and
// a replaced file stays the file it was: same inode, owner, links and permissions.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace files {

// Why a file could not be written, in the terms a user can act on.
enum class WriteProblem {
    none,
    noName,         // an empty file name
    folderMissing,  // the folder (or a folder on the way) does not exist
    noPermission,   // the user may not write the file or create it in its folder
    readOnlyFile,   // the file itself is marked read-only
    readOnlyDisk,   // the file system is mounted read-only
    diskFull,       // no room (or quota) left for the new content
    isFolder,       // the name is that of a folder
    nameTooLong,
    inUse,  // a running program or a mount holds it
    deviceError,
    other,
};

struct WriteResult {
    WriteProblem problem = WriteProblem::none;
    int error = 0;  // the system's error number behind it; 0 when written or not from the system

    bool written() const { return problem == WriteProblem::none; }
};

// Writes the pieces, in order, as the whole new content of fileName (in the bytes the file system
// takes); empty pieces add nothing, so no pieces at all leave an empty file.
//
// How, so that nothing but the bytes changes and a failure keeps what was there:
// - a new file is written under a temporary name in its folder and renamed into place once
//   complete, so a failure leaves no file at all;
// - an existing regular file with one link, of the user's own, in a folder the user may write,
//   without extended attributes (ACLs, labels) is replaced the same way, with its permission
//   bits copied: a failure (a full disk, say) leaves the old file byte for byte;
// - any other regular file (hard links, another owner, a folder the user may not write) keeps
//   its inode and is written in place: the room for the new content is reserved first
//   (fallocate), so a full disk refuses the write before a byte of the old content changes;
//   the new bytes then go over the old ones and the file is cut to their length. What cannot
//   be had in place: on a file system that cannot reserve room (some network and copy-on-write
//   ones) or after an I/O error or power loss part-way, the file holds part of each;
// - a symbolic link stays a link: its final target is written by these rules;
// - an existing entry that is not a regular file (a FIFO, a terminal) is written in place and
//   never replaced;
// - a file the user may not write (a read-only file, above all) is refused, unchanged, even
//   where its folder would let it be replaced.
//
// With Durability::onReturn the bytes are on the disk before the call returns (fsync), as a
// person's save wants, and so is the name: a file renamed into place has its folder synced too.
// Should that last sync fail, the failure is reported although the new content is then in place
// under the name: the user is told that it may not outlive a power loss rather than promised
// that it will, and saving again costs nothing. A program that writes many files at once may
// instead make them all durable in one step afterwards, with syncFileSystem: each file is still
// complete or absent under its name at every moment, but a power loss before that step may lose
// any of them.
enum class Durability { onReturn, bySyncFileSystem };
WriteResult writeFileWithResult(const std::string& fileName,
                                std::initializer_list<std::string_view> pieces,
                                Durability durability = Durability::onReturn);

// Makes everything written to the file system that holds `path` (a file or a folder) durable,
// whoever wrote it: one syncfs for all the files written with Durability::bySyncFileSystem.
WriteResult syncFileSystem(const std::string& path);

// The same, true once everything is written and closed. An empty fileName yields false and
// touches nothing.
bool writeFileBytes(const std::string& fileName, std::initializer_list<std::string_view> pieces);

}  // namespace files
