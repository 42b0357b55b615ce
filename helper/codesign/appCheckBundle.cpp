/*
 * Runs one pass over a bundle, either reporting what is wrong or repairing it. The pass builds the
 * bundle object, lets the subclass's hook settle executableFile and infoPlistFile, and then
 * compares the property list with the executable. Repairs are made in the dictionary in memory and
 * written once at the end. Failures in reading or saving the property list become issues, not
 * exceptions.
 */
#include "helper/codesign/appCheckBundle.h"


#include "helper/run/BundleWrites.h"
#include "platform/core/BinaryStream.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/PropertyListFile.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/RadoValue.h"

namespace {

QString quotedBundleName(const QString& text)
{
    return u'"' + text + u'"';
}

QString textOf(const kx::ns::Ref<kx::ns::Object>& object)
{
    return Tarnkit::RadoValue(object).toString();
}

// Repairs are logged only when the detail lines are wanted; issues do not pass through here and
// are recorded either way.
void logFix(const kxhelper::HelperRun& run, const QString& text)
{
    if (run.options.listCodeSigning)
        run.printMessage(appCheckBundle::kLogKey, text);
}

} // namespace

componentBundle* appCheckBundle::bundleObject() const
{
    return bundle ? kx::ns::objectCast<componentBundle>(bundle->Handle()) : nullptr;
}

QString appCheckBundle::executableName() const
{
    QString name;
    if (const componentBundle* object = bundleObject())
        name = textOf(object->objectForInfoDictionaryKey(QStringLiteral("CFBundleExecutable")));
    // A missing and an empty key are treated alike: a folder Foo.framework then gives "Foo".
    if (name.isEmpty())
        name = Tarnkit::nameWithoutExtension(component);
    return name;
}

QString appCheckBundle::identifier() const
{
    const componentBundle* object = bundleObject();
    return object ? object->bundleIdentifier() : QString();
}

// Does nothing here, so without an override executableFile stays as the bundle object gave it and
// infoPlistFile as it was set before the pass.
void appCheckBundle::processBundle(bool)
{
}

void appCheckBundle::processExecutable(bool checkOnly)
{
    if (component.isNull())
        throw kx::NilObjectException(QStringLiteral("appCheckBundle: no component"));
    const kx::ns::Ref<componentBundle> made = componentBundle::bundleWithPath(component.nativePath());
    bundle = std::make_unique<Foundation::OSObject>();
    bundle->setHandle(made.get());
    if (made && !made->executablePath().isEmpty())
        executableFile = kx::FileItem(made->executablePath());

    // The hook must run at this point: it may call executableName(), which reads the bundle object
    // made above, and the steps below depend on the two files it may set.
    processBundle(checkOnly);

    if (executableFile.isNull()) {
        addIssue(-2, QStringLiteral("Unable to find the executable file"), {}, {}, false);
        return;
    }

    kx::ns::Ref<kx::ns::Dictionary> contents;
    if (!infoPlistFile.isNull() && infoPlistFile.exists()) {
        // The containers are read as mutable because a fix pass changes this same dictionary with
        // setObject below.
        auto read = kx::ns::PropertyListFile::readDictionary(infoPlistFile.nativePath(),
                                                             kx::ns::PropertyListMutability::MutableContainers);
        // An Info.plist that exists but cannot be read ends the pass in both modes, so a fix pass
        // never replaces it with a blank dictionary.
        if (!read) {
            addIssue(-2, QStringLiteral("Failed to read Info.plist "), {}, infoPlistFile.nativePath(), false);
            return;
        }
        contents = *read;
    } else if (checkOnly) {
        // A check pass goes on with a null dictionary, so both keys count as empty below: a
        // missing Info.plist gives this issue and one for each key.
        addIssue(-2, QStringLiteral("No Info.plist file"), QStringLiteral("Add a Info.plist file to the bundle"),
                 component.nativePath(), true);
    } else {
        logFix(run, QStringLiteral("Create a blank plist dictionary."));
        contents = kx::ns::Dictionary::makeMutable();
    }

    const QString executable = executableFile.name();
    bool changed = false;

    const QString named = contents ? textOf(contents->valueForKey(QStringLiteral("CFBundleExecutable"))) : QString();
    // Letter case alone is no mismatch: "foo" for an executable Foo is accepted and left as
    // written.
    if (!Tarnkit::sameText(named, executable)) {
        if (checkOnly) {
            addIssue(-2,
                     QStringLiteral("Info.plist ") + quotedBundleName(QStringLiteral("CFBundleExecutable"))
                         + QStringLiteral(" doesn't match ") + quotedBundleName(executable) + u'.',
                     {}, {}, false);
        } else {
            logFix(run, QStringLiteral("CFBundleExecutable -> ") + quotedBundleName(executable) + u'.');
            contents->setObject(Foundation::NSString(executable), QStringLiteral("CFBundleExecutable"));
            changed = true;
        }
    }

    // Trimmed, so an identifier made only of blanks counts as missing.
    const QString id =
        contents ? textOf(contents->valueForKey(QStringLiteral("CFBundleIdentifier"))).trimmed() : QString();
    if (id.isEmpty()) {
        if (checkOnly) {
            addIssue(-2,
                     QStringLiteral("Info.plist ") + quotedBundleName(QStringLiteral("CFBundleIdentifier"))
                         + QStringLiteral(" is incorrect."),
                     {}, {}, false);
        } else {
            logFix(run, QStringLiteral("CFBundleIdentifier -> ") + quotedBundleName(kFixedIdentifierPrefix + executable) + u'.');
            contents->setObject(Foundation::NSString(kFixedIdentifierPrefix + executable),
                                QStringLiteral("CFBundleIdentifier"));
            changed = true;
        }
    }

    // Only the fix branches set this flag, so a check pass never writes, and a fix pass leaves a
    // correct Info.plist untouched. In a fix pass the dictionary was either read or freshly made.
    if (changed)
        saveInfoPlist(*contents);
}

void appCheckBundle::saveInfoPlist(const kx::ns::Dictionary& contents)
{
    const QString prefix = QStringLiteral("Unable to save the ") + quotedBundleName(QStringLiteral("Info.plist"));
    try {
        kx::ns::Ref<kx::ns::Error> error;
        // The whole text is built before the file is touched, so a dictionary that cannot be
        // turned into XML leaves the old Info.plist in place.
        const kx::MemoryBlock bytes =
            Foundation::NSDictionaryToString(&contents, Foundation::NSPropertyListXMLFormat_v1_0, error);
        if (bytes.isNull()) {
            addIssue(-2,
                     prefix + QStringLiteral(" file as there was an error creating the XML: ")
                         + (error ? error->localizedDescription() : QString()),
                     {}, {}, false);
            return;
        }
        // Caught at the end of this method, where it becomes an issue with its own text.
        if (infoPlistFile.isNull())
            throw kx::NilObjectException();
        // Replaced beneath the held folder in one rename: a linked Info.plist
        // is replaced as the link, and one reached through a link that leads
        // out is refused.
        auto held = writes();
        // A failure to get hold of the folder is turned into the same result type as a failed
        // write, so the one test below covers both.
        const kx::Expected<void> written = held ? (*held)->replaceFile(infoPlistFile, bytes.toByteArray())
                                                : kx::Expected<void>(kx::unexpected(held.error()));
        if (!written)
            addIssue(-2, prefix + QStringLiteral(" file: ") + written.error(), {}, {}, false);
    } catch (const kx::NilObjectException&) {
        addIssue(-2, prefix + QStringLiteral(" file as the file reference is nil"), {}, {}, false);
    } catch (const kx::IOException& failure) {
        addIssue(-2, prefix + QStringLiteral(", file system error: ") + QString::number(failure.errorNumber()), {},
                 {}, false);
    }
}

