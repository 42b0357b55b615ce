// What the editor gives the window restoration service and takes back: the
// Make view's manifest (unless the window's file holds it), the compared
// files and the compare slider's position.
#include "app/tools/icon-editor/iconEditor.h"

#include "app/controls/views/TWGridView.h"
#include "app/core/services/FileTypes1.h"

#include "shared/kit/FileType.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "platform/ui/controls/Slider.h"

namespace {

// A window without a file answers false, so storeData puts the manifest in the record.
bool holdsManifest(const kx::FileItem& file)
{
    if (file.isNull())
        return false;
    const FileTypes1::FileType* type = FileTypes1::iconManifest();
    // The fixed identifier stands in when the table of file types has no manifest entry. The test
    // below is for conformance, so a type derived from the manifest type counts as well.
    const QString manifestType = type ? type->UTI : QStringLiteral("com.tarnwell.pictoforge-Lumivar-Mini-Icon-Manifest");
    return Tarnkit::UTTypeConformsTo(Tarnkit::UTI(file), {manifestType});
}

} // namespace

kx::JSONItem iconEditor::storeData()
{
    kx::JSONItem record;
    // A window bound to a manifest file leaves the manifest out, since that file already holds it;
    // one bound to an icon file stores it.
    if (!holdsManifest(file()))
        record.setValue(QStringLiteral("manifest"), kx::Variant(manifest()));
    // With nothing compared the key is left out altogether, and restoreData then skips that part.
    if (!comparePaths.isEmpty()) {
        kx::JSONItem paths = kx::JSONItem::newArray();
        for (const QString& path : comparePaths)
            paths.append(kx::Variant(path));
        record.setValue(QStringLiteral("comparePaths"), kx::Variant(paths));
    }
    record.setValue(QStringLiteral("compareIconSize"), kx::Variant(compareSizeSlider().value()));
    return record;
}

QString iconEditor::classIdentifier()
{
    return QStringLiteral("lumivarMini.iconEditor");
}

// Each part is restored on its own, so a missing or mistyped one does not stop the others. The
// keys have to match those written by storeData.
void iconEditor::restoreData(const kx::JSONItem& contents, bool&)
{
    if (!contents.isNull() && contents.isObject()) {
        // A member of another JSON type than stored is skipped.
        if (contents.hasKey(QStringLiteral("manifest"))) {
            const kx::JSONItem made = contents.child(QStringLiteral("manifest"));
            if (!made.isNull() && made.isObject()) {
                QString error;
                // Rebuilds the layers, reloads the source image and selects the template again.
                setManifest(made, error);
            }
        }
        if (contents.hasKey(QStringLiteral("comparePaths"))) {
            const kx::JSONItem paths = contents.child(QStringLiteral("comparePaths"));
            if (!paths.isNull() && paths.isArray())
                for (int i = 0; i < paths.count(); ++i)
                    comparePaths.append(paths.valueAt(i).toString());
        }
        if (contents.hasKey(QStringLiteral("compareIconSize")))
            compareSizeSlider().setValue(contents.value(QStringLiteral("compareIconSize")).toInt());
    }
    // Outside the test above, so the template list is laid out even when there was nothing to
    // restore.
    templateList().updateLayout(false);
}
