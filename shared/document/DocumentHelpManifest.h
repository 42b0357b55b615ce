// The help book manifest that a document keeps in its package as
// "helpManifest.plist". The help book builder implements it and registers a
// factory; the console helper has none, and then a document gets no manifest.
#pragma once

#include "platform/core/FileItem.h"

#include <QString>

#include <memory>

class DocumentHelpManifest {
public:
    virtual ~DocumentHelpManifest() = default;

    // Where the manifest was read from and where save() writes it.
    virtual kx::FileItem file() const = 0;
    virtual void setFile(const kx::FileItem& file) = 0;
    // Set when its settings are edited; the document saves it only then.
    virtual bool changed() const = 0;
    // Writes the manifest to file() as an XML property list; false without a
    // message when it has no file. Does not clear changed().
    virtual bool save(QString& error) = 0;

    class Factory {
    public:
        virtual ~Factory() = default;
        // A new manifest with its default entries and no file.
        virtual std::shared_ptr<DocumentHelpManifest> makeNew() = 0;
        // The manifest read from `file`, or nil when that is no property-list
        // dictionary; raises kx::NilObjectException for a none file.
        virtual std::shared_ptr<DocumentHelpManifest> createWithFile(const kx::FileItem& file) = 0;
    };
    // nullptr removes the factory.
    static void registerFactory(std::shared_ptr<Factory> factory);
    static Factory* factory();
};
