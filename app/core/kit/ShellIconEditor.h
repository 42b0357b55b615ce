// What the icon items ask of an icon editor window: the icon, the file it
// saves to and its icon manifest, a new icon made from an image with a
// template at a scale, the grid view without its Make view, showing once laid
// out, and a tag kept for the caller. The icon editor implements it and
// registers its maker in the window registry; until then (and in tests)
// doubles stand in. After a save the editor posts kIconFileSaved on the bus
// with the saved file as value and itself (Variant::fromObject of this
// interface) as sender. Main thread only.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/core/Variant.h"

#include <QString>

#include <memory>

class icnsObject;

class ShellIconEditor {
public:
    static constexpr const char* kIconFileSaved = "com.tarnwell.lumivarMini.iconFileSaved";

    virtual ~ShellIconEditor() = default;

    virtual void setIcns(std::shared_ptr<icnsObject> icon) = 0;
    // Need not exist yet: the editor makes it when the user saves.
    virtual void setFile(const kx::FileItem& file) = 0;
    // Read and applied when it exists; nothing otherwise.
    virtual void setManifestFile(const kx::FileItem& file) = 0;
    // False when the source image was refused (the editor told the user
    // why): the caller discards the editor rather than show an empty one.
    virtual bool create(const kx::FileItem& source, const QString& templateName, double scale) = 0;
    // Closes an editor that was never shown, asking nothing.
    virtual void discard() = 0;
    virtual void hideMakeButton() = 0;
    virtual void showWhenReady() = 0;
    virtual void setVisible(bool visible) = 0;

    // Kept for the caller; the editor never reads it.
    kx::Variant tag;
};
