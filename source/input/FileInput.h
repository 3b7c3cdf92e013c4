#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Files from outside (preset files a user copied in, or anything else that landed in the preset
// folder) are read only when they are plain files of a sensible size: a named pipe would block
// the reading thread for ever, and a link to a device such as /dev/zero would grow memory until
// the process dies. The framework's own readers open and read whatever the path names.
namespace velmar
{
struct FileContent
{
    juce::MemoryBlock data;
    juce::String problem; // why the file was not read ("it is not a regular file", ...); empty when it was
};

// The whole file when it is a regular file (a link to one counts) of at most maxBytes. Never
// blocks on a pipe or a device, and never reads more than maxBytes + 1 bytes, even from a file
// that grows while it is read.
FileContent readRegularFile (const juce::File& file, size_t maxBytes);

// What changes whenever a file's content may have changed: which file it is, its size, and when
// its content and its entry last changed, to the nanosecond where the system keeps that. Two
// stamps alike mean the file need not be read again.
struct FileStamp
{
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = -1, modifiedNs = 0, changedNs = 0;

    bool operator== (const FileStamp& other) const noexcept
    {
        return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs
            && changedNs == other.changedNs;
    }
};

// The file's stamp; a missing file has size -1.
FileStamp stampOf (const juce::File& file);

// Why the folder's files cannot be listed ("it is a file, not a folder", "it cannot be read
// (Permission denied)"); empty when they can, or when the folder does not exist yet.
juce::String whyFolderCannotBeListed (const juce::File& folder);
} // namespace velmar
