/*
 * Reads a file whole, describes a file's identity and times, or explains why a folder cannot be
 * listed. On POSIX systems it uses open, fstat, read and stat; on Windows it uses the framework's
 * File calls. Every failure comes back as a readable reason rather than an exception. The POSIX
 * reader makes all its checks through the one descriptor it reads from.
 */
#include "input/FileInput.h"

#if ! JUCE_WINDOWS
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmar
{
namespace
{
FileContent failure (juce::String problem) { return { {}, std::move (problem) }; }

juce::String tooLarge (size_t maxBytes)
{
    return "it is larger than " + juce::File::descriptionOfSizeInBytes ((juce::int64) maxBytes);
}

#if ! JUCE_WINDOWS
// Takes the error code as an argument, because errno may change before the message is built.
juce::String cannotBeRead (int error) { return "it cannot be read (" + juce::String (std::strerror (error)) + ")"; }
#endif
} // namespace

#if ! JUCE_WINDOWS
FileContent readRegularFile (const juce::File& file, size_t maxBytes)
{
    // Opened without waiting, so that a pipe answers at once; fstat then tells what was opened,
    // which a stat of the path before the open could not promise.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failure (errno == ENOENT ? juce::String ("it no longer exists") : cannotBeRead (errno));

    // Closes the descriptor on every return path after a successful open.
    struct Closer
    {
        int fd;
        ~Closer() { ::close (fd); }
    } closer { fd };

    struct stat info
    {};
    if (::fstat (fd, &info) != 0)
        return failure (cannotBeRead (errno));
    if (! S_ISREG (info.st_mode))
        return failure (S_ISDIR (info.st_mode) ? "it is a folder" : "it is not a regular file");
    if (info.st_size < 0 || (juce::uint64) info.st_size > (juce::uint64) maxBytes)
        return failure (tooLarge (maxBytes));

    FileContent content;
    // One byte more than the reported size, so a file that grew since fstat fills the buffer and
    // triggers the growth check.
    content.data.setSize ((size_t) info.st_size + 1);
    size_t size = 0;
    for (;;)
    {
        // With maxBytes 1000 and st_size 10, the buffer starts at 11. Growth takes it to 23, then
        // 47, and so on, capped at 1001; filling all 1001 bytes means the file is too large.
        if (size == content.data.getSize())
        {
            if (size > maxBytes)
                return failure (tooLarge (maxBytes));
            content.data.setSize (juce::jmin (maxBytes + 1, size * 2 + 1));
        }

        const auto got = ::read (fd, static_cast<char*> (content.data.getData()) + size, content.data.getSize() - size);
        // A read interrupted by a signal is simply retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return failure (cannotBeRead (errno));
        if (got == 0)
            break;
        size += (size_t) got;
    }

    if (size > maxBytes)
        return failure (tooLarge (maxBytes));
    // Trims to the bytes actually read, which may be fewer than st_size if the file shrank.
    content.data.setSize (size);
    return content;
}

FileStamp stampOf (const juce::File& file)
{
    struct stat info
    {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    // Example: 2 s and 5 ns give 2000000005.
    const auto nanoseconds = [] (const timespec& t) { return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec; };
    return { (juce::uint64) info.st_dev, (juce::uint64) info.st_ino, (juce::int64) info.st_size,
             nanoseconds (info.st_mtim), nanoseconds (info.st_ctim) };
}

juce::String whyFolderCannotBeListed (const juce::File& folder)
{
    struct stat info
    {};
    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT ? juce::String() : cannotBeRead (errno);
    if (! S_ISDIR (info.st_mode))
        return "it is a file, not a folder";

    // Opening the folder is what reveals a missing permission; it is closed at once.
    auto* directory = ::opendir (folder.getFullPathName().toRawUTF8());
    if (directory == nullptr)
        return cannotBeRead (errno);
    ::closedir (directory);
    return {};
}
#else
FileContent readRegularFile (const juce::File& file, size_t maxBytes)
{
    // These checks go by path and are separate from the open that follows.
    if (file.isDirectory())
        return failure ("it is a folder");
    if (! file.existsAsFile())
        return failure ("it no longer exists");
    if (file.getSize() > (juce::int64) maxBytes)
        return failure (tooLarge (maxBytes));

    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return failure ("it cannot be read (" + in.getStatus().getErrorMessage() + ")");

    FileContent content;
    // Asking for one byte past the limit is what lets a too-large file be told apart from one of
    // exactly maxBytes.
    in.readIntoMemoryBlock (content.data, (ssize_t) maxBytes + 1);
    if (content.data.getSize() > maxBytes)
        return failure (tooLarge (maxBytes));
    return content;
}

FileStamp stampOf (const juce::File& file)
{
    if (! file.exists())
        return {};
    // Device and inode stay 0, milliseconds are scaled to nanoseconds, and the creation time
    // stands in for the change time.
    return { 0, 0, file.getSize(), file.getLastModificationTime().toMilliseconds() * 1000000,
             file.getCreationTime().toMilliseconds() * 1000000 };
}

juce::String whyFolderCannotBeListed (const juce::File& folder)
{
    // A missing folder, and any folder that is not a file, returns an empty reason.
    if (folder.existsAsFile())
        return "it is a file, not a folder";
    return {};
}
#endif
} // namespace velmar
