// The program's owning wrapper of one native image: it holds one reference
// (retained, or taken over from a load) and gives it back when it goes. The
// file well keeps the icon it shows in one; factories find images by symbol
// name, by name and by file path.
#pragma once

#include "shared/bridge/FoundationStructures.h"
#include "shared/bridge/OSObject.h"

#include <QString>

#include <memory>

class NSImage : public Foundation::OSObject {
public:
    // A nil image leaves the wrapper empty. With `retain` the wrapper retains
    // the image; without it takes over the caller's reference.
    NSImage(kx::ns::Object* image, bool retain);

    // The pointer the constructor was given; what the conversion answers.
    kx::ns::Object* ptrValue = nullptr;

    // The image's size in points, the fraction dropped; 0 for an empty wrapper.
    int width() const;
    int height() const;
    Foundation::NSSize imageSize() const;

    virtual kx::ns::Object* operator_convert() const { return ptrValue; }
    operator kx::ns::Object*() const { return operator_convert(); }

    // Nil where the system has no symbol images; otherwise a wrapper, empty
    // when the symbol is missing. Whether symbol images exist is asked once.
    static std::shared_ptr<NSImage> withSymbolName(const QString& symbolName, const QString& description);
    // A wrapper of the name lookup's image (AppKit::NSImage_withName), empty
    // when nothing has the name.
    static std::shared_ptr<NSImage> withName(const QString& name);
    // The image loaded from the file, taken over by the wrapper; nil (and no
    // reference kept) when the file does not load.
    static std::shared_ptr<NSImage> withPath(const QString& path);
};
