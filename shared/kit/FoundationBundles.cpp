#include "shared/kit/FoundationBundles.h"

#include "shared/bridge/DateComponentsFormatter.h"
#include "shared/bridge/FrameworkConstants.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/Log.h"
#include "shared/kit/NativeWorkspace.h"
#include "shared/kit/RadoValue.h"

#include <mutex>

namespace Foundation {

const void* NSBundleConstantAsPointer(const QString& symbolName, const QString& frameworkName)
{
    const FrameworkBundle* bundle = frameworkBundleNamed(frameworkName);
    if (!bundle) {
        Tarnkit::log(QStringLiteral(
            "Foundation.NSBundleConstantAsPointer unable to get the constant value as we couldn't load the bundle."));
        return nullptr;
    }
    return dataPointerForName(bundle, symbolName);
}

kx::ns::Ref<Bundle> NSBundle_withBundleIdentifier(const QString& bundleIdentifier)
{
    const auto* workspace = kx::ns::objectCast<const AppKit::Workspace>(AppKit::NSWorkspace_sharedWorkspace());
    if (!workspace)
        return nullptr;
    const kx::ns::Ref<kx::ns::Url> url = workspace->URLForApplicationWithBundleIdentifier(bundleIdentifier);
    if (!url)
        return nullptr;
    return Bundle::bundleWithURL(url.get());
}

QString NSBundle_bundleStringVersion(const Bundle* bundle)
{
    if (!bundle)
        return QStringLiteral(" ()");
    return Tarnkit::RadoValue(bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString"))).toString()
        + QStringLiteral(" (")
        + Tarnkit::RadoValue(bundle->objectForInfoDictionaryKey(QStringLiteral("CFBundleVersion"))).toString()
        + QStringLiteral(")");
}

QString NSDateComponentsFormatter_localizedStringFromSeconds(double seconds, int unitsStyle, bool includesApproximationPhrase,
                                                             bool includesTimeRemainingPhrase)
{
    // Made at the first call and kept; callers are on one thread at a time in
    // practice, but the lock keeps a style set by one call from leaking into another's text.
    static std::mutex mutex;
    static DateComponentsFormatter* formatter = nullptr;
    std::lock_guard lock(mutex);
    if (!formatter)
        formatter = DateComponentsFormatter::make().leak();
    formatter->setUnitsStyle(unitsStyle);
    formatter->setIncludesApproximationPhrase(includesApproximationPhrase);
    formatter->setIncludesTimeRemainingPhrase(includesTimeRemainingPhrase);
    return formatter->stringFromTimeInterval(seconds);
}

} // namespace Foundation
