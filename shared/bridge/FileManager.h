// NSFileManager, as far as the kit asks it: the user's standard folders as
// URLs, folder creation and the text of symbolic links, with the system's
// error description.
#pragma once

#include "platform/foundation/Array.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Url.h"

#include <functional>
#include <optional>

namespace Foundation {

class FileManager : public kx::ns::Object {
public:
    // Search-path directories and domains, with the platform's values.
    static constexpr std::uint64_t NSApplicationSupportDirectory = 14;
    static constexpr std::uint64_t NSCachesDirectory = 13;
    static constexpr std::uint64_t NSDesktopDirectory = 12;
    static constexpr std::uint64_t NSUserDomainMask = 1;

    static FileManager* defaultManager();
    static const kx::ns::Class* objectClass();

    // Folder URLs of the directory in the domain; an empty array for a
    // combination this machine does not have.
    kx::ns::Ref<kx::ns::Array> URLsForDirectory(std::uint64_t directory, std::uint64_t domains) const;
    // False with `error` set when the folder cannot be made.
    bool createDirectoryAtURL(const kx::ns::Url* url, bool withIntermediateDirectories,
                              kx::ns::Ref<kx::ns::Error>* error) const;
    // The text stored in a symbolic link, not resolved
    // (destinationOfSymbolicLinkAtPath:error:); nothing, with `error` set,
    // when the item is missing, no link, or cannot be read.
    std::optional<QString> destinationOfSymbolicLinkAtPath(const QString& path, kx::ns::Ref<kx::ns::Error>* error) const;
    // Tests: answers link texts in place of the disk for the paths it knows
    // (the platform's links may hold an empty text, which this system refuses
    // to make); nothing from it falls back to the disk. Empty: the disk only.
    using LinkReader = std::function<std::optional<QString>(const QString& path)>;
    static void setLinkReaderForTesting(LinkReader reader);

    // The URL's item exists (checkResourceIsReachableAndReturnError:).
    static bool checkResourceIsReachable(const kx::ns::Url* url);

    QString description() const override { return QStringLiteral("<NSFileManager>"); }

private:
    FileManager();
};

} // namespace Foundation
