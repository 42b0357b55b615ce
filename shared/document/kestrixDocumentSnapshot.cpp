// A document copy for a worker thread. It is read back from the same
// dictionary the package writer stores, deep-copied, so every section, list
// and dictionary is its own: the window may go on editing its document while
// the worker reads the copy.

#include "shared/document/DocumentSettings.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/kestrixDocument.h"

#include "shared/kit/NSMutableDictionary.h"

using namespace DocumentSettingsKeys;

std::shared_ptr<kestrixDocument> kestrixDocument::snapshot(QString& error) const
{
    const std::shared_ptr<Foundation::NSMutableDictionary> written =
        Foundation::NSMutableDictionary::createWithCapacity(quint64(kAllKeys.size()));
    for (const QString& key : kAllKeys)
        written->value(key, documentSetting(key)->write(*this).get());
    const std::shared_ptr<Foundation::NSMutableDictionary> settings = written->clone(error);
    if (!settings)
        return nullptr;

    const std::shared_ptr<kestrixDocument> copy = create();
    copy->updating = true;
    // A reference of its own: the window's resolves its bookmark lazily.
    copy->setFile(file());
    QString readError;
    copy->readSettings(*settings, file(), readError, Build::Application);
    // The copy never saves; a newer document's gate matters only to saving.
    for (DocumentDictionary* container : {static_cast<DocumentDictionary*>(copy->mentitlements.get()),
                                          static_cast<DocumentDictionary*>(copy->minfoPlist.get()),
                                          static_cast<DocumentDictionary*>(copy->mcodesigning.get()),
                                          static_cast<DocumentDictionary*>(copy->mcleaning.get()),
                                          static_cast<DocumentDictionary*>(copy->mpacking.get()),
                                          static_cast<DocumentDictionary*>(copy->msubmission.get()),
                                          static_cast<DocumentDictionary*>(copy->mentitlementsDebugging.get()),
                                          static_cast<DocumentDictionary*>(copy->msingleFileOptions.get())}) {
        if (container)
            unhook(*container);
    }
    if (copy->mcodesigning)
        copy->mcodesigning->useQuietTeam();
    copy->mneedsSaving = 0;
    copy->locked = true;
    copy->isTransient = isTransient;
    copy->sourceApp = sourceApp ? sourceApp->reopened() : nullptr;
    copy->updating = false;
    return copy;
}
