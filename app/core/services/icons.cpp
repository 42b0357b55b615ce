#include "app/core/services/icons.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/RadoValue.h"
#include "shared/signing/SecurityLookups.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"

#include <QString>

namespace icons {

namespace {

// The platform's colour effects.
constexpr int kEffectPressed = 1;
constexpr int kEffectDeepPressed = 2;

kx::ns::Object* objectOf(const QVariant& value)
{
    return kx::ns::objectFromValue(value);
}

// A cache slot: the picture, retained for the rest of the run.
struct Slot {
    kx::ns::Ref<kx::ns::Object> image;
};

// A keychain slot keeps the bundle's handle, which holds the image's reference.
struct KeychainSlot {
    Security::ImageHandle image;
};

// The slots live until the process ends and are never destroyed: their
// pictures are native objects, and the registry that releases those may be
// gone by the time static destructors run.
struct Slots {
    Slot stop, caution, checkmark;
    KeychainSlot keychain[6];
};

Slots& slots()
{
    static Slots* const kept = new Slots;
    return *kept;
}

struct Tint {
    const char* symbol;
    const char* description;
    bool heavy;          // point size 0 and the black weight
    const char* color;   // the system colour's selector
    int effect;          // 0 for none
};

kx::ns::Object* symbolImage(const QString& name, const QString& description)
{
    return objectOf(kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSImage")),
                                        "imageWithSystemSymbolName:accessibilityDescription:", {name, description}));
}

kx::ns::Object* tintedSymbol(Slot& slot, const Tint& tint)
{
    if (slot.image)
        return slot.image.get();
    kx::ns::Object* image = symbolImage(QString::fromLatin1(tint.symbol), QString::fromLatin1(tint.description));
    if (tint.heavy) {
        const QVariant configuration = kx::ns::sendMessage(
            kx::ns::Class::named(QStringLiteral("NSImageSymbolConfiguration")), "configurationWithPointSize:weight:",
            {0.0, Tarnkit::CGFloatConstant(QStringLiteral("NSFontWeightBlack"))});
        image = objectOf(kx::ns::sendMessage(image, "imageWithSymbolConfiguration:", {configuration}));
    }
    QVariant color = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSColor")), tint.color);
    if (tint.effect != 0)
        color = kx::ns::sendMessage(objectOf(color), "colorWithSystemEffect:", {tint.effect});
    // Kept for the run: the tinted image is made once and never remade.
    slot.image = AppKit::NSImage_colorize(image, objectOf(color));
    return slot.image.get();
}

// Each resource's slot is its index in this list.
const char* const kKeychainResources[] = {"All Items",     "CertSmallStd",   "CertSmallStd_Invalid",
                                          "CertSmallRoot", "CertStackSmall", "CertStackLarge"};

kx::ns::Object* keychainPicture(int index)
{
    KeychainSlot& slot = slots().keychain[index];
    if (!slot.image) {
        // Nothing kept when the bundle or the resource is missing: the next
        // call asks again.
        if (const auto bundle = Security::securityInterfaceBundle())
            slot.image = bundle->imageForResource(QString::fromLatin1(kKeychainResources[index]));
    }
    return static_cast<kx::ns::Object*>(slot.image.get());
}

} // namespace

kx::ns::Object* stop()
{
    if (Tarnkit::fullColorIconsUsersChoice() || !Tarnkit::operatingSystemisAtLeastBigSur)
        return AppKit::NSImage_withClassicIcon(QStringLiteral("stop"));
    return tintedSymbol(slots().stop, {"exclamationmark.square.fill", "error", true, "systemRedColor", kEffectPressed});
}

kx::ns::Object* caution()
{
    if (Tarnkit::fullColorToolbarIconsShouldUse())
        return AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution"));
    return tintedSymbol(slots().caution, {"exclamationmark.triangle.fill", "error", true, "systemOrangeColor", 0});
}

kx::ns::Object* checkmarkGreen()
{
    if (Tarnkit::fullColorToolbarIconsShouldUse())
        return AppKit::NSImage_withName(QStringLiteral("NSImageNameMenuOnStateTemplate"));
    return tintedSymbol(slots().checkmark, {"checkmark.circle", "Good", false, "systemGreenColor", kEffectDeepPressed});
}

kx::ns::Object* notarization()
{
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        return symbolImage(QStringLiteral("exclamationmark.shield.fill"), QStringLiteral("Notarization"));
    return AppKit::NSImage_withName(QStringLiteral("NSImageNameCaution"));
}

kx::ns::Object* note()
{
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        return symbolImage(QStringLiteral("info.circle"), QStringLiteral("Note"));
    return AppKit::NSImage_withClassicIcon(QStringLiteral("note"));
}

kx::ns::Object* missing()
{
    return AppKit::NSImage_withClassicIcon(QStringLiteral("ques"));
}

kx::ns::Object* infoIcon()
{
    return AppKit::NSImage_withSymbolNameAndFallBack(QStringLiteral("info.circle"), QStringLiteral("Info"),
                                                     QStringLiteral("NSGetInfoOutline"));
}

kx::ns::Object* keychainIcon() { return keychainPicture(0); }
kx::ns::Object* keychainCertificateStd() { return keychainPicture(1); }
kx::ns::Object* keychainCertificateinvalid() { return keychainPicture(2); }
kx::ns::Object* keychainCertificateRoot() { return keychainPicture(3); }
kx::ns::Object* keychainCertificateStackSmall() { return keychainPicture(4); }
kx::ns::Object* keychainCertificateStackLarge() { return keychainPicture(5); }

void forgetKeptPicturesForTesting()
{
    slots().stop = {};
    slots().caution = {};
    slots().checkmark = {};
    for (KeychainSlot& slot : slots().keychain)
        slot = {};
}

} // namespace icons
